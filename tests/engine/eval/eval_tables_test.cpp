// The evaluation tables against their published sample rows.
#include "engine/eval/eval_tables.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "eval_fixture.h"

using namespace vlek;

namespace {

// Square index from an algebraic name, with a1 = 0, h1 = 7 and a8 = 56. It is constexpr, so it
// also works in constant expressions.
constexpr int sq(const char* name) {
    return (name[1] - '1') * 8 + (name[0] - 'a');
}

class EvalTables : public ::testing::Test {
  protected:
    void SetUp() override { evaltest::init_engine_tables(); }
};

// Copies the inclusive range t[from]..t[to], so row(t, 1, 6) yields six entries.
std::vector<int> row(const int* t, int from, int to) {
    return std::vector<int>(t + from, t + to + 1);
}

}  // namespace

TEST_F(EvalTables, PieceSquareTablesCombineAndMirrorTheBases) {
    struct Case {
        int side, code;
        const char* square;
        int value;
    };
    // Each Black entry equals the White entry on the vertically mirrored square: e4 and e5, c6 and
    // c3, b2 and b7, d7 and d2. For the king, White's a8 value matches Black's a1 value. The
    // expected values are written as the sums of their parts.
    const Case cases[] = {
        {0, 1, "e4", 16 + 6 - 4}, {1, 1, "e5", 16 + 6 - 4}, {0, 1, "d2", 0 + 0 - 4},
        {0, 1, "c6", 24 + 3 - 4}, {1, 1, "c3", 24 + 3 - 4}, {0, 2, "d4", 32 - 15},
        {1, 2, "d5", 32 - 15},    {0, 2, "a1", 0 - 15},     {0, 3, "b2", 25 - 20},
        {1, 3, "b7", 25 - 20},    {0, 4, "a3", -4},         {0, 4, "d7", 7},
        {1, 4, "d2", 7},          {0, 5, "a3", -5},         {0, 5, "d3", 2},
        {0, 5, "b1", -4},         {1, 5, "b8", -4},         {0, 6, "a1", 0},
        {0, 6, "a8", 6},          {1, 6, "a8", 0},          {1, 6, "a1", 6},
        {0, 6, "d5", 38},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pst[c.side][c.code][sq(c.square)], c.value)
            << c.side << " " << c.code << " " << c.square;
    }
    // Codes 0 and 7 lie outside the six piece codes and read 0 on any square.
    EXPECT_EQ(pst[0][0][sq("e4")], 0);
    EXPECT_EQ(pst[0][7][sq("e4")], 0);
}

TEST_F(EvalTables, EndgamePawnKingMiddleGameAndCentreTables) {
    // The Black pawn-endgame table is White's flipped top to bottom, so White's a7 equals Black's
    // a2. The single king and centre tables hold the same value on g1 and g8.
    EXPECT_EQ(pst_pawn_endgame[0][sq("a7")], 25);
    EXPECT_EQ(pst_pawn_endgame[1][sq("a2")], 25);
    EXPECT_EQ(pst_pawn_endgame[0][sq("h3")], 5);
    EXPECT_EQ(pst_pawn_endgame[0][sq("h2")], 0);
    EXPECT_EQ(king_middle_game[sq("g1")], 8);
    EXPECT_EQ(king_middle_game[sq("g8")], 8);
    EXPECT_EQ(king_middle_game[sq("e1")], -10);
    EXPECT_EQ(king_middle_game[sq("d4")], -24);
    EXPECT_EQ(centre_table[sq("e4")], 72);
    EXPECT_EQ(centre_table[sq("a1")], 0);
    EXPECT_EQ(centre_table[sq("b2")], 32);
}

TEST_F(EvalTables, OutpostValuesAndTheirMirror) {
    // Reads one rank of outpost[side] from file a to file h. The checks show that Black's rank r
    // equals White's rank 7 − r (4 and 3, 2 and 5), and that White's first rank is all zero.
    auto rank_row = [](int side, int rank) {
        std::vector<int> r;
        for (int f = 0; f < 8; ++f) {
            r.push_back(outpost[side][rank * 8 + f]);
        }
        return r;
    };
    EXPECT_EQ(rank_row(0, 3), (std::vector<int>{0, 0, 0, 2, 2, 0, 0, 0}));
    EXPECT_EQ(rank_row(0, 4), (std::vector<int>{0, 1, 4, 5, 5, 4, 1, 0}));
    EXPECT_EQ(rank_row(0, 5), (std::vector<int>{0, 1, 3, 6, 6, 3, 1, 0}));
    EXPECT_EQ(rank_row(0, 6), (std::vector<int>{0, 0, 0, 1, 1, 0, 0, 0}));
    EXPECT_EQ(rank_row(1, 4), rank_row(0, 3));
    EXPECT_EQ(rank_row(1, 2), rank_row(0, 5));
    EXPECT_EQ(rank_row(0, 0), (std::vector<int>(8, 0)));
}

