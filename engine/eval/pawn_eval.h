// The four pawn evaluations, one per kind of position. Each returns White's
// pawn score minus Black's; `side` is the side to move (rule of the square).
#pragma once

namespace vlek {

// Phases below 9.
int eval_pawn_structure(int side);
// Phases 9 and 10 with pieces on the board.
int eval_passed_pawns(int side);
// Only kings and pawns on the board.
int eval_king_pawn_endgame(int side);
// Each side has exactly a queen besides its pawns.
int eval_pawn_side_terms(int side);

}  // namespace vlek
