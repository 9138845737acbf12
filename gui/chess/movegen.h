// Move-list generation in the fixed order on which stored games depend.
#pragma once

#include "chess/game_state.h"

#include <optional>
#include <string_view>

namespace korvane::chess {

// Fills list with the pseudo-legal moves of one side (white) on pos, in
// generation order, stopping at the end of a from-square when the list holds
// exactly stop_at entries. Returns the count, or nothing when the position
// has more than 256 moves (the list then holds the first 256). Allocates nothing.
std::optional<int> generate_moves(const Position& pos, int stop_at, bool white, MoveList& list);

// The same list with the texts of plain moves (no promotion, no en-passant
// suffix) only where they go to target, a square such as "f3" ("" for
// none): the other entries keep their places and indices with an empty
// text. Castling, promotion, en-passant and dummy entries keep their texts.
// For matching a move whose to-square is known.
std::optional<int> generate_moves_to(const Position& pos, int stop_at, bool white, MoveList& list,
                                     std::string_view target);

// generate_moves_to, except that the list may end after the last entry
// that has a text (the count is then that of the shorter list) when every
// entry with a text lies below 128: the same first entry fits any token, for
// matching a move whose index must lie below 128.
std::optional<int> generate_moves_to_last_text(const Position& pos, int stop_at, bool white, MoveList& list,
                                               std::string_view target);

// Entry index (1..256) of the list generate_moves(pos, index, white, list)
// builds, "" when the list is shorter: the text of a stored move byte. Only
// the entries of the piece that makes the move are written into list (the
// others keep their places empty), found by counting the entries before it.
std::string_view move_list_entry(const Position& pos, int index, bool white, MoveList& list);

// The same on the current level of g, into g.move_list.
std::optional<int> generate_moves(GameState& g, int stop_at, bool white);

}  // namespace korvane::chess
