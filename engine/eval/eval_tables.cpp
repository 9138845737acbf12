// Builds and holds the evaluation tables.
#include "engine/eval/eval_tables.h"

#include <algorithm>
#include <cstdlib>

#include "engine/eval/kpk_bitbase.h"
#include "engine/eval/pawn_eval.h"

namespace vlek {

namespace {

// Base tables as printed: 8th rank first, files a to h.
using PrintedTable = int[64];

// clang-format off

const PrintedTable pawn_base_a = {
    0,  0,  0,  0,  0,  0,  0,  0,
    12, 16, 24, 32, 32, 24, 16, 12,
    12, 16, 24, 32, 32, 24, 16, 12,
    8,  12, 16, 24, 24, 16, 12, 8,
    6,  8,  12, 16, 16, 12, 8,  6,
    6,  8,  8,  10, 10, 8,  8,  6,
    4,  4,  4,  0,  0,  4,  4,  4,
    0,  0,  0,  0,  0,  0,  0,  0};

// Added to pawn_base_a for the pawn entries; it adds up to 6 on the c to f files of ranks 4 to 6.
const PrintedTable pawn_base_b = {
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 3, 3, 3, 0, 0, 0,
    0, 0, 3, 6, 6, 0, 0, 0,
    0, 0, 2, 6, 6, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0};

// The value depends only on rank: a pawn on its 7th rank reads 25, on its 3rd 5.
const PrintedTable pawn_endgame_base = {
    0,  0,  0,  0,  0,  0,  0,  0,
    25, 25, 25, 25, 25, 25, 25, 25,
    24, 24, 24, 24, 24, 24, 24, 24,
    18, 18, 18, 18, 18, 18, 18, 18,
    12, 12, 12, 12, 12, 12, 12, 12,
    5,  5,  5,  5,  5,  5,  5,  5,
    0,  0,  0,  0,  0,  0,  0,  0,
    0,  0,  0,  0,  0,  0,  0,  0};

// Lowered by 15 in pst, so a corner's 0 becomes -15 and a centre 34 becomes 19.
const PrintedTable knight_base = {
    0,  4,  10, 12, 12, 10, 4,  0,
    6,  10, 20, 22, 22, 20, 10, 6,
    12, 18, 28, 32, 32, 28, 18, 12,
    14, 22, 30, 34, 34, 30, 22, 14,
    12, 20, 28, 32, 32, 28, 20, 12,
    10, 16, 24, 28, 28, 24, 16, 10,
    2,  6,  16, 18, 18, 16, 6,  2,
    0,  2,  10, 12, 12, 10, 2,  0};

// Lowered by 20 in pst.
const PrintedTable bishop_base = {
    10, 12, 18, 18, 18, 18, 12, 10,
    12, 25, 26, 26, 26, 26, 25, 12,
    18, 22, 28, 28, 28, 28, 22, 18,
    18, 22, 30, 30, 30, 30, 22, 18,
    18, 22, 28, 28, 28, 28, 22, 18,
    18, 22, 25, 25, 25, 25, 22, 18,
    12, 25, 22, 22, 22, 22, 25, 12,
    10, 12, 18, 18, 18, 18, 12, 10};

const PrintedTable rook_base = {
    1,  2, 4, 6, 6, 4, 2, 1,
    2,  3, 5, 7, 7, 5, 3, 2,
    0,  2, 4, 6, 6, 4, 2, 0,
    0,  2, 4, 6, 6, 4, 2, 0,
    -4, 2, 4, 6, 6, 4, 2, -4,
    -4, 2, 4, 6, 6, 4, 2, -4,
    -4, 2, 4, 6, 6, 4, 2, -4,
    1,  2, 4, 6, 6, 4, 2, 1};

// Halved with integer division in pst, so -10 gives -5 and 5 gives 2.
const PrintedTable queen_base = {
    0,   0,   0, 0, 0, 0, 0,   0,
    0,   2,   4, 5, 5, 4, 2,   0,
    0,   2,   4, 6, 6, 4, 2,   0,
    0,   2,   4, 6, 6, 4, 2,   0,
    -10, 2,   4, 6, 6, 4, 2,   -10,
    -10, -10, 4, 5, 5, 4, -10, -10,
    -10, 2,   2, 2, 2, 2, 2,   -10,
    -10, -8,  0, 0, 0, 0, -8,  -10};

const PrintedTable king_endgame_base = {
    6,  12, 18, 24, 24, 18, 12, 6,
    12, 16, 24, 30, 30, 24, 16, 12,
    14, 20, 30, 36, 36, 30, 20, 14,
    16, 22, 32, 38, 38, 32, 22, 16,
    14, 20, 30, 36, 36, 30, 20, 14,
    12, 16, 24, 30, 30, 24, 16, 12,
    6,  12, 18, 24, 24, 18, 12, 6,
    0,  6,  12, 18, 18, 12, 6,  0};

// Rows mirror top to bottom, so it is read at the square directly and serves both sides.
const PrintedTable king_middle_game_base = {
    0,   8,   0,   -10, -10, 8,   8,   0,
    -4,  -4,  -8,  -12, -12, -8,  -4,  -4,
    -12, -16, -20, -20, -20, -20, -16, -12,
    -16, -20, -24, -24, -24, -24, -20, -16,
    -16, -20, -24, -24, -24, -24, -20, -16,
    -12, -16, -20, -20, -20, -20, -16, -12,
    -4,  -4,  -8,  -12, -12, -8,  -4,  -4,
    0,   8,   0,   -10, -10, 8,   8,   0};

const PrintedTable outpost_base = {
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 1, 1, 0, 0, 0,
    0, 1, 3, 6, 6, 3, 1, 0,
    0, 1, 4, 5, 5, 4, 1, 0,
    0, 0, 0, 2, 2, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0};

// Symmetric in the same way and likewise read unmirrored.
const PrintedTable centre_base = {
    0,  8,  16, 24, 24, 16, 8,  0,
    8,  32, 40, 48, 48, 40, 32, 8,
    16, 40, 56, 64, 64, 56, 40, 16,
    24, 48, 64, 72, 72, 64, 48, 24,
    24, 48, 64, 72, 72, 64, 48, 24,
    16, 40, 56, 64, 64, 56, 40, 16,
    8,  32, 40, 48, 48, 40, 32, 8,
    0,  8,  16, 24, 24, 16, 8,  0};

// Read unmirrored into kbnk_corner[0], it peaks at 620 on a1 and h8 and drops to 240 on a8 and h1.
// kbnk_corner[1] mirrors it, moving the peaks to a8 and h1.
const PrintedTable kbnk_base = {
    240, 260, 320, 380, 440, 500, 560, 620,
    260, 230, 280, 340, 400, 460, 520, 560,
    320, 280, 220, 260, 280, 320, 460, 500,
    380, 340, 260, 200, 200, 280, 400, 440,
    440, 400, 280, 200, 200, 260, 340, 380,
    500, 460, 320, 280, 260, 220, 280, 320,
    560, 520, 460, 400, 340, 280, 230, 260,
    620, 560, 500, 440, 380, 320, 260, 240};

// clang-format on

// Value of a printed table at a board square.
int printed_at(const PrintedTable& t, int sq) {
    // Row 0 of a printed table is rank 8. a1 (square 0) therefore reads index 56, and h8 (square
    // 63) reads index 7.
    return t[(7 - (sq >> 3)) * 8 + (sq & 7)];
}

// The square mirrored across the middle rank.
int mirror_rank(int sq) {
    // Flipping the rank bits maps e2 (12) to e7 (52).
    return sq ^ 56;
}

// Chebyshev distance from file and rank alone: a1 to c2 is 2.
int king_dist(int a, int b) {
    return std::max(std::abs((a & 7) - (b & 7)), std::abs((a >> 3) - (b >> 3)));
}

std::uint64_t bit(int sq) {
    return std::uint64_t{1} << sq;
}

// Mirrors a set of squares across the middle rank.
std::uint64_t mirror_mask(std::uint64_t m) {
    std::uint64_t r = 0;
    for (int sq = 0; sq < 64; ++sq) {
        if (m & bit(sq)) {
            r |= bit(mirror_rank(sq));
        }
    }
    return r;
}

// Factors of the scaled pawn tables.
const int scale_by_phase[kEvalPhases] = {100, 110, 120, 130, 140, 150, 180, 200, 250, 280, 300};
// Entry j is used for the pawn's rank j + 1, ranks 1 to 6.
const int rank_factor_base[6] = {1, 2, 4, 7, 14, 25};
const int candidate_base[5] = {1, 1, 2, 3, 5};

// Passed-pawn shape factors by file.
const int passer_a0[8] = {120, 110, 100, 90, 90, 100, 110, 120};
// passer_a0 and passer_a1 are blended by phase into a multiplier; passer_b2 and passer_b3 into an
// offset (see recompute_eval_tables).
const int passer_a1[8] = {95, 98, 100, 102, 102, 100, 98, 95};
const int passer_b2[8] = {4, 2, 0, -2, -2, 0, 2, 4};
const int passer_b3[8] = {-4, -2, 0, 2, 2, 0, -2, -4};
// Rook-ending factors by file; the multipliers are single precision.
const float rook_ending_g[8] = {1.0F, 1.1F, 1.0F, 0.9F, 0.9F, 1.0F, 1.1F, 1.0F};
// Added after the rank factor has been multiplied by rook_ending_g.
const int rook_ending_h[8] = {-6, 2, 0, -2, -2, 0, 2, -6};

// Bishop and pawn colour base rows.
const int bishop_own_base[17] = {35,  32,  29,  26,  23,  20,  15,  10, 0,
                                 -10, -15, -20, -23, -26, -29, -32, -35};
// Index 8 is the neutral middle of both 17-entry rows. The enemy row is scaled by phase squared
// over 100, so it is 0 at phase 0.
const int bishop_enemy_base[17] = {26, 23, 20,  17,  14,  11,  8,   5,  0,
                                   -5, -8, -11, -14, -17, -20, -23, -26};

// Fills a blockaded table from its main table: the blockaded value on a
// rank is three quarters of the rank behind plus a quarter of its own.
void fill_blockaded(const int main_row[8], int blockaded_row[8]) {
    // Rank 0 stays 0. With 25 on rank 3 and 34 on rank 4, the blockaded value for rank 4 is (75 +
    // 34) / 4 = 27.
    blockaded_row[0] = 0;
    for (int r = 1; r < 8; ++r) {
        blockaded_row[r] = (3 * main_row[r - 1] + main_row[r]) / 4;
    }
}

}  // namespace

// Indexed by side, piece code 0 to 7 and square. Codes 0 and 7 stay zero.
int pst[2][8][kSquares];
int pst_pawn_endgame[2][kSquares];
int outpost[2][kSquares];
int king_middle_game[kSquares];
int centre_table[kSquares];
int kbnk_corner[2][kSquares];

// The phase tables have one entry per phase 0 to 10; phase 0 is full material. The castled bonus
// fades from 15 to 0 at phase 7.
const int castled_bonus[kEvalPhases] = {15, 15, 15, 12, 9, 6, 3, 0, 0, 0, 0};
const int castling_lost_penalty[kEvalPhases] = {-30, -30, -25, -20, -10, -5, -2, 0, 0, 0, 0};
const int pawn_bonus[kEvalPhases] = {0, 0, 0, 2, 4, 6, 9, 12, 15, 19, 23};
const int slider_king_direct[kEvalPhases] = {12, 12, 12, 12, 10, 8, 6, 4, 2, 0, 0};
const int slider_king_xray[kEvalPhases] = {12, 12, 12, 12, 10, 8, 6, 4, 2, 0, 0};
const int passed_own_rook_behind[kEvalPhases] = {0, 0, 0, 0, 5, 5, 10, 15, 20, 25, 25};
const int passed_enemy_rook_behind[kEvalPhases] = {0, 0, 0, 0, 5, 5, 10, 15, 20, 25, 25};
const int bishop_bonus[kEvalPhases] = {0, 0, 0, 2, 4, 6, 8, 10, 12, 14, 16};
const int bishop_pair_bonus[kEvalPhases] = {20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40};
const int rook_bonus[kEvalPhases] = {0, 0, 0, 2, 6, 10, 14, 18, 22, 26, 28};
const int king_beyond_second_rank[kEvalPhases] = {-15, -15, -12, -10, -8, -5, 0, 0, 0, 0, 0};
// Row 0 is all zero. The penalties shrink from row 1 to row 3 and are zero in phases 9 and 10.
const int king_file_own_missing[4][kEvalPhases] = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                                   {-16, -16, -16, -16, -13, -10, -8, -7, -5, 0, 0},
                                                   {-8, -8, -8, -8, -6, -5, -4, -3, -3, 0, 0},
                                                   {-4, -4, -4, -4, -3, -2, -1, -1, -1, 0, 0}};
