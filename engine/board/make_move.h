// Making and taking back moves on the engine's board, and the repetition count.
#pragma once

#include "engine/board/board.h"

namespace vlek {

// Makes `move` for `side` and pushes its undo record; returns the repetition
// count of the new position (0 when the repetition filter rules one out).
// The move must come from the generators (no checking here).
int do_move(int side, move_word move);

// Asks the processor for the table buckets of the positions after the
// ordinary moves (no castling, no en passant) of `side` from `first` up to
// `end`. A node whose first move did not cut off is likely to search them
// all; asked for together, the loads overlap instead of each move's search
// waiting for its own.
void prefetch_move_buckets(int side, const move_entry* first, const move_entry* end);

// Takes back `move`, the move on top of the undo stack, made by `side`.
void undo_move(int side, move_word move);

// The en-passant branches of `do_move` and `undo_move`.
void do_en_passant(int side, int from, int to);
void undo_en_passant(int side, int from, int to);

// Number of earlier positions with the current key and side to move since the
// last irreversible move.
int repetition_count();

}  // namespace vlek
