// The game record: new games, recorded moves, the UCI "same move" check,
// reset, and the resignation test over the recorded scores.
#include "engine/tools/game_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <vector>

#include "engine/board/board.h"
#include "engine/board/fen.h"
#include "engine/board/make_move.h"
#include "engine/board/movegen.h"
#include "engine/board/notation.h"
#include "engine/protocol/clock.h"
#include "engine/protocol/driver.h"
#include "engine/protocol/driver_state.h"
#include "engine/protocol/output.h"
#include "engine/search/zobrist.h"

namespace vlek {
namespace {

class GameRecordTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        init_output_channels();
        init_distance_tables();
        init_move_tables();
        init_zobrist();
        clocks_init();
    }
    void SetUp() override {
        init_output_channels();
        for (int& channel : output_state.channels) channel = 0;
        driver = DriverState{};
        new_game(1);
    }
    // Parses a move for the side to move, records it and flips the side.
    void play(const char* text, int score = no_score, int flags = 0) {
        const move_word move = parse_move(text, side_to_move, nullptr, nullptr);
        ASSERT_NE(move, 0u) << text;
        play_and_record_move(side_to_move, move, score, flags);
        side_to_move ^= 1;
    }
};

TEST_F(GameRecordTest, NewGameStartsFromTheInitialPosition) {
    EXPECT_EQ(side_to_move, 0);
    EXPECT_EQ(driver.engine_side, 1);
    EXPECT_EQ(driver.engine_color, 1);
    EXPECT_EQ(board.game_ply, 0);
    EXPECT_EQ(game_record.record_ply, 0);
    EXPECT_EQ(game_record.start_position_game, 1);
    EXPECT_EQ(driver.result_text, "*");
    EXPECT_TRUE(std::regex_match(game_record.game_date, std::regex(R"(\d{4}\.\d{2}\.\d{2})")));
    EXPECT_DOUBLE_EQ(driver.ply_time[1], -1.0);
    EXPECT_EQ(game_record.last_score[0], no_score);
}

TEST_F(GameRecordTest, RecordedMovesKeepTextScoreAndFlags) {
    play("e4", 35, 1024);
    play("e5");  // an input move: no score
    play("Nf3", -20, 2048);
    ASSERT_EQ(game_record.record_ply, 3);
    const undo_record& first = board.undo_stack[1];
    EXPECT_STREQ(first.san, "e4");
    EXPECT_EQ(first.score, 35);
    EXPECT_EQ(first.game_move, 1);
    // Bits 14-16 hold the annotation + 3: 3 for a move without one.
    constexpr int no_annotation = 3 << 14;
    EXPECT_EQ(game_record.record_flags[1], 1024 | 4096 | no_annotation);
    EXPECT_EQ(board.undo_stack[2].score, no_score);
    EXPECT_EQ(game_record.record_flags[2], 8192 | no_annotation);
    EXPECT_STREQ(board.undo_stack[2].san, "e5");
    // Without the search flag the score is not stored.
    EXPECT_EQ(board.undo_stack[3].score, no_score);
    EXPECT_EQ(game_record.record_flags[3], 2048 | 4096 | no_annotation);
    EXPECT_EQ(game_record.last_score[0], 35);
    EXPECT_EQ(game_record.last_score[1], no_score);
}

TEST_F(GameRecordTest, UciMoveSameAsRecordedKeepsItsScore) {
    play("d4", 20, 1024);
    play("d5", -10, 1024);
    // The GUI sends the game again from the start: the moves are the recorded ones.
    undo_move(1, board.undo_stack[2].move);
    undo_move(0, board.undo_stack[1].move);
    const move_word d4 = parse_move("d4", 0, nullptr, nullptr);
    EXPECT_EQ(play_and_record_uci_move(0, d4, 0, 0, 1), 1);
    EXPECT_EQ(board.undo_stack[1].score, 20);
    // Another move in the same slot is not the same, and without check nothing is.
    const move_word nf6 = parse_move("Nf6", 1, nullptr, nullptr);
    EXPECT_EQ(play_and_record_uci_move(1, nf6, 0, 0, 1), 0);
    EXPECT_EQ(board.undo_stack[2].score, no_score);
    undo_move(1, nf6);
    const move_word d5 = parse_move("d5", 1, nullptr, nullptr);
    EXPECT_EQ(play_and_record_uci_move(1, d5, 0, 0, 0), 0);
}

TEST_F(GameRecordTest, ResetClearsTheRecordButNotTheBoard) {
    play("e4", 10, 1024);
    play("c5", 10, 1024);
    const std::uint64_t key = board.position_key;
    reset_game();
    EXPECT_EQ(game_record.record_ply, 0);
    EXPECT_EQ(board.undo_stack[1].move, 0u);
    EXPECT_EQ(board.undo_stack[1].game_move, 0);
    EXPECT_EQ(board.position_key, key);
    // The record starts again at this position: nothing before it can be taken back.
    EXPECT_EQ(board.game_ply, 0);
    EXPECT_EQ(game_record.start_position_game, 0);
    EXPECT_EQ(start_fen, "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
    EXPECT_EQ(game_record.last_score[0], no_score);
}

struct ResignCase {
    const char* what;
    std::vector<int> scores;  // of the side that has just moved, newest last
    int expected;
};

TEST_F(GameRecordTest, ShouldResignWalksTheMoverScores) {
    EXPECT_EQ(should_resign(-800, 4), 0);  // no half-moves yet
    const ResignCase cases[] = {
        {"four bad scores", {-900, -950, -1000, -1200}, 1},
        {"three bad scores", {-900, -950, -1000}, 0},
        {"a book move does not break the run", {-900, -950, no_score, -1000, -1200}, 1},
        {"a good score breaks it", {-900, -700, -1000, -1200, -900}, 0},
        {"only the newest count", {100, -900, -950, -1000, -1200}, 1},
        {"the threshold itself is not below", {-800, -900, -900, -900}, 0},
    };
    for (const ResignCase& c : cases) {
        SCOPED_TRACE(c.what);
        new_game(1);
        // The mover's moves are every second half-move, ending with the newest.
        const char* white_moves[] = {"Nf3", "Ng1"};
        const char* black_moves[] = {"Nf6", "Ng8"};
        for (size_t i = 0; i < c.scores.size(); ++i) {
            play(white_moves[i % 2], c.scores[i], c.scores[i] == no_score ? 0 : 1024);
            play(black_moves[i % 2], 0, 1024);
        }
        // Drop the last black move so that White has just moved.
        side_to_move ^= 1;
        undo_move(side_to_move, board.undo_stack[board.game_ply].move);
        EXPECT_EQ(should_resign(-800, 4), c.expected);
    }
}

}  // namespace
}  // namespace vlek