TEST_F(EvalTables, BishopKnightCornerHalves) {
    // Table 0 peaks at a1 and h8, the dark corners; table 1 peaks at a8 and h1, the light corners.
    // The other corner pair reads 240, and the squares nearer the middle read lower still.
    EXPECT_EQ(kbnk_corner[0][sq("a1")], 620);
    EXPECT_EQ(kbnk_corner[0][sq("h8")], 620);
    EXPECT_EQ(kbnk_corner[0][sq("a8")], 240);
    EXPECT_EQ(kbnk_corner[0][sq("h1")], 240);
    EXPECT_EQ(kbnk_corner[0][sq("d4")], 200);
    EXPECT_EQ(kbnk_corner[0][sq("b7")], 230);
    EXPECT_EQ(kbnk_corner[1][sq("a8")], 620);
    EXPECT_EQ(kbnk_corner[1][sq("h1")], 620);
    EXPECT_EQ(kbnk_corner[1][sq("a1")], 240);
    EXPECT_EQ(kbnk_corner[1][sq("b2")], 230);
}

TEST_F(EvalTables, ScaledRankAndCandidateFactors) {
    // The first index runs from 0 to 10, and each row rises with the rank. At each rank, row 10 is
    // at least as large as row 0.
    EXPECT_EQ(row(scaled_rank[0], 0, 5), (std::vector<int>{26, 27, 29, 32, 39, 50}));
    EXPECT_EQ(row(scaled_rank[10], 0, 5), (std::vector<int>{28, 31, 37, 46, 67, 100}));
    EXPECT_EQ(row(scaled_candidate[0], 0, 4), (std::vector<int>{5, 5, 6, 7, 9}));
    EXPECT_EQ(row(scaled_candidate[10], 0, 4), (std::vector<int>{7, 7, 10, 13, 19}));
    EXPECT_EQ(row(scaled_queen_rank, 0, 5), (std::vector<int>{27, 30, 36, 44, 64, 95}));
}

TEST_F(EvalTables, BishopPawnColourWeights) {
    // The 17 entries are antisymmetric around index 8: entry 8 is 0, and entry 16 is the negative
    // of entry 0. Row 0 of the enemy-pawn table is all zero, so that term vanishes at index 0.
    EXPECT_EQ(row(bishop_own_pawns[0], 0, 16),
              (std::vector<int>{24, 22, 20, 18, 16, 14, 10, 7, 0, -7, -10, -14, -16, -18, -20, -22,
                                -24}));
    EXPECT_EQ(row(bishop_own_pawns[10], 0, 16),
              (std::vector<int>{35, 32, 29, 26, 23, 20, 15, 10, 0, -10, -15, -20, -23, -26, -29,
                                -32, -35}));
    EXPECT_EQ(row(bishop_enemy_pawns[0], 0, 16), std::vector<int>(17, 0));
    EXPECT_EQ(
        row(bishop_enemy_pawns[10], 0, 16),
        (std::vector<int>{26, 23, 20, 17, 14, 11, 8, 5, 0, -5, -8, -11, -14, -17, -20, -23, -26}));
    // Phase 5: 26 x 25 x 0.01 = 6.5 truncates to 6; 35 x (3.5 + 5) x 0.1 = 29.75 to 29.
    EXPECT_EQ(bishop_enemy_pawns[5][0], 6);
    EXPECT_EQ(bishop_own_pawns[5][0], 29);
    EXPECT_EQ(bishop_own_pawns[5][16], -29);
}

