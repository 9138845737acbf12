// The evaluation commands: pval, nval and the static score printout.
#include "engine/eval/eval_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/board/board.h"
#include "engine/board/driver_links.h"
#include "engine/eval/eval_bench.h"
#include "engine/eval/evaluate.h"
#include "eval_fixture.h"

using namespace vlek;

namespace {

// Each test starts from the same settings. The tables are built once per process, the piece values
// and positional weight go back to their defaults, and any text left in the capture is thrown
// away, so every take_printed below sees only that test's output.
class EvalCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        evaltest::init_engine_tables();
        evaltest::reset_eval_settings();
        evaltest::take_printed();
    }
    void TearDown() override { evaltest::reset_eval_settings(); }
};

}  // namespace

TEST_F(EvalCommands, PvalStoresTheTruncatedFactor) {
    struct Case {
        const char* arg;
        int stored;
        const char* echo;
    };
    // The stored weight is 192 times the factor, truncated, and the echo converts it back as
    // stored × 256 / 192. For example, 0.3 gives 57.6, stored as 57, echoed as 57 × 256 / 192 =
    // 76. The leading space in " 2.0" is accepted.
    const Case cases[] = {
        {"0.3", 57, "pval = 76/256\n"},    {"1", 192, "pval = 256/256\n"},
        {" 2.0", 384, "pval = 512/256\n"}, {"0.25", 48, "pval = 64/256\n"},
        {"1.5", 288, "pval = 384/256\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cmd_pval(c.arg), 0);
        EXPECT_EQ(eval_state.positional_weight, c.stored) << c.arg;
        EXPECT_EQ(evaltest::take_printed(), c.echo);
    }
}

TEST_F(EvalCommands, PvalOutOfRangeKeepsTheSetting) {
    // Setting 0.5 first stores 192 × 0.5 = 96, the value every rejected argument below must leave
    // in place. Each rejection still returns 0 and prints the message.
    cmd_pval("0.5");
    evaltest::take_printed();
    for (const char* arg : {"0.2", "2.01", "", "abc", "-1"}) {
        EXPECT_EQ(cmd_pval(arg), 0);
        EXPECT_EQ(eval_state.positional_weight, 96) << arg;
        EXPECT_EQ(evaltest::take_printed(), "Value between 0.5 an 2.0 required\n");
    }
}

// The starting position is summed with the new values of 80, 340 and 350. nval 0 swaps in 100, 320
// and 330 and recomputes the per-side material, pawn_material and nonpawn_material sums. nval 1
// swaps back.
TEST_F(EvalCommands, NvalSwitchesThePieceValuesAndTheMaterialSums) {
    evaltest::load_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    EXPECT_EQ(board.material[0], 8 * 80 + 2 * 340 + 2 * 350 + 2 * 500 + 1001);
    EXPECT_EQ(cmd_nval("0"), 0);
    EXPECT_EQ(evaltest::take_printed(), "Using old piece values\n");
    EXPECT_EQ(piece_values[1], 100);
    EXPECT_EQ(piece_values[2], 320);
    EXPECT_EQ(piece_values[3], 330);
    EXPECT_EQ(board.material[0], 8 * 100 + 2 * 320 + 2 * 330 + 2 * 500 + 1001);
    EXPECT_EQ(board.pawn_material[1], 800);
    EXPECT_EQ(board.nonpawn_material[1], 2 * 320 + 2 * 330 + 2 * 500 + 1001);
    EXPECT_EQ(cmd_nval("1"), 0);
    EXPECT_EQ(evaltest::take_printed(), "Using new piece values\n");
    EXPECT_EQ(piece_values[1], 80);
    EXPECT_EQ(board.material[1], 8 * 80 + 2 * 340 + 2 * 350 + 2 * 500 + 1001);
}

TEST_F(EvalCommands, ScorePrintsTheStaticEvaluation) {
    // Black is to move against a lone White rook, so the score from Black's side is negative.
    // print_static_score prints evaluate's full-window result for the given side.
    const int side = evaltest::load_position("4k3/8/8/8/8/8/8/R3K3 b - -");
    const int score = evaluate(side, -30000, 30000);
    EXPECT_EQ(print_static_score(side), 0);
    EXPECT_EQ(evaltest::take_printed(), "score=" + std::to_string(score) + "\n");
    EXPECT_LT(score, 0);
}

TEST_F(EvalCommands, ScoreCommandUsesTheSideToMove) {
    // cmd_score reads the global side_to_move, so the test sets it from the loader and restores it
    // to White afterwards.
    side_to_move = evaltest::load_position("4k3/8/8/8/8/8/8/R3K3 b - -");
    const int score = evaluate(1, -30000, 30000);
    EXPECT_EQ(cmd_score(""), 0);
    EXPECT_EQ(evaltest::take_printed(), "score=" + std::to_string(score) + "\n");
    side_to_move = 0;
}

// Two bench runs must add exactly two evaluation calls, print nothing and leave the position key
// unchanged.
TEST_F(EvalCommands, BenchEvalLeavesThePositionAlone) {
    evaltest::load_position("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -");
    const auto key = board.position_key;
    const auto calls = eval_state.eval_call_count;
    bench_eval_side = 1;
    bench_eval();
    bench_eval();
    EXPECT_EQ(eval_state.eval_call_count, calls + 2);
    EXPECT_EQ(board.position_key, key);
    EXPECT_EQ(evaltest::take_printed(), "");
}
