// The four pawn evaluations, one per kind of position. Each returns White's
// pawn score minus Black's; `side` is the side to move (rule of the square).
#pragma once

namespace vlek {

// Phases below 9.
int eval_pawn_structure(int side);
// The same score walked pawn by pawn, without the table of pawn placements
// that `eval_pawn_structure` reads; the tests compare the two.
int eval_pawn_structure_walk(int side);
// Empties that table; done whenever the phase tables are rebuilt.
void clear_pawn_structure_table();
// Phases 9 and 10 with pieces on the board.
int eval_passed_pawns(int side);
// Only kings and pawns on the board.
int eval_king_pawn_endgame(int side);
// Each side has exactly a queen besides its pawns.
int eval_pawn_side_terms(int side);

}  // namespace vlek
