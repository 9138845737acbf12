// The evaluation driver: bare-king dispatch, drawish scaling, the lazy
// exit, the root preparation and colour symmetry.
#include "engine/eval/evaluate.h"

#include <gtest/gtest.h>
#include "shared_data.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/board/board.h"
#include "engine/board/fen.h"
#include "engine/board/make_move.h"
#include "engine/board/movegen.h"
#include "engine/eval/eval_tables.h"
#include "eval_fixture.h"

using namespace vlek;

namespace {

// Tests go through load, which prepares the root the way a search does, so the lazy margins and
// cached evaluation state match a real root.
class Evaluate : public ::testing::Test {
  protected:
    void SetUp() override {
        evaltest::init_engine_tables();
        evaltest::reset_eval_settings();
    }

    // Loads a position and prepares the root as a search would.
    int load(const std::string& fen) {
        const int side = evaltest::load_position(fen);
        prepare_root_eval(side);
        return side;
    }

    // Material balance plus positional score for White, unscaled by the
    // drawish-material rules.
    static int raw_white_score(int side) {
        return board.material[0] - board.material[1] + eval_pieces_and_pawns(side);
    }
};

// This window is wide enough that the full evaluation runs, as the lazy-exit test confirms.
constexpr int kFull = 30000;

}  // namespace

TEST_F(Evaluate, PhaseFromNonPawnMaterial) {
    // The cases fit the integer (6600 − w − b) / 512, clamped to the range 0 to 10. For example,
    // 3000 + 3087 leaves 513, giving phase 1; 1481 leaves 5119, giving 9; 1480 leaves 5120, giving
    // 10. A sum above 6600 gives 0, and 0 material would give 12, which clamps to 10.
    EXPECT_EQ(compute_eval_phase(3300, 3300), 0);
    EXPECT_EQ(compute_eval_phase(4000, 3000), 0);
    EXPECT_EQ(compute_eval_phase(3300, 3299), 0);  // (6600 - 6599) / 512
    EXPECT_EQ(compute_eval_phase(3000, 3087), 1);
    EXPECT_EQ(compute_eval_phase(1481, 0), 9);
    EXPECT_EQ(compute_eval_phase(1480, 0), 10);
    EXPECT_EQ(compute_eval_phase(0, 0), 10);
}

TEST_F(Evaluate, KingAgainstKingIsZero) {
    for (int side = 0; side < 2; ++side) {
        load(side == 0 ? "4k3/8/8/8/8/8/8/4K3 w - -" : "4k3/8/8/8/8/8/8/4K3 b - -");
        // Bare kings score 0 from either side, yet the full-evaluation flag is still set.
        EXPECT_EQ(evaluate(side, -kFull, kFull), 0);
        EXPECT_EQ(eval_state.full_eval_flag, 1);
    }
}

TEST_F(Evaluate, RookAgainstBishopWithoutPawnsIsDividedByFour) {
    const int side = load("4k3/8/3b4/8/8/8/8/R3K3 w - -");
    const int raw = raw_white_score(side);
    // raw is from White's view. From Black's side the expected value is the negated White-view
    // score, divided by 4 before the sign flips, so integer division rounds toward zero on both
    // sides.
    EXPECT_EQ(evaluate(side, -kFull, kFull), raw / 4);
    EXPECT_EQ(evaluate(1, -kFull, kFull),
              -(board.material[0] - board.material[1] + eval_pieces_and_pawns(1)) / 4);
}

TEST_F(Evaluate, QueenAgainstRookIsNotDivided) {
    const int side = load("4k3/8/3r4/8/8/8/8/Q3K3 w - -");
    // Queen against rook without pawns keeps the unscaled score.
    EXPECT_EQ(evaluate(side, -kFull, kFull), raw_white_score(side));
}

TEST_F(Evaluate, WrongBishopWithRookPawnsIsADraw) {
    // Light-squared bishop, h-pawns, the Black king in the corner h8 or on g8.
    for (const char* fen : {"7k/8/8/7P/7P/3B4/8/4K3 w - -", "7k/8/8/7P/7P/3B4/8/4K3 b - -",
                            "6k1/8/8/7P/8/3B4/8/4K3 w - -", "6k1/8/8/7P/8/3B4/8/4K3 b - -"}) {
        // The d3 bishop stands on a light square and cannot cover the dark h8 promotion square.
        const int side = load(fen);
        EXPECT_EQ(evaluate(side, -kFull, kFull), 0) << fen;
    }
    // The right bishop, or the king far from the corner, is no draw.
    for (const char* fen : {"7k/8/8/7P/7P/4B3/8/4K3 w - -", "8/8/8/7P/7P/3B4/8/k3K3 w - -"}) {
        // The e3 bishop is dark-squared, and in the second position the Black king sits on a1.
        // Both evaluations must give White more than 300.
        const int side = load(fen);
        EXPECT_GT(evaluate(side, -kFull, kFull), 300) << fen;
    }
}

