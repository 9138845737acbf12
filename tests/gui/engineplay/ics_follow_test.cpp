// Following an Internet Chess Server client's log: each reading's board
// (placement, side to move, castling rights) is compared with stockfish's
// position after "position fen ... moves ..." and "d".
#include "engineplay/ics_follow.h"

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/game_state.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace korvane::engineplay {
namespace {

// A style-12 line of game `game` with the given ranks (eighth first), side,
// e.p. file, castling flags and move number.
std::string style12(const std::string& ranks, char side, int ep, const std::string& castling,
                    int game, int move_number, const std::string& last = "none") {
    // Each castling character becomes its own field followed by a blank, so "1111" gives "1 1 1 1
    // ", and then a fixed "0" field is added.
    std::string flags;
    for (const char c : castling) flags += std::string(1, c) + " ";
    // The names are always alice and bob, in that order, which is why the first test expects them
    // as the White and Black header names.
    return "<12> " + ranks + " " + side + " " + std::to_string(ep) + " " + flags + "0 " +
           std::to_string(game) + " alice bob 1 3 0 39 39 180 180 " + std::to_string(move_number) +
           " " + last + " (0:00) none 0 0 0\n";
}

// A delta line carries the game number, the ply, the SAN and the coordinate move. The SAN appears
// twice, around a fixed clock field.
std::string delta(int game, int ply, const std::string& san, const std::string& coord) {
    return "<d1> " + std::to_string(game) + " " + std::to_string(ply) + " " + san + " " + coord +
           " (0:01) " + san + " 0 0 0\n";
}

// The first three FEN fields (placement, side, castling) of stockfish's
// position after the given position command.
std::string oracle(const std::string& position_command, const QTemporaryDir& dir) {
    // The commands go to a file in the test's temporary directory, which run_program is given with
    // the program. "d" makes stockfish print its position, including a "Fen: " line.
    const std::string input = dir.filePath(QStringLiteral("sf.txt")).toStdString();
    std::ofstream(input) << "uci\n" << position_command << "\nd\nquit\n";
    const auto out = gamefiles::run_program({STOCKFISH}, input);
    // Failures return text in parentheses, which can never equal a FEN triple, so the comparison
    // fails and shows the reason.
    if (!out) return "(stockfish failed)";
    const std::size_t at = out->find("Fen: ");
    if (at == std::string::npos) return "(no Fen)";
    std::istringstream fen(out->substr(at + 5));
    std::string placement, side, castling;
    // Only the first three fields are read, so en passant and the move counters are never
    // compared. The "e3" of a base FEN, for example, is not checked.
    fen >> placement >> side >> castling;
    return placement + " " + side + " " + castling;
}

std::string ours(const chess::GameState& g) {
    // Board level 0 is the game's main board, the one the follower rebuilds.
    std::istringstream fen(chess::fen_of(g.board[0]));
    std::string placement, side, castling;
    fen >> placement >> side >> castling;
    return placement + " " + side + " " + castling;
}

class IcsFollow : public ::testing::Test {
  protected:
    void SetUp() override {
        g = std::make_unique<chess::GameState>();
        // The game reports through the fixture's headless window, so messages and status panels
        // can be checked.
        g->window = &window;
        chess::setup_start_position(*g);
        state.ics_follow = true;
        // Each test has its own log inside its temporary directory, and the file exists only once
        // something is appended.
        state.ics_log_file = dir.filePath(QStringLiteral("client.log")).toStdString();
    }
    void TearDown() override { g->window = nullptr; }
    void append(const std::string& text) {
        // Text is appended and never rewritten, so each tick must find only what came after its
        // last reading. Binary mode keeps the bytes exact, NUL included.
        std::ofstream(state.ics_log_file, std::ios::app | std::ios::binary) << text;
    }
    // Only the rebuilt flag matters here, so the step's result is dropped.
    bool tick() {
        bool rebuilt = false;
        (void)follow_log_step(*g, state, rebuilt);
        return rebuilt;
    }
    void expectBoard(const std::string& position_command) {
        // GTEST_SKIP returns only from this helper, and the calling test's other checks still run.
        if (!std::filesystem::exists(STOCKFISH)) GTEST_SKIP() << "no stockfish";
        EXPECT_EQ(ours(*g), oracle(position_command, dir)) << position_command;
    }

    QTemporaryDir dir;
    chess::HeadlessWindow window;
    std::unique_ptr<chess::GameState> g;
    IcsState state;
};

// Ranks as style-12 writes them, eighth rank first, with '-' for an empty square.
const std::string kStartRanks =
    "rnbqkbnr pppppppp -------- -------- -------- -------- PPPPPPPP RNBQKBNR";
const std::string kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST_F(IcsFollow, CastlingAndEnPassant) {
    // Text without a "<12>" or "<d1>" start comes before the board line.
    append("Welcome ((a comment)) text\n");
    // Black to move with e.p. file 4, counted from a as 0, which is the e-file and matches "e3" in
    // the base FEN.
    append(style12("rnbqkbnr pppppppp -------- -------- ----P--- -------- PPPP-PPP RNBQKBNR", 'B', 4,
                   "1111", 7, 1, "P/e2-e4"));
    ASSERT_TRUE(tick());
    EXPECT_EQ(g->header.hdr_white, "alice");
    EXPECT_EQ(g->header.hdr_black, "bob");
    EXPECT_EQ(window.status_panel(2), "1.e4");
    const std::string base = "position fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
    expectBoard(base);
    // Plies 2, 3 and 4 are appended together, and a single tick must apply all three.
    append(delta(7, 2, "d5", "d7d5") + delta(7, 3, "e5", "e4e5") + delta(7, 4, "f5", "f7f5"));
    ASSERT_TRUE(tick());
    expectBoard(base + " moves d7d5 e4e5 f7f5");
    // e5f6 takes en passant right after f7f5, and e1g1 castles, so both special moves go through
    // the delta path.
    append(delta(7, 5, "exf6", "e5f6") + delta(7, 6, "Nxf6", "g8f6") + delta(7, 7, "Nf3", "g1f3") +
           delta(7, 8, "e6", "e7e6") + delta(7, 9, "Be2", "f1e2") + delta(7, 10, "Be7", "f8e7") +
           delta(7, 11, "O-O", "e1g1"));
    ASSERT_TRUE(tick());
    expectBoard(base + " moves d7d5 e4e5 f7f5 e5f6 g8f6 g1f3 e7e6 f1e2 f8e7 e1g1");
    // Ply 11 is White's sixth move, since (11 + 1) / 2 = 6, hence "6.O-O".
    EXPECT_EQ(window.status_panel(2), "6.O-O");
    EXPECT_TRUE(g->position_changed);
    // Nothing new: no second reading, no rebuild.
    g->position_changed = false;
    EXPECT_FALSE(tick());
    EXPECT_FALSE(g->position_changed);
}

TEST_F(IcsFollow, CastlingRightsNeedKingAndRookAtHome) {
    // The flags claim all four rights, but only White's king and h1 rook and Black's king and a8
    // rook are at home, so the expected rights are "Kq".
    append(style12("r---k--- -------- -------- -------- -------- -------- -------- ----K--R", 'W', -1,
                   "1111", 5, 30));
    ASSERT_TRUE(tick());
    expectBoard("position fen r3k3/8/8/8/8/8/8/4K2R w Kq - 0 30");
}

TEST_F(IcsFollow, Promotion) {
    append(style12("-------- ----P--- -------- -------- -------- --k----- -------- ----K---", 'W', -1,
                   "0000", 3, 50));
    // Ply 99 is White's move 50, matching the board line. The coordinate move has no piece letter,
    // so the queen must come from the SAN "e8=Q".
    append(delta(3, 99, "e8=Q", "e7e8"));
    ASSERT_TRUE(tick());
    expectBoard("position fen 8/4P3/8/8/8/2k5/8/4K3 w - - 0 50 moves e7e8q");
}

TEST_F(IcsFollow, ARepeatedHalfMoveEndsTheReplay) {
    append(style12(kStartRanks, 'W', -1, "1111", 7, 1));
    // Ply 2 appears twice. The replay stops there, so the later Nf3 is not applied either.
    append(delta(7, 1, "e4", "e2e4") + delta(7, 2, "e5", "e7e5") + delta(7, 2, "e5", "e7e5") +
           delta(7, 3, "Nf3", "g1f3"));
    ASSERT_TRUE(tick());
    expectBoard("position fen " + kStartFen + " moves e2e4 e7e5");
}

TEST_F(IcsFollow, TwoGamesTheLastBoardLineAndItsGameCount) {
    append(style12("-------- -------- -------- ---k---- -------- -------- -------- ---K---R", 'W', -1,
                   "0000", 9, 40));
    append(delta(9, 79, "Rh8", "h1h8"));
    append(style12(kStartRanks, 'W', -1, "1111", 7, 1));
    // Game 9's delta is skipped because the last board line belongs to game 7.
    append(delta(7, 1, "d4", "d2d4") + delta(9, 80, "Kc5", "d5c5") + delta(7, 2, "d5", "d7d5"));
    ASSERT_TRUE(tick());
    expectBoard("position fen " + kStartFen + " moves d2d4 d7d5");
}

TEST_F(IcsFollow, ALongDeltaLineIsReadWhole) {
    append(style12(kStartRanks, 'W', -1, "1111", 1234567, 1));
    // A seven-digit game number and extra trailing fields must not stop the move from being read.
    append("<d1> 1234567 1 Nf3 g1f3 (0:01) Nf3 0 0 0 and a long tail of other fields\n");
    ASSERT_TRUE(tick());
    expectBoard("position fen " + kStartFen + " moves g1f3");
}

TEST_F(IcsFollow, AShortBoardLineLeavesTheBoard) {
    append(style12(kStartRanks, 'W', -1, "1111", 7, 1));
    append(delta(7, 1, "c4", "c2c4"));
    ASSERT_TRUE(tick());
    // A board line with only three ranks leaves the board as it was after c4.
    append("<12> rnbqkbnr pppppppp --------\n");
    (void)tick();
    expectBoard("position fen " + kStartFen + " moves c2c4");
}

TEST_F(IcsFollow, ALogOverTheLimitIsEmptiedAfterItIsRead) {
    std::string filler;
    while (filler.size() < 50001) filler += "fics% some chatter from the server\n";
    append(filler);
    append(style12(kStartRanks, 'W', -1, "1111", 7, 1) + delta(7, 1, "e4", "e2e4"));
    ASSERT_TRUE(tick());
    expectBoard("position fen " + kStartFen + " moves e2e4");
    EXPECT_EQ(std::filesystem::file_size(state.ics_log_file), 0u);
    // A log over the limit without board lines is kept.
    append(filler);
    (void)tick();
    EXPECT_GT(std::filesystem::file_size(state.ics_log_file), 50000u);
}

// After the log has been emptied, delta lines continue from the position
// reached, not from the last board line read (the position after 1.e4).
TEST_F(IcsFollow, DeltaLinesAfterTheLogWasEmptiedApplyToThePositionReached) {
    std::string filler;
    while (filler.size() < 50001) filler += "fics% some chatter from the server\n";
    append(style12("rnbqkbnr pppppppp -------- -------- ----P--- -------- PPPP-PPP RNBQKBNR", 'B', 4,
                   "1111", 7, 1, "P/e2-e4"));
    append(filler);
    append(delta(7, 2, "e5", "e7e5") + delta(7, 3, "Nf3", "g1f3"));
    ASSERT_TRUE(tick());
    // The board line and both deltas were read before the file was emptied.
    ASSERT_EQ(std::filesystem::file_size(state.ics_log_file), 0u);
    const std::string base =
        "position fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1 moves e7e5 g1f3";
    expectBoard(base);
    append(delta(7, 4, "Nc6", "b8c6"));
    ASSERT_TRUE(tick());
    expectBoard(base + " b8c6");
    // Ply 4 is Black's second move, hence "2...".
    EXPECT_EQ(window.status_panel(2), "2...Nc6");
    append(delta(7, 5, "Bb5", "f1b5"));
    ASSERT_TRUE(tick());
    expectBoard(base + " b8c6 f1b5");
    // A new board line is the base again.
    append(style12(kStartRanks, 'W', -1, "1111", 8, 1) + delta(8, 1, "d4", "d2d4"));
    ASSERT_TRUE(tick());
    expectBoard("position fen " + kStartFen + " moves d2d4");
}

TEST_F(IcsFollow, NulBytesAreIgnored) {
    std::string line = style12(kStartRanks, 'W', -1, "1111", 7, 1);
    // Index 20 falls inside the second rank's text, past the 5 characters of "<12> ".
    line.insert(20, 1, '\0');
    append(line);
    ASSERT_TRUE(tick());
    expectBoard("position fen " + kStartFen);
}

TEST_F(IcsFollow, AMissingLogEndsTheFollowing) {
    std::filesystem::remove(state.ics_log_file);
    bool rebuilt = true;
    // rebuilt starts true so that the step's handling of it on a missing file is exercised.
    EXPECT_EQ(follow_log_step(*g, state, rebuilt), IcsStep::missing);
    EXPECT_FALSE(state.ics_follow);
    EXPECT_EQ(window.messages, std::vector<std::string>{"Log file not found"});
}

}  // namespace
}  // namespace korvane::engineplay
