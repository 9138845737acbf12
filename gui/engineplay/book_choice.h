// The opening book in engine play: the record of the position on the
// board, and the choice of a book move in a played game.
#pragma once

#include "chess/game_state.h"
#include "engineplay/engine_window.h"

#include <optional>
#include <string>

namespace korvane::engineplay {

// Picks a slot 1..n of a book record's usable moves, weighting slot i with
// n - i + 1 (the first, most played move weighs n), from two uniform random
// numbers in [0, 1): r decides whether a single move is played (only when
// r < single_odds), p picks the slot. Nothing when no book move is played.
std::optional<int> choose_book_slot(int n, double r, double p, double single_odds);

// The record of the book book_name (".cbk" added) for the position of the
// current level (its key is built first): the ECO text and the usable moves
// of slots 1..n. Nothing when the position is not in the book; a book that
// cannot be opened shows its message through the game's window services.
std::optional<BookProbe> probe_engine_book(chess::GameState& g, const std::string& book_name);

}  // namespace korvane::engineplay