TEST_F(EvalTables, PassedPawnMainRows) {
    // Only ranks 1 to 6 carry values, and ranks 0 and 7 stay 0, as the checks on passer_main[4][2]
    // show. Row 0 and row 10 weight the files differently: at 0 the d-file exceeds the a-file, at
    // 10 the reverse holds.
    EXPECT_EQ(row(passer_main[0][0], 1, 6), (std::vector<int>{20, 21, 23, 26, 33, 43}));
    EXPECT_EQ(row(passer_main[0][3], 1, 6), (std::vector<int>{28, 29, 31, 34, 41, 53}));
    EXPECT_EQ(row(passer_main[10][0], 1, 6), (std::vector<int>{37, 41, 48, 59, 84, 124}));
    EXPECT_EQ(row(passer_main[10][3], 1, 6), (std::vector<int>{23, 25, 31, 39, 58, 88}));
    // The board is symmetric: file h as file a, e as d.
    EXPECT_EQ(row(passer_main[10][7], 1, 6), row(passer_main[10][0], 1, 6));
    EXPECT_EQ(row(passer_main[0][4], 1, 6), row(passer_main[0][3], 1, 6));
    EXPECT_EQ(passer_main[4][2][0], 0);
    EXPECT_EQ(passer_main[4][2][7], 0);
}

TEST_F(EvalTables, BlockadedRowsMixTheRankBehind) {
    // (3 x main[r - 1] + main[r]) / 4 with main[0] = 0.
    EXPECT_EQ(row(passer_blockaded[0][0], 1, 6), (std::vector<int>{5, 20, 21, 23, 27, 35}));
    EXPECT_EQ(row(passer_blockaded[10][3], 1, 6), (std::vector<int>{5, 23, 26, 33, 43, 65}));
    // The queen-ending main row is 27, 30, 36, 44, 64, 95, so rank 1 gives (0 + 27) / 4 = 6 and
    // rank 6 gives (3 × 64 + 95) / 4 = 71.
    EXPECT_EQ(passer_queen_ending_blockaded[2][1], 27 / 4);
    EXPECT_EQ(passer_queen_ending_blockaded[2][6], (3 * 64 + 95) / 4);
}

TEST_F(EvalTables, RookEndingUsesSinglePrecisionFactors) {
    // 100 x 0.9f is just below 90, so the d-pawn on the 7th rank gets 87,
    // where double precision would give 88.
    EXPECT_EQ(row(passer_rook_ending[3], 1, 6), (std::vector<int>{23, 25, 31, 39, 58, 87}));
    EXPECT_EQ(row(passer_rook_ending[1], 1, 6), (std::vector<int>{32, 36, 42, 52, 75, 112}));
    EXPECT_EQ(row(passer_rook_ending[0], 1, 6), (std::vector<int>{22, 25, 31, 40, 61, 94}));
    // Rank 2 of the a-file gives (3 × 22 + 25) / 4 = 91 / 4 = 22.
    EXPECT_EQ(passer_rook_ending_blockaded[0][2], (3 * 22 + 25) / 4);
}

TEST_F(EvalTables, QueenEndingAndCandidateTables) {
    // The same row appears on every file, and it matches scaled_queen_rank checked above.
    for (int f = 0; f < 8; ++f) {
        EXPECT_EQ(row(passer_queen_ending[f], 1, 6), (std::vector<int>{27, 30, 36, 44, 64, 95}));
    }
    // Ranks 1 to 5 carry scaled_candidate's entries 0 to 4 at the same index, shifted up one rank.
    // Ranks 0, 6 and 7 are 0.
    EXPECT_EQ(row(candidate_passer[0], 0, 7), (std::vector<int>{0, 5, 5, 6, 7, 9, 0, 0}));
    EXPECT_EQ(row(candidate_passer[10], 0, 7), (std::vector<int>{0, 7, 7, 10, 13, 19, 0, 0}));
}

TEST_F(EvalTables, RecomputeClearsTheDirtyFlag) {
    // Forcing the flag on first shows that recompute_eval_tables itself clears it.
    tables_dirty = true;
    recompute_eval_tables();
    EXPECT_FALSE(tables_dirty);
}