const int king_file_enemy_missing[4][kEvalPhases] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {-20, -20, -20, -20, -16, -13, -10, -8, -7, 0, 0},
    {-10, -10, -10, -10, -8, -6, -5, -4, -3, 0, 0},
    {-5, -5, -5, -5, -4, -3, -3, -2, -2, 0, 0}};
// Rows 1 and 2 add, rows 3 and 4 subtract, and every row is zero in phases 9 and 10.
const int shield_weight[5][kEvalPhases] = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                           {18, 18, 18, 18, 16, 14, 11, 8, 6, 0, 0},
                                           {10, 10, 10, 10, 9, 8, 6, 5, 3, 0, 0},
                                           {-8, -8, -8, -8, -7, -6, -5, -3, -2, 0, 0},
                                           {-22, -22, -22, -22, -19, -17, -13, -10, -7, 0, 0}};

// There are 14 bishop entries for counts 0 to 13 and 15 rook entries for 0 to 14, the most squares
// each piece can reach.
const int bishop_mobility[14] = {-12, -8, -5, -2, 0, 2, 4, 6, 8, 9, 10, 10, 11, 11};
const int rook_mobility[15] = {-9, -5, -2, 0, 2, 4, 5, 6, 7, 8, 8, 8, 9, 9, 9};

