// Making a move given as a long algebraic text.
#pragma once

#include "chess/game_state.h"

#include <string_view>

namespace korvane::chess {

// Plays move on pos for the side pos.white_to_move, keeping castling rights,
// ep_file, the dummy-entry markers and ep_capture_open. Does not test
// legality, switch the side or count plies. An error for a text whose
// squares cannot be read. Allocates nothing.
ChessStatus make_move(Position& pos, std::string_view move);

// The same on the current level of g; also sets g.position_changed (not for "--").
ChessStatus make_move(GameState& g, std::string_view move);

// Moves the pieces of move on pos for side white; touches no per-level state.
ChessStatus make_move_on_board(Position& pos, std::string_view move, bool white);

}  // namespace korvane::chess
