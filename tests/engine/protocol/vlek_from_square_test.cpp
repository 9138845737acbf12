// A move typed with an empty from-square, in every dialect through the
// binary: at the console (in play and in force mode), under xboard (in
// play, in force mode and while the engine ponders) and in a UCI position
// command. The engine refuses it ("Illegal move", or UCI's "illegal move in
// position") and the board stays as it was. SAN texts whose "b" is a file
// or the bishop's letter keep their meaning.
#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "../board/from_square_cases.h"
#include "vlek_process.h"

namespace vlek_test {
namespace {

enum class Dialect { Console, ConsoleForce, Xboard, XboardForce, XboardPondering, Uci };

std::string dialect_name(Dialect d) {
    switch (d) {
        case Dialect::Console:
            return "Console";
        case Dialect::ConsoleForce:
            return "ConsoleForce";
        case Dialect::Xboard:
            return "Xboard";
        case Dialect::XboardForce:
            return "XboardForce";
        case Dialect::XboardPondering:
            return "XboardPondering";
        case Dialect::Uci:
            return "Uci";
    }
    return "";
}

constexpr double kTimeout = 60.0;

std::vector<std::string> fields_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// The FEN record at the end of the last line that ends with one, or "".
std::string last_fen(const std::vector<std::string>& lines) {
    static const std::regex fen_at_end("(\\S+ [wb] \\S+ \\S+ \\d+ \\d+)$");
    std::string fen;
    for (const std::string& line : lines) {
        std::smatch m;
        if (std::regex_search(line, m, fen_at_end)) fen = m[1].str();
    }
    return fen;
}

// The 64 squares of a FEN placement, a8 first, "." for an empty square.
std::string squares_of(const std::string& fen) {
    std::string squares;
    const std::string placement = fields_of(fen).at(0);
    for (const char c : placement) {
        if (c >= '1' && c <= '8')
            squares.append(static_cast<std::size_t>(c - '0'), '.');
        else if (c != '/')
            squares.push_back(c);
    }
    return squares;
}

// The squares of one side's pieces (White: upper case), the rest ".".
std::string pieces_of_side(const std::string& fen, bool white) {
    std::string squares = squares_of(fen);
    for (char& c : squares)
        if (c != '.' && (std::isupper(static_cast<unsigned char>(c)) != 0) != white) c = '.';
    return squares;
}

bool move_refused(const std::vector<std::string>& lines, const std::string& move) {
    for (const std::string& line : lines)
        if (line.find("Illegal move") != std::string::npos && line.size() >= move.size() &&
            line.compare(line.size() - move.size(), move.size(), move) == 0)
            return true;
    return false;
}

std::vector<std::string> console_setup(bool force, const std::string& fen) {
    std::vector<std::string> lines = {"use_book off", "pos_learn 0", "book_learn 0", "sd 2",
                                      "setboard " + fen};
    if (force) lines.push_back("force");
    return lines;
}

std::vector<std::string> xboard_setup(bool force, const std::string& fen) {
    std::vector<std::string> lines = {"xboard",       "protover 2", "use_book off", "pos_learn 0",
                                      "book_learn 0", "new",        "sd 2"};
    if (force) lines.push_back("force");
    lines.push_back("setboard " + fen);
    return lines;
}

// Sends the set-up, the move and "fen"; returns everything printed up to
// the answer of the closing ping (or echo at the console).
std::vector<std::string> type_move(VlekProcess& vlek, Dialect d, const std::string& fen,
                                   const std::string& move) {
    const bool console = d == Dialect::Console || d == Dialect::ConsoleForce;
    const bool force = d == Dialect::ConsoleForce || d == Dialect::XboardForce;
    for (const std::string& line : console ? console_setup(force, fen) : xboard_setup(force, fen))
        vlek.send(line);
    vlek.send(move);
    vlek.send("fen");
    vlek.send(console ? "echo typed-all" : "ping 1");
    bool found = false;
    auto lines = vlek.read_until_holding(console ? "typed-all" : "pong 1", kTimeout, &found);
    EXPECT_TRUE(found) << "no answer after the move";
    return lines;
}

void quit_engine(VlekProcess& vlek) {
    vlek.send("quit");
    vlek.finish(kTimeout);
    EXPECT_EQ(vlek.exit_status(), 0);
}

using FromSquareParam = std::tuple<FromSquareCase, Dialect>;

class FromSquare : public ::testing::TestWithParam<FromSquareParam> {};

TEST_P(FromSquare, IsRefusedAndTheBoardStays) {
    const auto& [c, dialect] = GetParam();
    const std::string fen = c.fen;
    const std::string move = c.move;
    const bool white = fields_of(fen).at(1) == "w";
    VlekProcess vlek(VLEK_EXECUTABLE);

    if (dialect == Dialect::Uci) {
        vlek.send("uci");
        vlek.send("setoption name OwnBook value false");
        vlek.send("setoption name Position Learning value false");
        vlek.send("position fen " + fen + " moves " + move);
        vlek.send("isready");
        bool found = false;
        const auto lines = vlek.read_until("readyok", kTimeout, &found);
        ASSERT_TRUE(found);
        bool reported = false;
        for (const std::string& line : lines)
            reported = reported || line == "info string illegal move in position: " + move;
        EXPECT_TRUE(reported) << move << " taken in a position command";
        // The side of the position still moves: its best move starts on one of its pieces.
        vlek.send("go depth 1");
        const auto search = vlek.read_until("bestmove ", kTimeout, &found);
        ASSERT_TRUE(found);
        const std::string best = fields_of(search.back()).at(1);
        ASSERT_GE(best.size(), 4u);
        const int square = (7 - (best[1] - '1')) * 8 + (best[0] - 'a');
        EXPECT_NE(pieces_of_side(fen, white)[static_cast<std::size_t>(square)], '.')
            << "bestmove " << best << " after the refused " << move;
        quit_engine(vlek);
        return;
    }

    if (dialect == Dialect::XboardPondering) {
        // The engine plays the other side first and then ponders while we are to move.
        std::string other = fen;
        other.replace(other.find(white ? " w " : " b "), 3, white ? " b " : " w ");
        for (const char* line : {"xboard", "protover 2", "use_book off", "pos_learn 0",
                                 "book_learn 0", "new", "hard", "st 0.1"})
            vlek.send(line);
        vlek.send("setboard " + other);
        vlek.send("go");
        bool found = false;
        vlek.read_until("move ", kTimeout, &found);
        ASSERT_TRUE(found) << "the engine did not move";
        vlek.read_until("Hint: ", kTimeout, &found);
        ASSERT_TRUE(found) << "the engine does not ponder";
        vlek.send(move);
        vlek.send("fen");
        vlek.send("ping 1");
        const auto lines = vlek.read_until_holding("pong 1", kTimeout, &found);
        ASSERT_TRUE(found);
        EXPECT_TRUE(move_refused(lines, move)) << move << " not refused while pondering";
        const std::string after = last_fen(lines);
        ASSERT_FALSE(after.empty());
        // Only the engine's piece has moved; the mover is still to move.
        EXPECT_EQ(fields_of(after).at(1), fields_of(fen).at(1)) << after;
        EXPECT_EQ(pieces_of_side(after, white), pieces_of_side(fen, white)) << after;
        quit_engine(vlek);
        return;
    }

    const auto lines = type_move(vlek, dialect, fen, move);
    EXPECT_TRUE(move_refused(lines, move)) << move << " not refused";
    EXPECT_EQ(last_fen(lines), fen) << "the board changed";
    quit_engine(vlek);
}

INSTANTIATE_TEST_SUITE_P(
    Dialects, FromSquare,
    ::testing::Combine(::testing::ValuesIn(kEmptyFromSquareCases),
                       ::testing::Values(Dialect::Console, Dialect::ConsoleForce, Dialect::Xboard,
                                         Dialect::XboardForce, Dialect::XboardPondering,
                                         Dialect::Uci)),
    [](const ::testing::TestParamInfo<FromSquareParam>& param) {
        return std::string(std::get<0>(param.param).name) + "_" +
               dialect_name(std::get<1>(param.param));
    });

using SanParam = std::tuple<SanCase, Dialect>;

class SanMove : public ::testing::TestWithParam<SanParam> {};

TEST_P(SanMove, KeepsItsMeaning) {
    const auto& [c, dialect] = GetParam();
    VlekProcess vlek(VLEK_EXECUTABLE);
    const auto lines = type_move(vlek, dialect, c.fen, c.move);
    EXPECT_FALSE(move_refused(lines, c.move)) << c.move << " refused";
    EXPECT_EQ(last_fen(lines), c.after) << c.move;
    quit_engine(vlek);
}

// In force mode, so that the engine does not answer the move.
INSTANTIATE_TEST_SUITE_P(Dialects, SanMove,
                         ::testing::Combine(::testing::ValuesIn(kSanCases),
                                            ::testing::Values(Dialect::ConsoleForce,
                                                              Dialect::XboardForce)),
                         [](const ::testing::TestParamInfo<SanParam>& param) {
                             return std::string(std::get<0>(param.param).name) + "_" +
                                    dialect_name(std::get<1>(param.param));
                         });

}  // namespace
}  // namespace vlek_test
