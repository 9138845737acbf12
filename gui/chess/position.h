// One level of the board store: a 12 x 12 mailbox and the per-level state
// that belongs to it.
#pragma once

#include "chess/chess_types.h"

#include <array>
#include <cassert>
#include <cstdint>

namespace korvane::chess {

// A board level. Cells are indexed by rank index and file index 1..12;
// indices 3..10 are the playing squares, the two outer rings are the border
// (255) once the level has been set up, empty squares hold 0 and occupied
// squares a piece code.
//
// The per-level values follow the board through every level copy and every
// snapshot of ply_history. ep_capture_open is the legality companion of
// ep_file: it is set only by a pawn's double step (and by read_fen when the
// FEN names an en-passant square) and cleared by every other move, so an
// en-passant entry of the move list is legal only right after the double
// step. The move generator never reads it.
struct Position {
    std::array<std::uint8_t, board_width * board_width> cells{};
    bool white_castle_short = false;
    bool white_castle_long = false;
    bool black_castle_short = false;
    bool black_castle_long = false;
    int ep_file = 0;          // file index 3..10 of a pawn that has just made a double step, else 0
    bool white_to_move = false;
    int level_ply = 0;        // ply counter for move numbers, FEN and the position key
    int white_ep_marker = 0;  // 0 or 1: adds the dummy entry for a White pawn on a5
    int black_ep_marker = 0;  // 0 or 1: the same for a Black pawn on a4
    bool ep_capture_open = false;
    int halfmove_clock = 0;   // plies since the last capture or pawn move (the FEN's fifth field)

    // Cell at rank index r and file index f, both 1..12.
    std::uint8_t& at(int r, int f)
    {
        assert(r >= 1 && r <= board_width && f >= 1 && f <= board_width);
        return cells[static_cast<std::size_t>((r - 1) * board_width + (f - 1))];
    }
    std::uint8_t at(int r, int f) const
    {
        assert(r >= 1 && r <= board_width && f >= 1 && f <= board_width);
        return cells[static_cast<std::size_t>((r - 1) * board_width + (f - 1))];
    }

    bool operator==(const Position&) const = default;
};

// Writes the empty board with its border into a level (all per-level values reset).
void clear_with_border(Position& pos);

}  // namespace korvane::chess
