// Endgame knowledge: the bare-king scorers through the evaluation.
#include "engine/eval/endgame.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/board/board.h"
#include "engine/eval/eval_tables.h"
#include "engine/eval/evaluate.h"
#include "eval_fixture.h"

using namespace vlek;

namespace {

constexpr int sq(const char* name) {
    return (name[1] - '1') * 8 + (name[0] - 'a');
}

constexpr int kFull = 30000;

class Endgame : public ::testing::Test {
  protected:
    void SetUp() override {
        evaltest::init_engine_tables();
        evaltest::reset_eval_settings();
    }

    static int eval_fen(const std::string& fen) {
        const int side = evaltest::load_position(fen);
        return evaluate(side, -kFull, kFull);
    }
};

}  // namespace

TEST_F(Endgame, MinorPiecesAloneCannotMate) {
    EXPECT_EQ(eval_fen("4k3/8/8/8/8/8/8/1NN1K3 w - -"), 0);
    EXPECT_EQ(eval_fen("4k3/8/8/8/8/8/8/2B1K3 w - -"), 0);
    EXPECT_EQ(eval_fen("4k3/8/8/8/8/8/8/1N2K3 b - -"), 0);
    // Two bishops on one colour.
    EXPECT_EQ(eval_fen("4k3/8/8/8/8/8/3B4/2B1K3 w - -"), 0);
    EXPECT_EQ(eval_state.full_eval_flag, 1);
}

TEST_F(Endgame, RookDrivesTheKingToTheEdge) {
    // (50 - distance between the kings) x 10 - centre value + 500.
    const int expected = (50 - 4) * 10 - centre_table[sq("e5")] + 500;
    EXPECT_EQ(eval_fen("8/8/8/4k3/8/8/8/R3K3 w - -"), expected);
    EXPECT_EQ(eval_fen("8/8/8/4k3/8/8/8/R3K3 b - -"), -expected);
    // Black's queen against the White king in the corner.
    const int queen = (50 - 2) * 10 - centre_table[sq("a1")] + 1001;
    EXPECT_EQ(eval_fen("8/8/8/8/8/2k5/8/K2q4 b - -"), queen);
    // Two bishops of different colours do mate.
    EXPECT_GT(eval_fen("4k3/8/8/8/8/8/8/2B1KB2 w - -"), 0);
}

TEST_F(Endgame, BishopAndKnightMateTable) {
    // Dark-squared bishop: the weak king in a1 is better for White than in h1.
    const int right_corner = eval_fen("8/8/8/8/8/1K6/8/k1B1N3 w - -");
    const int wrong_corner = eval_fen("8/8/8/8/8/6K1/8/2B1N2k w - -");
    EXPECT_GT(right_corner, wrong_corner);
    // The formula on one position.
    evaltest::load_position("8/8/8/8/8/1K6/8/k1B1N3 w - -");
    const int expected = kbnk_corner[0][sq("a1")] - 2 * 4 - 8 * (1 + 2) - 2 +
                         pst[0][piece_king][sq("b3")] + 340 + 350 - 300;
    EXPECT_EQ(eval_kbnk(0, sq("b3"), sq("a1")), expected);
    EXPECT_EQ(right_corner, expected);
    // Closer kings score more.
    EXPECT_GT(right_corner, eval_fen("8/8/8/8/3K4/8/8/k1B1N3 w - -"));
}

TEST_F(Endgame, RookPawnWithTheDefenderInFront) {
    EXPECT_EQ(eval_fen("k7/8/8/8/P1K5/8/8/8 w - -"), 5 * 4);
    EXPECT_EQ(eval_fen("k7/8/8/8/P1K5/8/8/8 b - -"), -5 * 4);
}

TEST_F(Endgame, KpkWinsAndTheirMirror) {
    EXPECT_EQ(eval_fen("3k4/8/3K4/3P4/8/8/8/8 w - -"), 650 + 32 * 4);
    EXPECT_EQ(eval_fen("8/8/8/8/3p4/3k4/8/3K4 b - -"), 650 + 32 * 4);
    EXPECT_EQ(eval_fen("8/8/8/8/3p4/3k4/8/3K4 w - -"), -(650 + 32 * 4));
    // Held opposition: a draw, 5 x the defender's distance to the pawn.
    EXPECT_EQ(eval_fen("4k3/8/4K3/8/4P3/8/8/8 w - -"), 650 + 32 * 3);
    EXPECT_EQ(eval_fen("8/4k3/8/4K3/4P3/8/8/8 w - -"), 5 * 3);
}

TEST_F(Endgame, PawnRaceEstimates) {
    // e2 with White to move: 150 + 10, key square e4, kings at taxi
    // distances 4 (e8) and 3 (e1): + 8.
    evaltest::load_position("4k3/8/8/8/8/8/4P3/4K3 w - -");
    EXPECT_EQ(eval_pawn_vs_bare_king(0, 0, sq("e1"), sq("e8"), sq("e2")), 168);
    // A rook pawn far from promotion stays below 100 and counts 0.
    EXPECT_EQ(eval_pawn_vs_bare_king(0, 0, sq("e1"), sq("e8"), sq("a2")), 0);
    // A pawn the king cannot catch: 500 + 50 x rank, then the kings' taxi
    // distances to a8 (7 and 14).
    EXPECT_EQ(eval_pawn_vs_bare_king(0, 0, sq("h1"), sq("h8"), sq("a6")), 500 + 250 + 8 * (7 - 14));
    // Two pawns: the sum of both estimates.
    EXPECT_EQ(eval_fen("4k3/8/8/8/8/8/P3P3/4K3 w - -"), 168);
    EXPECT_EQ(eval_fen("4k3/8/8/8/8/8/P3P3/4K3 b - -"),
              -(eval_pawn_vs_bare_king(1, 0, sq("e1"), sq("e8"), sq("a2")) +
                eval_pawn_vs_bare_king(1, 0, sq("e1"), sq("e8"), sq("e2"))));
}

TEST_F(Endgame, BlackPawnRaceMirrorsWhite) {
    for (int stm = 0; stm < 2; ++stm) {
        for (int pawn = 8; pawn < 56; ++pawn) {
            for (int wk = 0; wk < 64; wk += 5) {
                for (int sk = 1; sk < 64; sk += 7) {
                    EXPECT_EQ(eval_pawn_vs_bare_king(stm, 0, sk, wk, pawn),
                              eval_pawn_vs_bare_king(stm ^ 1, 1, sk ^ 56, wk ^ 56, pawn ^ 56));
                }
            }
        }
    }
}
