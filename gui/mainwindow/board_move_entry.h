// The chess side of entering a move by dragging a piece: the legality of a
// dragged move and whether the promotion piece must be asked for. No widgets.
#pragma once

#include <string>
#include <string_view>

#include "chess/position.h"

namespace korvane::mainwindow {

// The stop value with which the drag's move list is generated.
inline constexpr int kDragListStop = 128;

// Returns the list index (1..) of move among the moves of the side to move
// on pos when it is legal by the core's legality test, else 0. The test
// runs on a copy, so it works at every board level.
int legal_drag_move_index(const chess::Position& pos, std::string_view move);

// True when the promotion piece must be asked for: a pawn of the side to
// move (piece_letter "") picked up from its seventh rank. The target square
// is not looked at.
bool asks_promotion(const chess::Position& pos, int from_rank, std::string_view piece_letter,
                    bool pawn_is_black);

}  // namespace korvane::mainwindow