const int rook_half_open[8] = {20, 18, 10, 10, 10, 10, 10, 10};
const int rook_open[8] = {20, 18, 10, 10, 10, 10, 10, 10};
const int rook_enemy_absent[8] = {3, 2, 1, 1, 1, 1, 1, 1};
const int rook_both_present[8] = {2, 1, 0, 0, 0, 0, 0, 0};
const int rook_rank_distance[8] = {5, 5, 0, 0, 0, 0, 0, 0};
const int queen_half_open[8] = {9, 8, 4, 4, 4, 4, 4, 4};
const int queen_open[8] = {6, 5, 2, 2, 2, 2, 2, 2};
const int queen_enemy_absent[8] = {4, 3, 2, 1, 1, 1, 1, 1};
const int queen_both_present[8] = {3, 2, 1, 0, 0, 0, 0, 0};
const int queen_rank_distance[8] = {4, 4, 2, 0, -2, -4, -6, -8};
const int queen_king_distance[8] = {0, 10, 10, 7, 4, 0, -4, -10};

const int doubled_pawn[8] = {0, 0, -14, -14, -14, -14, -14, -14};
const int isolated_by_enemy_pawns[8] = {-8, 0, 0, 0, 0, 0, 0, 0};
const int isolated_by_file[8] = {-8, -10, -12, -14, -14, -12, -10, -8};
const int connected_passer_middle[8] = {0, 2, 4, 8, 12, 25, 30, 30};
const int connected_passer_endgame[8] = {0, 4, 8, 16, 24, 50, 60, 60};
const int unstoppable_passer[8] = {0, 50, 60, 80, 120, 160, 200, 200};
const int outside_square_passer[8] = {0, 5, 8, 15, 20, 30, 40, 40};
const int passer_file_bonus[8] = {12, 6, 0, 0, 0, 0, 6, 12};
// Rows 0 and 1 are zero; the six given rows follow as rows 2..7.
const int own_king_near_passer[8][8] = {{0, 0, 0, 0, 0, 0, 0, 0},    {0, 0, 0, 0, 0, 0, 0, 0},
                                        {4, 4, 2, 0, 0, 0, 0, 0},    {8, 8, 4, 0, 0, 0, 0, 0},
                                        {10, 10, 4, 0, 0, 0, 0, 0},  {16, 16, 8, 0, 0, 0, 0, 0},
                                        {20, 10, 10, 0, 0, 0, 0, 0}, {20, 20, 10, 0, 0, 0, 0, 0}};