TEST_F(Evaluate, WrongBishopForBlack) {
    // Black's dark-squared bishop cannot control h1; the White king sits there.
    const int side = load("4k3/8/8/2b5/7p/8/8/7K w - -");
    EXPECT_EQ(evaluate(side, -kFull, kFull), 0);
}

TEST_F(Evaluate, KnightAndPawnsAreNotScaled) {
    const int side = load("4k3/8/8/8/8/4P3/3N4/4K3 w - -");
    // A knight with pawns is outside every drawish rule, so the raw score stands.
    EXPECT_EQ(evaluate(side, -kFull, kFull), raw_white_score(side));
}

TEST_F(Evaluate, LoneMinorPieceAgainstPawns) {
    // White: knight (340) against two Black pawns (160): White is stronger
    // without pawns and without a rook's worth: (s - 500) / 16.
    int side = load("4k3/6p1/5p2/8/8/8/3N4/4K3 w - -");
    int raw = raw_white_score(side);
    // The assertions fix raw's sign, and with it which formula the evaluation chooses. For
    // example, a raw score of 600 would give (600 − 500) / 16 = 6.
    ASSERT_GE(raw, 1);
    EXPECT_EQ(evaluate(side, -kFull, kFull), (raw - 500) / 16);
    // Black's lone bishop against one White pawn: (s + 500) / 16.
    side = load("4k3/3b4/8/8/8/8/4P3/4K3 b - -");
    raw = raw_white_score(side);
    ASSERT_LE(raw, 0);
    // raw is from White's view while Black is to move, so the expected result is negated.
    EXPECT_EQ(evaluate(side, -kFull, kFull), -((raw + 500) / 16));
    // Minor against minor without pawns: the stronger side has less than a
    // rook and the weaker no pawns, so 0.
    side = load("4k3/8/3n4/8/8/8/3B4/4K3 w - -");
    EXPECT_EQ(evaluate(side, -kFull, kFull), 0);
}

TEST_F(Evaluate, OppositeBishopsScaleThePositionalScore) {
    // Bishops only: one half.
    load("4k3/pp2b3/8/8/8/8/PP2B3/4K3 w - -");
    // scale_positional_score reads the bishop squares that the preceding load stored in
    // eval_state. e7 and e2 stand on squares of different colours.
    ASSERT_NE(board_tables.square_colour[eval_state.bishop_square[0]],
              board_tables.square_colour[eval_state.bishop_square[1]]);
    EXPECT_EQ(scale_positional_score(1000), 500);
    // Bishops and rooks, equal: three quarters.
    load("r3k3/pp2b3/8/8/8/8/PP2B3/R3K3 w - -");
    EXPECT_EQ(scale_positional_score(1000), 750);
    // More than a queen's worth of pieces: none.
    load("r2qk3/pp2b3/8/8/8/8/PP2B3/R2QK3 w - -");
    EXPECT_EQ(scale_positional_score(1000), 1000);
    // Bishops of one colour: none.
    load("4k3/pp3b2/8/8/8/8/PP2B3/4K3 w - -");
    EXPECT_EQ(scale_positional_score(1000), 1000);
    // Equal rooks without the bishops: three quarters.
    load("r3k3/pp6/8/8/8/8/PP6/R3K3 w - -");
    // Negative scores scale by the same factor, so −1000 becomes −750.
    EXPECT_EQ(scale_positional_score(-1000), -750);
}

TEST_F(Evaluate, LazyExitReturnsABoundAndLeavesTheFlagClear) {
    // White is a queen up; Black's window is far above what it can reach.
    const int side = load("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -");
    ASSERT_EQ(side, 1);
    // d is Black's material minus White's, a queen down for Black. A window of −100 to 100 cannot
    // be reached, so evaluate returns d plus Black's margin as a bound, without a full evaluation.
    const int d = board.material[1] - board.material[0];
    const int bound = d + eval_state.lazy_margin[1];
    EXPECT_EQ(evaluate(1, -100, 100), bound);
    EXPECT_EQ(eval_state.full_eval_flag, 0);
    // From White's side the window is far below: fail high.
    EXPECT_EQ(evaluate(0, -100, 100), -d - eval_state.lazy_margin[1]);
    EXPECT_EQ(eval_state.full_eval_flag, 0);
    // A full window evaluates fully.
    evaluate(0, -kFull, kFull);
    EXPECT_EQ(eval_state.full_eval_flag, 1);
}

