// Engine lines in short notation, checked against pgn-extract's SAN of the
// same coordinate moves from the same position.
#include "engineplay/pv_to_san.h"

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/notation.h"
#include "chess/game_state.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <memory>
#include <sstream>

namespace korvane::engineplay {
namespace {

struct PvCase {
    const char* name;
    // An empty string means the initial position. oracle_san also leaves out the FEN tags then.
    const char* fen;  // "" = the initial position
    const char* line;
    const char* san;
    // The long form expected in pv[1] for the line's first move.
    const char* first_long;  // engine_pv(1)
};

std::unique_ptr<chess::GameState> game_at(const std::string& fen) {
    auto g = std::make_unique<chess::GameState>();
    if (fen.empty()) {
        chess::setup_start_position(*g);
    } else {
        // A FEN that fails to read is reported, but the game is still returned so the case runs
        // on.
        EXPECT_FALSE(chess::read_fen(*g, fen).has_value()) << fen;
    }
    return g;
}

// The moves of pgn-extract's SAN output, without move numbers and result.
std::string oracle_san(const std::string& fen, const std::string& line) {
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("line.pgn")).toStdString();
    {
        std::ofstream out(path);
        out << "[Event \"pv\"]\n";
        // SetUp and FEN tags are written only for a non-empty FEN. Otherwise pgn-extract starts
        // from the initial position.
        if (!fen.empty()) out << "[SetUp \"1\"]\n[FEN \"" << fen << "\"]\n";
        out << "\n" << line << " *\n";
    }
    const auto output =
        gamefiles::run_program({PGN_EXTRACT, "-Wsan", "--notags", "-s", path});
    if (!output) return "(pgn-extract failed)";
    std::istringstream words(*output);
    std::string word;
    std::string moves;
    while (words >> word) {
        // Skips the result "*" and move-number words such as "1." or "3...". This relies on
        // pgn-extract writing numbers apart from the moves.
        if (word == "*" || (std::isdigit(static_cast<unsigned char>(word[0])) &&
                            word.find('.') != std::string::npos))
            continue;
        moves += word + " ";
    }
    return moves;
}

// Our line without move numbers and without the "e.p." mark that the
// program's notation keeps on an en-passant capture.
std::string without_numbers(const std::string& text) {
    std::istringstream words(text);
    std::string word;
    std::string moves;
    while (words >> word) {
        // For "2...Nc6" this finds 'N' and keeps "Nc6". A word made only of digits and dots has no
        // such position and is kept whole.
        const std::size_t move = word.find_first_not_of("0123456789.");
        if (std::isdigit(static_cast<unsigned char>(word[0])) && move != std::string::npos)
            word = word.substr(move);
        // "exd6e.p." becomes "exd6", which is what pgn-extract writes.
        if (const std::size_t ep = word.find("e.p."); ep != std::string::npos) word.erase(ep, 4);
        moves += word + " ";
    }
    return moves;
}

class PvToSan : public ::testing::TestWithParam<PvCase> {};

TEST_P(PvToSan, MatchesTheOracle) {
    const PvCase& c = GetParam();
    auto g = game_at(c.fen);
    EnginePv pv;
    // pv[0] is seeded so the test can see that a successful conversion overwrites it with the move
    // count.
    pv[0] = "old";
    // The last argument false asks for letters, not figurines.
    const std::string san = pv_to_san(g->level(), g->level().white_to_move, c.line, pv, false);
    EXPECT_EQ(san, c.san);
    EXPECT_EQ(pv[1], c.first_long);
    EXPECT_NE(pv[0], "old");
    // Our text and the oracle's are compared only after numbers and e.p. marks are removed.
    EXPECT_EQ(without_numbers(san), oracle_san(c.fen, c.line));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PvToSan,
    ::testing::Values(
        PvCase{"Opening", "", "e2e4 e7e5 g1f3", "1.e4 e5 2.Nf3 ", "e2-e4"},
        PvCase{"BlackFirst", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
               "e7e5 g1f3", "1...e5 2.Nf3 ", "e7-e5"},
        PvCase{"EnPassantPromotionCastling", "r3k2r/1P6/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1",
               "e5d6 e8g8 b7a8q f8a8 a1a8", "1.exd6e.p. O-O 2.bxa8=Q Rxa8 3.Rxa8+ ", "e5xd6e.p."},
        PvCase{"BlackTakesEnPassant", "4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1", "e2e4 d4e3 e1e2",
               "1.e4 dxe3e.p. 2.Ke2 ", "e2-e4"},
        PvCase{"Disambiguation", "4k3/8/8/8/8/8/8/R3K2R w - - 0 1", "a1d1 e8e7 d1b1",
               "1.Rd1 Ke7 2.Rb1 ", "Ra1-d1"},
        PvCase{"RivalsOnOneFile", "4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", "1.R1a3 ",
               "Ra1-a3"},
        PvCase{"Mate", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", "1.Ra8# ", "Ra1-a8"},
        PvCase{"KingMoveAndQueenCastles", "r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "e8c8 e1f1",
               "1...O-O-O 2.Kf1 ", "O-O-O"},
        PvCase{"UnderPromotion", "8/4P1k1/8/8/8/8/8/4K3 w - - 0 1", "e7e8n g7g6", "1.e8=N+ Kg6 ",
               "e7-e8=N"}),
    [](const ::testing::TestParamInfo<PvCase>& p) { return p.param.name; });

struct BadCase {
    const char* name;
    std::string line;
};

class PvToSanRefuses : public ::testing::TestWithParam<BadCase> {};

TEST_P(PvToSanRefuses, LinesThatDoNotFit) {
    auto g = game_at("");
    EnginePv pv;
    pv[0] = "7";
    // A refused line returns empty text and leaves pv untouched, here pv[0] = "7".
    EXPECT_EQ(pv_to_san(g->level(), true, GetParam().line, pv, false), "");
    EXPECT_EQ(pv[0], "7");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PvToSanRefuses,
    ::testing::Values(BadCase{"Empty", ""}, BadCase{"Blanks", "   "},
                      BadCase{"TwoBlanks", "e2e4  e7e5"}, BadCase{"EmptyFromSquare", "e3e4"},
                      BadCase{"OtherSide", "e7e5"}, BadCase{"OffTheBoard", "e2e9"},
                      BadCase{"Garbage", "z1z2"}, BadCase{"None", "(none)"},
                      BadCase{"NullMove", "0000"}, BadCase{"A1A1", "a1a1"},
                      BadCase{"BadPromotion", "e2e4x"}),
    [](const ::testing::TestParamInfo<BadCase>& p) { return p.param.name; });

TEST(PvToSan, CutBeforeHashfullAndInfo) {
    auto g = game_at("");
    EnginePv pv;
    // A leading blank is accepted here. The moves end at "hashfull" or "info", and pv[0] then
    // counts only the moves before, so "1" for d4.
    EXPECT_EQ(pv_to_san(g->level(), true, " e2e4 e7e5 hashfull 20", pv, false), "1.e4 e5 ");
    EXPECT_EQ(pv_to_san(g->level(), true, "d2d4 info depth 3", pv, false), "1.d4 ");
    EXPECT_EQ(pv[0], "1");
}

TEST(PvToSan, LongLines) {
    auto g = game_at("");
    std::string line;
    for (int i = 0; i < 255; ++i) {
        static const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
        if (i > 0) line += ' ';
        // Every four knight moves return to the start position, so the line stays legal at any
        // length.
        line += cycle[i % 4];
    }
    EnginePv pv;
    EXPECT_NE(pv_to_san(g->level(), true, line, pv, false), "");
    EXPECT_EQ(pv[0], "255");
    // The last move is i = 254, and 254 % 4 = 2, which gives f3g1, shown as "Nf3-g1".
    EXPECT_EQ(pv[255], "Nf3-g1");
    pv[0] = "x";
    // A 256th move is refused outright, and pv keeps its old value.
    EXPECT_EQ(pv_to_san(g->level(), true, line + " g8f6", pv, false), "");
    EXPECT_EQ(pv[0], "x");
}

// The conversion works on its copy of the position, whatever level the
// game's board is on, and never changes the game's board.
TEST(PvToSan, AnyBoardLevelAndTheBoardStays) {
    auto g = game_at("");
    ASSERT_FALSE(chess::enter_variation_level(*g).has_value());
    for (int i = 0; i < 17; ++i) ASSERT_FALSE(chess::enter_variation_level(*g).has_value());
    // Eighteen entries make level 36, two per entry.
    EXPECT_EQ(g->board_level, 36);
    const chess::Position before = g->level();
    EnginePv pv;
    EXPECT_EQ(pv_to_san(g->level(), true, "e2e4 e7e5", pv, false), "1.e4 e5 ");
    EXPECT_EQ(g->level(), before);
}

TEST(PvToSan, Figurines) {
    auto g = game_at("");
    EnginePv pv;
    const std::string text = pv_to_san(g->level(), true, "g1f3", pv, true);
    // The knight letter is replaced by the figurine string, and the rest of the text is unchanged.
    EXPECT_EQ(text, std::string("1.") + chess::figurine_knight + "f3 ");
}

}  // namespace
}  // namespace korvane::engineplay