TEST_F(EvalTables, PawnSpanMasks) {
    const std::uint64_t one = 1;
    // e4: the squares ahead on the d, e and f files.
    std::uint64_t expected = 0;
    for (int r = 4; r < 8; ++r) {
        for (int f = 3; f <= 5; ++f) {
            expected |= one << (r * 8 + f);
        }
    }
    // The attack span is the passed span with the pawn's own file removed. A Black pawn on e5
    // spans ranks 4 down to 1 on three files, which is 12 squares, including e4 directly ahead.
    EXPECT_EQ(passed_span_mask[0][sq("e4")], expected);
    EXPECT_EQ(attack_span_mask[0][sq("e4")], expected & ~file_mask[4]);
    EXPECT_EQ(std::popcount(passed_span_mask[1][sq("e5")]), 12);
    EXPECT_EQ(passed_span_mask[1][sq("e5")] & (one << sq("e4")), one << sq("e4"));
    // From the a-file, the attack span lies entirely on the b-file.
    EXPECT_EQ(attack_span_mask[0][sq("a2")] & file_mask[1], attack_span_mask[0][sq("a2")]);
    // The defender squares are the two diagonals behind the pawn, from each side's own direction;
    // an edge pawn such as a4 has only one. The neighbour mask adds the two squares beside the
    // pawn, and the behind mask is the pawn's own file back to that side's first rank.
    EXPECT_EQ(defender_mask[0][sq("e4")], (one << sq("d3")) | (one << sq("f3")));
    EXPECT_EQ(defender_mask[1][sq("e5")], (one << sq("d6")) | (one << sq("f6")));
    EXPECT_EQ(defender_mask[0][sq("a4")], one << sq("b3"));
    EXPECT_EQ(neighbour_mask[0][sq("e4")],
              (one << sq("d3")) | (one << sq("f3")) | (one << sq("d4")) | (one << sq("f4")));
    EXPECT_EQ(behind_mask[0][sq("e4")], (one << sq("e1")) | (one << sq("e2")) | (one << sq("e3")));
    EXPECT_EQ(behind_mask[1][sq("e5")], (one << sq("e8")) | (one << sq("e7")) | (one << sq("e6")));
}

TEST_F(EvalTables, RuleOfTheSquareMasks) {
    const std::uint64_t one = 1;
    // A White pawn on a5 (rank index 4): ranks 5..8, files a..d.
    const std::uint64_t m = pawn_square_mask[0][sq("a5")];
    // Four ranks (5 to 8) times four files (a to d) gives 16 squares. e5 and a4 fall outside the
    // mask.
    EXPECT_EQ(std::popcount(m), 16);
    EXPECT_NE(m & (one << sq("d8")), 0U);
    EXPECT_NE(m & (one << sq("d5")), 0U);
    EXPECT_EQ(m & (one << sq("e5")), 0U);
    EXPECT_EQ(m & (one << sq("a4")), 0U);
    // A Black pawn on h4 (rank index 3 from White): ranks 1..4, files e..h.
    const std::uint64_t b = pawn_square_mask[1][sq("h4")];
    EXPECT_EQ(std::popcount(b), 16);
    EXPECT_NE(b & (one << sq("e1")), 0U);
    EXPECT_EQ(b & (one << sq("d4")), 0U);
}

TEST_F(EvalTables, ZonesAndWrongBishopMasks) {
    const std::uint64_t one = 1;
    // Each zone covers three files on its side's first two ranks: f to h for the king side, a to c
    // for the queen side.
    EXPECT_EQ(king_side_zone[0], (one << sq("f1")) | (one << sq("g1")) | (one << sq("h1")) |
                                     (one << sq("f2")) | (one << sq("g2")) | (one << sq("h2")));
    EXPECT_EQ(queen_side_zone[1], (one << sq("a7")) | (one << sq("b7")) | (one << sq("c7")) |
                                      (one << sq("a8")) | (one << sq("b8")) | (one << sq("c8")));
    // Every entry is the complement of a single edge file. Changing either index switches which
    // edge file, a or h, is left out.
    EXPECT_EQ(wrong_bishop_mask[0][0], ~file_mask[7]);
    EXPECT_EQ(wrong_bishop_mask[0][1], ~file_mask[0]);
    EXPECT_EQ(wrong_bishop_mask[1][0], ~file_mask[0]);
    EXPECT_EQ(wrong_bishop_mask[1][1], ~file_mask[7]);
}

TEST_F(EvalTables, OwnKingNearPasserRows) {
    // Rows 0 and 1 are all zero. Row 7's first four entries are five times row 2's.
    EXPECT_EQ(row(own_king_near_passer[0], 0, 7), std::vector<int>(8, 0));
    EXPECT_EQ(row(own_king_near_passer[1], 0, 7), std::vector<int>(8, 0));
    EXPECT_EQ(row(own_king_near_passer[2], 0, 3), (std::vector<int>{4, 4, 2, 0}));
    EXPECT_EQ(row(own_king_near_passer[7], 0, 3), (std::vector<int>{20, 20, 10, 0}));
}
