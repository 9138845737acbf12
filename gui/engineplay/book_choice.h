// The choice of a book move in a played game.
#pragma once

#include <optional>

namespace korvane::engineplay {

// Picks a slot 1..n of a book record's usable moves, weighting slot i with
// n - i + 1 (the first, most played move weighs n), from two uniform random
// numbers in [0, 1): r decides whether a single move is played (only when
// r < single_odds), p picks the slot. Nothing when no book move is played.
std::optional<int> choose_book_slot(int n, double r, double p, double single_odds);

}  // namespace korvane::engineplay