TEST_F(Evaluate, PrepareRootSetsTheMarginsAroundTheRootScore) {
    // Marking the tables dirty first shows that prepare_root_eval recomputes them. With the root
    // score s, the margins become s + 60 for White and 60 − s for Black; for example, s = 25 gives
    // 85 and 35.
    tables_dirty = true;
    evaltest::load_position("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -");
    const int s = prepare_root_eval(0);
    EXPECT_FALSE(tables_dirty);
    EXPECT_EQ(eval_state.lazy_margin[0], s + 60);
    EXPECT_EQ(eval_state.lazy_margin[1], 60 - s);
    EXPECT_EQ(s, eval_pieces_and_pawns(0));
}

TEST_F(Evaluate, MarginsOnlyGrow) {
    load("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    // With the margins forced far down, one full evaluation must raise White's margin to p
    // whenever p exceeds −1000, and never lower it.
    eval_state.lazy_margin[0] = -1000;
    eval_state.lazy_margin[1] = -1000;
    const int p = eval_pieces_and_pawns(0);
    evaluate(0, -kFull, kFull);
    EXPECT_EQ(eval_state.lazy_margin[0], p > -1000 ? p : -1000);
}

TEST_F(Evaluate, PositionalWeight) {
    load("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -");
    eval_state.positional_weight = 256;
    const int full = eval_pieces_and_pawns(0);
    eval_state.positional_weight = 192;
    // Weight 256 is the full score, and 192 gives three quarters of it. The expected value
    // multiplies before dividing, with integer truncation.
    EXPECT_EQ(eval_pieces_and_pawns(0), full * 192 / 256);
}

TEST_F(Evaluate, CountsCalls) {
    load("4k3/8/8/8/8/8/4P3/4K3 w - -");
    const auto calls = eval_state.eval_call_count;
    const auto full = eval_state.full_eval_count;
    // A full-window evaluation increments both the call counter and the full-evaluation counter by
    // exactly one.
    evaluate(0, -kFull, kFull);
    EXPECT_EQ(eval_state.eval_call_count, calls + 1);
    EXPECT_EQ(eval_state.full_eval_count, full + 1);
}

namespace {

std::vector<std::string> symmetry_positions() {
    std::vector<std::string> fens = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
        "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq -",
        "2kr3r/ppp2ppp/2n1bn2/3pp3/8/2NPBN2/PPP2PPP/2KR3R b - -",
        "8/5pk1/6p1/3P4/2p5/8/5PPP/6K1 w - -",
        "8/8/3k4/8/2PP4/8/6K1/8 b - -",
        "8/2p5/3k4/8/2P5/1P6/6K1/8 w - -",
        "6k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - -",
        "3q2k1/5ppp/8/3P4/8/8/5PPP/3Q2K1 b - -",
        "6k1/5p1p/6p1/8/8/1B6/5PPP/6K1 w - -",
        "r5k1/1P4pp/8/8/8/8/6PP/R5K1 w - -",
        "4k3/8/8/8/8/8/4P3/4K3 w - -",
        "8/8/8/4k3/8/8/1P6/4K3 b - -",
        "4k3/8/8/8/8/8/3NB3/4K3 w - -",
        "4k3/8/8/8/8/8/8/4KR2 b - -",
        "6k1/6pp/8/8/2b5/8/5PPP/3B2K1 w - -",
        "r1bq1rk1/pp3ppp/2n1p3/3pP3/3P4/2PB1N2/P4PPP/R2QK2R w KQ -",
        "2r3k1/5ppp/8/1P6/P7/8/5PPP/2R3K1 b - -",
    };
    // If the shared file cannot be opened, getline fails at once and only the fixed list is
    // returned. For each EPD line, the text before the first ';' is taken as the FEN.
    std::ifstream suite(std::string(KORVANE_SHARED_DATA) + "/perft/perftsuite.epd");
    std::string line;
    while (std::getline(suite, line)) {
        const auto semi = line.find(';');
        if (semi != std::string::npos) {
            fens.push_back(line.substr(0, semi));
        }
    }
    return fens;
}

}  // namespace