const int lodged_first[8] = {0, 50, 10, 50, 0, 20, 0, 0};
const int lodged_second[8] = {0, 20, 5, 10, 0, 10, 0, 0};

// Filled by init_eval_weight_table.
int bishop_own_pawns[kEvalPhases][17];
int bishop_enemy_pawns[kEvalPhases][17];

// Filled by init_eval_scaled_tables and init_eval_scaled_table2. recompute_eval_tables reads them,
// so they must be built first.
int scaled_rank[kEvalPhases][6];
int scaled_candidate[kEvalPhases][5];
int scaled_queen_rank[6];

// Filled by recompute_eval_tables, indexed by phase, file and rank.
int passer_main[kEvalPhases][8][8];
int passer_blockaded[kEvalPhases][8][8];
int passer_rook_ending[8][8];
int passer_rook_ending_blockaded[8][8];
int passer_queen_ending[8][8];
int passer_queen_ending_blockaded[8][8];
int candidate_passer[kEvalPhases][8];

// Index [0] is built for White directly and [1] by mirroring, in init_eval_pattern_tables.
std::uint64_t passed_span_mask[2][kSquares];
std::uint64_t attack_span_mask[2][kSquares];
std::uint64_t defender_mask[2][kSquares];
std::uint64_t neighbour_mask[2][kSquares];
std::uint64_t behind_mask[2][kSquares];
std::uint64_t pawn_square_mask[2][kSquares];
std::uint64_t file_mask[8];
std::uint64_t king_side_zone[2];
std::uint64_t queen_side_zone[2];
// Indexed by side and then bishop colour.
std::uint64_t wrong_bishop_mask[2][2];

