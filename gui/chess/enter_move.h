// Entering a move into the current game at the point the board shows.
#pragma once

#include "chess/game_state.h"

#include <string>
#include <vector>

namespace korvane::chess {

// Adds move (long algebraic text, entry index of the current position's list)
// to the game: it extends the line being followed or opens a new variation,
// makes the move, keeps the stream, per-ply arrays and snapshots in step,
// inserts its text into the move text and detects mate, resignation and
// draws. On return move holds its displayed short form. Refuses, changing
// nothing, an index above 127 and a game that would outgrow the stream.
ChessStatus enter_move(GameState& g, std::string& move, int index);

// The positions (plies) of the moves the game already has from the current
// ply: first the move that the line being followed plays next (nested
// variations passed over), then the first move of each variation that
// stands in its place. Empty when the line ends there. A move entered that
// equals one of them is a step onto it, not a new variation.
std::vector<int> next_moves_in_line(const GameState& g);

// The length of the game's main line in full moves as the header of its
// record stores it (at most 255): (main-line plies + 1) / 2, counted in the
// stream, so that it holds after any edit of the stream.
int main_line_full_moves(const GameState& g);

}  // namespace korvane::chess
