// The match runner's own board and adjudication: special moves, the
// repetition key (en passant only when a capture is possible), the 50-move
// counter, insufficient material, mate and stalemate.
#include "game_board.h"

#include <gtest/gtest.h>

#include <sstream>

#include "adjudication.h"
#include "case_names.h"

namespace {

using match::adjudicate;
using match::Colour;
using match::GameBoard;
using match::PositionFacts;
using match::Result;

// Splits on whitespace; empty text gives no words, so played("") returns the start position.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Plays `moves` from the start position, recording every position with no
// en-passant capture possible.
GameBoard played(const std::string& moves) {
    // record_position gets an empty list each time, so an en-passant square never enters the keys
    // in tests that use played.
    GameBoard board;
    for (const auto& m : words(moves)) {
        EXPECT_TRUE(board.apply(m)) << m;
        board.record_position({});
    }
    return board;
}

struct PlacementCase {
    const char* name;
    const char* moves;
    const char* placement;
};

class BoardMoves : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(BoardMoves, PlacementAfterMoves) {
    // Only the placement is compared; castling rights and the clock are checked in other tests.
    EXPECT_EQ(played(GetParam().moves).placement(), GetParam().placement);
}

INSTANTIATE_TEST_SUITE_P(
    SpecialMoves, BoardMoves,
    ::testing::Values(PlacementCase{"NoMoves", "", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR"},
                      // White castles king side, Black queen side.
                      PlacementCase{"Castlings",
                                    "e2e4 d7d5 g1f3 c8g4 f1e2 b8c6 e1g1 d8d7 d2d3 e8c8",
                                    "2kr1bnr/pppqpppp/2n5/3p4/4P1b1/3P1N2/PPP1BPPP/RNBQ1RK1"},
                      // En-passant capture removes the pawn beside the capturing one.
                      PlacementCase{"EnPassant", "e2e4 a7a6 e4e5 d7d5 e5d6",
                                    "rnbqkbnr/1pp1pppp/p2P4/8/8/8/PPPP1PPP/RNBQKBNR"},
                      PlacementCase{"UnderPromotionWithCapture",
                                    "h2h4 g7g5 h4g5 h7h6 g5h6 f8g7 h6g7 a7a6 g7h8n",
                                    "rnbqk1nN/1ppppp2/p7/8/8/8/PPPPPPP1/RNBQKBNR"}),
    korvane::testing::NamedCase());

TEST(GameBoard, RefusesMovesOfTheWrongSideOrOntoOwnPieces) {
    GameBoard board;
    // Each refusal returns before the board changes. e7e5 is Black's pawn, a1a2 lands on White's
    // own pawn, e3e4 starts on an empty square, x is no promotion letter, and d3 is empty with no
    // en-passant square set. So e2e4 still succeeds at the end.
    EXPECT_FALSE(board.apply("e7e5"));
    EXPECT_FALSE(board.apply("a1a2"));
    EXPECT_FALSE(board.apply("e3e4"));
    EXPECT_FALSE(board.apply("e2e4x"));
    EXPECT_FALSE(board.apply("e2d3"));  // diagonal pawn step onto an empty square, no en passant
    EXPECT_TRUE(board.apply("e2e4"));
}

TEST(GameBoard, KnightDanceRepeatsTheStartPositionThreeTimes) {
    // The constructor records the start position, and each group of four knight moves returns to
    // it, so its key appears three times. No pawn moved, so the clock is 8.
    const GameBoard board = played("g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8");
    EXPECT_EQ(board.repetitions(), 3);
    EXPECT_EQ(board.halfmove_clock(), 8);
    // One legal move and no check skip mate and stalemate, and full material skips that rule, so
    // repetition is the rule that fires.
    const PositionFacts facts{{"e2e4"}, false};
    const auto outcome = adjudicate(board, facts);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->result, Result::draw);
    EXPECT_EQ(outcome->reason, "threefold repetition");
}

TEST(GameBoard, LostCastlingRightMakesADifferentPosition) {
    // The king walks out and back: same placement, but without castling rights.
    const GameBoard board = played("e2e4 e7e5 e1e2 e8e7 e2e1 e7e8 e1e2 e8e7 e2e1 e7e8");
    EXPECT_EQ(board.repetitions(), 2);
}

TEST(GameBoard, EnPassantSquareCountsOnlyWhenTheCaptureIsLegal) {
    // After 1.e4 ... 3.e5 d5 the e5 pawn can take en passant; after the
    // knights dance the same placement returns without that right.
    auto run = [](bool capture_listed) {
        // d7d5 resets the clock and clears the history, so the position after it is the first key.
        // Each four-move knight round returns to that placement with ep_square_ reset to -1: two
        // more keys. If the capture was listed, the first key has " ep43" and does not match,
        // giving 2 instead of 3.
        GameBoard board;
        for (const auto& m : words("e2e4 g8f6 e4e5 f6g8 g1f3 d7d5")) {
            ASSERT_TRUE(board.apply(m));
            board.record_position(m == "d7d5" && capture_listed ? std::vector<std::string>{"e5d6"}
                                                                : std::vector<std::string>{});
        }
        for (const auto& m : words("f3g1 g8f6 g1f3 f6g8 f3g1 g8f6 g1f3 f6g8")) {
            ASSERT_TRUE(board.apply(m));
            board.record_position({});
        }
        EXPECT_EQ(board.repetitions(), capture_listed ? 2 : 3);
    };
    run(true);
    run(false);
}

TEST(GameBoard, PawnMovesAndCapturesResetTheFiftyMoveCounter) {
    // Three knight moves give 3; the pawn move e7e5 and the pawn capture d5e4 each bring the clock
    // back to 0.
    EXPECT_EQ(played("g1f3 g8f6 f3g1").halfmove_clock(), 3);
    EXPECT_EQ(played("g1f3 g8f6 f3g1 e7e5").halfmove_clock(), 0);
    EXPECT_EQ(played("e2e4 d7d5 g1f3 d5e4").halfmove_clock(), 0);
}

TEST(GameBoard, FiftyMoveRuleAfterAHundredQuietHalfMoves) {
    GameBoard board;
    // Eight quiet knight moves; 100 applies are twelve full rounds plus four moves, reaching
    // exactly the threshold adjudicate uses.
    const auto dance = words("g1f3 g8f6 f3g1 f6g8 b1c3 b8c6 c3b1 c6b8");
    // Repetitions are checked before the 50-move rule, so look at the counter only.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(board.apply(dance[i % dance.size()]));
    EXPECT_EQ(board.halfmove_clock(), 100);
}

struct MaterialCase {
    const char* name;
    const char* placement;
    bool insufficient;
};

class Material : public ::testing::TestWithParam<MaterialCase> {};

TEST_P(Material, Insufficient) {
    bool ok = false;
    // A board built from a placement has White to move, no castling rights and a clock of 0.
    const GameBoard board(GetParam().placement, Colour::white, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(board.insufficient_material(), GetParam().insufficient) << GetParam().placement;
    // With one legal move and no check, and only one recorded position at clock 0, an outcome
    // appears exactly when material is insufficient.
    const auto outcome = adjudicate(board, PositionFacts{{"a1a2"}, false});
    EXPECT_EQ(outcome.has_value(), GetParam().insufficient);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Material,
    ::testing::Values(MaterialCase{"BareKings", "4k3/8/8/8/8/8/8/4K3", true},
                      MaterialCase{"OneKnight", "4k3/8/8/8/8/8/8/2N1K3", true},
                      MaterialCase{"OneBishop", "4k3/8/8/8/8/8/8/2b1K3", true},
                      MaterialCase{"BishopsOnOneColour", "2b1k3/8/8/8/8/8/8/3BK3", true},
                      MaterialCase{"BishopsOnBothColours", "1b2k3/8/8/8/8/8/8/3BK3", false},
                      // Two knights can mate with help.
                      MaterialCase{"TwoKnights", "4k3/8/8/8/8/8/8/1NN1K3", false},
                      MaterialCase{"BishopAgainstKnight", "4k1n1/8/8/8/8/8/8/2B1K3", false},
                      MaterialCase{"Pawn", "4k3/8/8/8/8/8/P7/4K3", false},
                      MaterialCase{"Rook", "4k3/8/8/8/8/8/8/R3K3", false}),
    korvane::testing::NamedCase());

TEST(Adjudication, MateAndStalemateComeFromTheReferee) {
    // adjudicate relies only on the facts: the start board with no moves and check means White, to
    // move, is mated.
    const GameBoard start;
    const auto mate = adjudicate(start, PositionFacts{{}, true});
    ASSERT_TRUE(mate);
    EXPECT_EQ(mate->result, Result::black_wins);
    EXPECT_EQ(mate->reason, "checkmate");

    const GameBoard after_e4 = played("e2e4");
    const auto black_mated = adjudicate(after_e4, PositionFacts{{}, true});
    ASSERT_TRUE(black_mated);
    EXPECT_EQ(black_mated->result, Result::white_wins);

    const auto stalemate = adjudicate(after_e4, PositionFacts{{}, false});
    ASSERT_TRUE(stalemate);
    EXPECT_EQ(stalemate->result, Result::draw);
    EXPECT_EQ(stalemate->reason, "stalemate");

    // A legal move and no draw rule mean the game goes on: std::nullopt.
    EXPECT_FALSE(adjudicate(after_e4, PositionFacts{{"e7e5"}, false}));
}

TEST(GameBoard, MalformedPlacementIsRefused) {
    for (const char* bad :
         {"", "8/8/8", "9/8/8/8/8/8/8/8", "4k3/8/8/8/8/8/8/4K3/8", "4x3/8/8/8/8/8/8/8"}) {
        bool ok = true;
        const GameBoard board(bad, Colour::white, ok);
        EXPECT_FALSE(ok) << bad;
    }
}

}  // namespace