TEST_F(Evaluate, ColourMirrorGivesTheSameScoreForTheSideToMove) {
    SKIP_WITHOUT_SHARED_DATA();
    int checked = 0;
    for (const std::string& fen : symmetry_positions()) {
        const int side = load(fen);
        // Positions where either side's first piece-list slot is negative are skipped.
        if (board.piece_list[0][0] < 0 || board.piece_list[1][0] < 0) {
            continue;
        }
        // The bishop-and-knight mate reads the king table unmirrored, and a
        // balance of exactly 0 names Black the stronger side: both are
        // one-sided by design.
        const int N = piece_values[piece_knight];
        const int B = piece_values[piece_bishop];
        // A position counts as knight and bishop against a bare king when one side has a piece
        // count of 0 and the other has exactly N + B in non-pawn material and no pawns.
        const bool kbnk = (board.piece_count[0] == 0 && board.nonpawn_material[1] == N + B &&
                           board.pawn_material[1] == 0) ||
                          (board.piece_count[1] == 0 && board.nonpawn_material[0] == N + B &&
                           board.pawn_material[0] == 0);
        if (kbnk) {
            continue;
        }
        const int score = evaluate(side, -kFull, kFull);
        const std::string mirrored = evaltest::mirror_fen(fen);
        const int mirrored_side = load(mirrored);
        EXPECT_EQ(mirrored_side, side ^ 1);
        // The mirrored position, evaluated for its own side to move, must return the identical
        // score.
        EXPECT_EQ(evaluate(mirrored_side, -kFull, kFull), score) << fen << " / " << mirrored;
        ++checked;
    }
    // More than 100 checks proves that the suite file was actually read, not just the fixed list.
    EXPECT_GT(checked, 100);
}

namespace {

// Every position one legal move away from the positions above.
std::vector<std::string> child_positions() {
    std::vector<std::string> children;
    for (const std::string& fen : symmetry_positions()) {
        const int side = evaltest::load_position(fen);
        // The legal moves are written into the shared move stack, then copied into a local vector.
        // The loop that makes and unmakes moves therefore iterates a fixed list.
        move_entry* list = move_gen.move_stack;
        const int n = generate_legal_moves(side, 0, list);
        std::vector<move_word> moves;
        for (int i = 0; i < n; ++i) {
            moves.push_back(list[i].move);
        }
        for (move_word m : moves) {
            do_move(side, m);
            char buffer[fen_buffer_size];
            // After do_move the other side is to move, hence side ^ 1.
            board_to_fen(side ^ 1, buffer, false);
            children.emplace_back(buffer);
            undo_move(side, m);
        }
    }
    return children;
}

}  // namespace

TEST_F(Evaluate, ColourMirrorOfChildPositions) {
    SKIP_WITHOUT_SHARED_DATA();
    const std::vector<std::string> children = child_positions();
    // At least 1500 children are required, so the test fails if the suite did not produce enough
    // positions.
    ASSERT_GT(children.size(), 1500U);
    int checked = 0;
    for (const std::string& fen : children) {
        const int side = load(fen);
        const int N = piece_values[piece_knight];
        const int B = piece_values[piece_bishop];
        const bool kbnk = (board.piece_count[0] == 0 && board.nonpawn_material[1] == N + B &&
                           board.pawn_material[1] == 0) ||
                          (board.piece_count[1] == 0 && board.nonpawn_material[0] == N + B &&
                           board.pawn_material[0] == 0);
        if (kbnk) {
            continue;
        }
        const int score = evaluate(side, -kFull, kFull);
        const int mirrored_side = load(evaltest::mirror_fen(fen));
        // ASSERT_EQ stops at the first mismatching child instead of reporting every one.
        ASSERT_EQ(evaluate(mirrored_side, -kFull, kFull), score) << fen;
        ++checked;
    }
    EXPECT_GT(checked, 1500);
}

TEST_F(Evaluate, EvaluationLeavesTheBoardAsItWas) {
    SKIP_WITHOUT_SHARED_DATA();
    for (const std::string& fen : symmetry_positions()) {
        const int side = load(fen);
        // A full copy of the board to compare against after all the evaluations.
        const Board before = board;
        move_entry* list = move_gen.move_stack;
        const int n = generate_legal_moves(side, 0, list);
        std::vector<move_word> moves(n);
        for (int i = 0; i < n; ++i) {
            moves[i] = list[i].move;
        }
        const int score = evaluate(side, -kFull, kFull);
        // Each child is evaluated for both sides, once with a full window and once with a narrow
        // one that can take the lazy exit. Any evaluation that changed board or cached state would
        // show up in the repeated score or in the comparisons below.
        for (move_word m : moves) {
            do_move(side, m);
            evaluate(side ^ 1, -kFull, kFull);
            evaluate(side, -100, 100);
            undo_move(side, m);
        }
        EXPECT_EQ(evaluate(side, -kFull, kFull), score) << fen;
        EXPECT_EQ(std::memcmp(board.board_piece, before.board_piece, sizeof before.board_piece), 0);
        EXPECT_EQ(board.position_key, before.position_key);
        EXPECT_EQ(board.material[0], before.material[0]);
        EXPECT_EQ(board.material[1], before.material[1]);
    }
}