// recompute_eval_tables clears the flag; init_eval_tables sets it again afterwards.
bool tables_dirty = true;

// Builds the piece-square tables, then the scaled, pattern and weight tables.
void init_eval_tables() {
    for (int sq = 0; sq < 64; ++sq) {
        for (int side = 0; side < 2; ++side) {
            // Black reads White's table at the mirrored square, so a Black pawn on e7 (52) reads
            // e2 (12).
            const int b = side == 0 ? sq : mirror_rank(sq);
            pst[side][0][sq] = 0;
            // For a White pawn on e4: 16 from pawn_base_a, 6 from pawn_base_b, minus 4, gives 18.
            pst[side][1][sq] = printed_at(pawn_base_a, b) + printed_at(pawn_base_b, b) - 4;
            pst[side][2][sq] = printed_at(knight_base, b) - 15;
            pst[side][3][sq] = printed_at(bishop_base, b) - 20;
            pst[side][4][sq] = printed_at(rook_base, b);
            pst[side][5][sq] = printed_at(queen_base, b) / 2;
            pst[side][6][sq] = printed_at(king_endgame_base, b);
            pst[side][7][sq] = 0;
            pst_pawn_endgame[side][sq] = printed_at(pawn_endgame_base, b);
            outpost[side][sq] = printed_at(outpost_base, b);
        }
        king_middle_game[sq] = printed_at(king_middle_game_base, sq);
        centre_table[sq] = printed_at(centre_base, sq);
        // Colour 1 uses the mirror image of colour 0's table.
        kbnk_corner[0][sq] = printed_at(kbnk_base, sq);
        kbnk_corner[1][sq] = printed_at(kbnk_base, mirror_rank(sq));
    }
    // The scaled tables come before recompute_eval_tables, which reads scaled_rank,
    // scaled_candidate and scaled_queen_rank.
    init_eval_scaled_table2();
    init_eval_scaled_tables();
    init_eval_pattern_tables();
    init_eval_weight_table();
    kpk_generate();
    // The passed-pawn tables are built now as well, so that an evaluation
    // before the first search (score, speed) reads the same tables as the
    // search; the first root evaluation rebuilds them once more.
    recompute_eval_tables();
    tables_dirty = true;
}

// Builds the queen-ending rank factors.
void init_eval_scaled_table2() {
    for (int j = 0; j < 6; ++j) {
        // The cast truncates: rank 1 gives 1 * 2.8 + 25 = 27.8, stored as 27; rank 6 gives 95.
        scaled_queen_rank[j] = static_cast<int>(rank_factor_base[j] * 280 * 0.01 + 25);
    }
}

