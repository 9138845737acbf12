// FEN reading and writing.
#pragma once

#include "chess/game_state.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvane::chess {

// The full-move number of pos from its ply counter: k \ 2 + 1 with White to
// move; with Black to move the number of the move Black is in, whether the
// counter counts White's ply just played (odd) or Black's next ply (even).
int full_move_number(const Position& pos);

// The FEN of pos (six fields).
std::string fen_of(const Position& pos);

// The number of a FEN count field (the half-move clock, the move number):
// one to four digits, else nothing.
std::optional<int> fen_count(std::string_view field);

// g.current_fen := the FEN of the current level.
void make_fen(GameState& g);

// The move number of a FEN text (its sixth field), 1 when it has none or
// the field is no number.
int fen_move_number(std::string_view text);

// Sets up level 0 from a FEN text of 1 to 6 fields and makes it current;
// current_fen := the placement field. The half-move clock is kept (0 when
// the field is missing or no number); the move number is left to the
// caller (level_ply 0). Refuses (and changes nothing) more
// than six fields, a rank of the wrong width, too many ranks, an unknown
// piece letter, not exactly one king per side, or a pawn on the first or
// eighth rank.
ChessStatus read_fen(GameState& g, std::string_view text);

}  // namespace korvane::chess
