// Tables read by the static evaluation: piece-square tables, phase
// weights, mobility and file terms, pawn-structure terms, square masks and
// the phase-dependent passed-pawn tables.
//
// All square-indexed tables use the board's squares (a1 = 0 .. h8 = 63).
// Phase-indexed tables have one entry per evaluation phase 0 (opening,
// all pieces on the board) .. 10 (bare endgame).
#pragma once

#include <cstdint>

namespace vlek {

inline constexpr int kEvalPhases = 11;  // eval_phase runs 0..10
inline constexpr int kSquares = 64;

// Piece-square tables by side, piece code (1 pawn .. 6 king) and square.
// Black reads the White base at the square mirrored across the middle rank.
extern int pst[2][8][kSquares];
// Endgame pawn table by side and square.
extern int pst_pawn_endgame[2][kSquares];
// Knight and bishop outpost values by side and square.
extern int outpost[2][kSquares];
// King middle-game table; the same for both sides (it is rank-symmetric).
extern int king_middle_game[kSquares];
// Centralisation table used to drive a bare king to the edge.
extern int centre_table[kSquares];
// Bishop-and-knight mating table by bishop colour ((rank ^ file) & 1).
extern int kbnk_corner[2][kSquares];

// Phase weights (index eval_phase).
extern const int castled_bonus[kEvalPhases];
extern const int castling_lost_penalty[kEvalPhases];
extern const int pawn_bonus[kEvalPhases];
extern const int slider_king_direct[kEvalPhases];
extern const int slider_king_xray[kEvalPhases];
extern const int passed_own_rook_behind[kEvalPhases];
extern const int passed_enemy_rook_behind[kEvalPhases];
extern const int bishop_bonus[kEvalPhases];
extern const int bishop_pair_bonus[kEvalPhases];
extern const int rook_bonus[kEvalPhases];
extern const int king_beyond_second_rank[kEvalPhases];
// King-file pairs 1..3 (index 0 unused): own pawn missing, enemy pawn missing.
extern const int king_file_own_missing[4][kEvalPhases];
extern const int king_file_enemy_missing[4][kEvalPhases];
// Pawn-shield weights w1..w4 (index 0 unused).
extern const int shield_weight[5][kEvalPhases];

// Mobility by free squares + x-ray squares / 2.
extern const int bishop_mobility[14];
extern const int rook_mobility[15];

// Rook and queen file terms by file distance (or rank/king distance) to
// the enemy king.
extern const int rook_half_open[8];
extern const int rook_open[8];
extern const int rook_enemy_absent[8];
extern const int rook_both_present[8];
extern const int rook_rank_distance[8];
extern const int queen_half_open[8];
extern const int queen_open[8];
extern const int queen_enemy_absent[8];
extern const int queen_both_present[8];
extern const int queen_rank_distance[8];
extern const int queen_king_distance[8];

// Pawn-structure terms.
extern const int doubled_pawn[8];             // by own pawns on the file
extern const int isolated_by_enemy_pawns[8];  // by enemy pawns on the file
extern const int isolated_by_file[8];
extern const int connected_passer_middle[8];  // by rank index
extern const int connected_passer_endgame[8];
extern const int unstoppable_passer[8];
extern const int outside_square_passer[8];
extern const int passer_file_bonus[8];        // pawn endings
extern const int own_king_near_passer[8][8];  // [rank index][king distance]

// Lodged enemy piece by piece code: on f3/c3 (first) or h3/a3 (second).
extern const int lodged_first[8];
extern const int lodged_second[8];

// Bishop and pawn colour weights [phase][difference + 8].
extern int bishop_own_pawns[kEvalPhases][17];
extern int bishop_enemy_pawns[kEvalPhases][17];

// Scaled rank factors and candidate values.
extern int scaled_rank[kEvalPhases][6];       // S[p][j], pawn ranks 2..7
extern int scaled_candidate[kEvalPhases][5];  // C[p][j], pawn ranks 2..6
extern int scaled_queen_rank[6];              // Q[j]

// Phase-dependent passed-pawn tables [phase][file][rank index]; rank
// indices 1..6 hold values, 0 and 7 hold 0.
extern int passer_main[kEvalPhases][8][8];
extern int passer_blockaded[kEvalPhases][8][8];
extern int passer_rook_ending[8][8];
extern int passer_rook_ending_blockaded[8][8];
extern int passer_queen_ending[8][8];
extern int passer_queen_ending_blockaded[8][8];
extern int candidate_passer[kEvalPhases][8];  // [phase][rank index]

// Square masks by side and square; Black's are mirror images of White's.
extern std::uint64_t passed_span_mask[2][kSquares];
extern std::uint64_t attack_span_mask[2][kSquares];
extern std::uint64_t defender_mask[2][kSquares];
extern std::uint64_t neighbour_mask[2][kSquares];
extern std::uint64_t behind_mask[2][kSquares];
extern std::uint64_t pawn_square_mask[2][kSquares];
extern std::uint64_t file_mask[8];
extern std::uint64_t king_side_zone[2];
extern std::uint64_t queen_side_zone[2];
extern std::uint64_t wrong_bishop_mask[2][2];  // [side][bishop colour]

// Set at start; the first root evaluation rebuilds the phase-dependent
// pawn tables and clears it.
extern bool tables_dirty;

// Builds the start-up tables (needs the distance tables first).
void init_eval_tables();
// Rebuilds the phase-dependent passed-pawn tables and clears tables_dirty.
void recompute_eval_tables();

// The builders init_eval_tables calls, in this order after the
// piece-square tables.
void init_eval_scaled_table2();
void init_eval_scaled_tables();
void init_eval_pattern_tables();
void init_eval_weight_table();

}  // namespace vlek