// Builds the phase-scaled rank factors and candidate-pawn values.
void init_eval_scaled_tables() {
    for (int p = 0; p < kEvalPhases; ++p) {
        for (int j = 0; j < 6; ++j) {
            // Rank 6 grows with phase: 25 + 25 = 50 at phase 0, 75 + 25 = 100 at phase 10.
            scaled_rank[p][j] =
                static_cast<int>(rank_factor_base[j] * scale_by_phase[p] * 0.01 + 25);
        }
        for (int j = 0; j < 5; ++j) {
            // At phase 10 the last entry is 5 * 3 + 4 = 19.
            scaled_candidate[p][j] =
                static_cast<int>(candidate_base[j] * scale_by_phase[p] * 0.01 + 4);
        }
    }
}

// Builds the square masks of pawn spans, defenders, neighbours, files,
// castle zones and the wrong-bishop masks.
void init_eval_pattern_tables() {
    for (int f = 0; f < 8; ++f) {
        file_mask[f] = 0;
        for (int r = 0; r < 8; ++r) {
            file_mask[f] |= bit(r * 8 + f);
        }
    }
    for (int sq = 0; sq < 64; ++sq) {
        const int f = sq & 7;
        const int r = sq >> 3;
        std::uint64_t span = 0;
        std::uint64_t attack = 0;
        std::uint64_t defenders = 0;
        std::uint64_t neighbours = 0;
        std::uint64_t behind = 0;
        std::uint64_t square = 0;
        // The span covers every square ahead on the pawn's file and both neighbouring files. The
        // attack mask keeps only the neighbouring files, and both are empty on rank 8.
        for (int rr = r + 1; rr < 8; ++rr) {
            span |= bit(rr * 8 + f);
            if (f > 0) {
                attack |= bit(rr * 8 + f - 1);
            }
            if (f < 7) {
                attack |= bit(rr * 8 + f + 1);
            }
        }
        span |= attack;
        // Defenders are the two diagonal squares one rank behind, with a board edge dropping one.
        // A pawn on rank 1 has none.
        if (r > 0) {
            if (f > 0) {
                defenders |= bit(sq - 9);
            }
            if (f < 7) {
                defenders |= bit(sq - 7);
            }
        }
        // Neighbours add the two squares beside the pawn to its defenders.
        neighbours = defenders;
        if (f > 0) {
            neighbours |= bit(sq - 1);
        }
        if (f < 7) {
            neighbours |= bit(sq + 1);
        }
        for (int rr = 0; rr < r; ++rr) {
            behind |= bit(rr * 8 + f);
        }
        // A pawn on e5 (r = 4) gives every square on ranks 5 to 8 within king distance 3 of e5.
        for (int t = 0; t < 64; ++t) {
            if ((t >> 3) >= r && king_dist(sq, t) <= 7 - r) {
                square |= bit(t);
            }
        }
        passed_span_mask[0][sq] = span;
        attack_span_mask[0][sq] = attack;
        defender_mask[0][sq] = defenders;
        neighbour_mask[0][sq] = neighbours;
        behind_mask[0][sq] = behind;
        pawn_square_mask[0][sq] = square;
    }
    // A Black square takes White's mask of the mirrored square, mirrored back. Black's span from
    // e7 thus runs down the d, e and f files towards rank 1.
    for (int sq = 0; sq < 64; ++sq) {
        const int m = mirror_rank(sq);
        passed_span_mask[1][sq] = mirror_mask(passed_span_mask[0][m]);
        attack_span_mask[1][sq] = mirror_mask(attack_span_mask[0][m]);
        defender_mask[1][sq] = mirror_mask(defender_mask[0][m]);
        neighbour_mask[1][sq] = mirror_mask(neighbour_mask[0][m]);
        behind_mask[1][sq] = mirror_mask(behind_mask[0][m]);
        pawn_square_mask[1][sq] = mirror_mask(pawn_square_mask[0][m]);
    }
    // f1 g1 h1 f2 g2 h2 and a1 b1 c1 a2 b2 c2, and Black's mirror images.
    king_side_zone[0] = bit(5) | bit(6) | bit(7) | bit(13) | bit(14) | bit(15);
    queen_side_zone[0] = bit(0) | bit(1) | bit(2) | bit(8) | bit(9) | bit(10);
    king_side_zone[1] = mirror_mask(king_side_zone[0]);
    queen_side_zone[1] = mirror_mask(queen_side_zone[0]);
    // Colour 0 is light, 1 dark. White with a light bishop and Black with a
    // dark one cannot use the h-file; the other two cannot use the a-file.
    const std::uint64_t all = ~std::uint64_t{0};
    // Each mask is the whole board minus one rook file, as the comment above assigns.
    wrong_bishop_mask[0][0] = all & ~file_mask[7];
    wrong_bishop_mask[0][1] = all & ~file_mask[0];
    wrong_bishop_mask[1][0] = all & ~file_mask[0];
    wrong_bishop_mask[1][1] = all & ~file_mask[7];
}

