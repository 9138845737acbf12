// Scorers for positions in which one side has nothing but its king. Their
// scores stand alone (material is not added).
#pragma once

namespace vlek {

// The stronger side has only pawns; score from `side`'s point of view.
int eval_pawns_vs_bare_king(int side, int strong);
// The stronger side has pieces and no pawns; score from `side`'s point of view.
int eval_pieces_vs_bare_king(int side, int strong);
// King and pawn against king, for the pawn's side.
int eval_kpk(int side_to_move, int pawn_side, int king, int defender, int pawn);
// King, bishop and knight against king, for the strong side.
int eval_kbnk(int strong, int strong_king, int weak_king);
// Race estimate of one pawn against the bare king, for the strong side.
int eval_pawn_vs_bare_king(int side_to_move, int strong, int strong_king, int weak_king, int pawn);

}  // namespace vlek