// Builds the bishop and pawn colour weights by phase.
void init_eval_weight_table() {
    for (int p = 0; p < kEvalPhases; ++p) {
        for (int k = 0; k < 17; ++k) {
            // The own-pawn weight grows from 0.7 times the base at phase 0 to the full base at
            // phase 10; entry 0 at phase 10 is 35.
            bishop_own_pawns[p][k] =
                static_cast<int>(bishop_own_base[k] * ((10 - p) * 0.7 + p) * 0.1);
            // At phase 5 entry 0 is 26 * 25 / 100 = 6.5, truncated to 6.
            bishop_enemy_pawns[p][k] = static_cast<int>(bishop_enemy_base[k] * (p * p) * 0.01);
        }
    }
}

// Rebuilds the passed-pawn tables of every phase from the scaled tables.
void recompute_eval_tables() {
    for (int p = 0; p < kEvalPhases; ++p) {
        for (int f = 0; f < 8; ++f) {
            // On the a-file at phase 0 the multiplier is 0.95 and the offset -4. The rank 6 entry
            // is then 50 * 0.95 - 4 = 43.5, stored as 43.
            const double a = (passer_a1[f] * (10 - p) + passer_a0[f] * p) * 0.001;
            const double b = (passer_b2[f] * p + passer_b3[f] * (10 - p)) * 0.1;
            // Ranks 1 and 8 (indices 0 and 7) are always 0.
            passer_main[p][f][0] = 0;
            passer_main[p][f][7] = 0;
            for (int r = 1; r <= 6; ++r) {
                passer_main[p][f][r] = static_cast<int>(scaled_rank[p][r - 1] * a + b);
            }
            fill_blockaded(passer_main[p][f], passer_blockaded[p][f]);
        }
        for (int r = 0; r < 8; ++r) {
            // Only ranks 2 to 6 (indices 1 to 5) get a candidate value.
            candidate_passer[p][r] = (r >= 1 && r <= 5) ? scaled_candidate[p][r - 1] : 0;
        }
    }
    for (int f = 0; f < 8; ++f) {
        passer_rook_ending[f][0] = 0;
        passer_rook_ending[f][7] = 0;
        passer_queen_ending[f][0] = 0;
        passer_queen_ending[f][7] = 0;
        for (int r = 1; r <= 6; ++r) {
            // Rook endings use the phase 10 row, scaled by the single precision file factor
            // widened to double. On the b-file rank 6: 100 * 1.1F ≈ 110.0000024, plus 2, gives
            // 112.
            passer_rook_ending[f][r] = static_cast<int>(
                scaled_rank[10][r - 1] * static_cast<double>(rook_ending_g[f]) + rook_ending_h[f]);
            // The queen-ending value is the same on every file.
            passer_queen_ending[f][r] = scaled_queen_rank[r - 1];
        }
        fill_blockaded(passer_rook_ending[f], passer_rook_ending_blockaded[f]);
        fill_blockaded(passer_queen_ending[f], passer_queen_ending_blockaded[f]);
    }
    // The pawn-structure table is emptied whenever the passer tables are rebuilt.
    clear_pawn_structure_table();
    tables_dirty = false;
}

}  // namespace vlek
