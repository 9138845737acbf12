// The reading of engine output: line assembly from pieces, the kinds of
// lines, info fields read by tokens, and bestmove moves.
#include "engineplay/uci_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane::engineplay {
namespace {

struct AssemblyCase {
    const char* name;
    std::string piece;
    std::vector<std::string> lines;
};

class LineAssembly : public ::testing::TestWithParam<AssemblyCase> {};

TEST_P(LineAssembly, CutsPiecesIntoLines) {
    EXPECT_EQ(assemble_lines(GetParam().piece), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, LineAssembly,
    ::testing::Values(
        AssemblyCase{"ReadyokCrLf", "readyok\r\n", {"readyok"}},
        AssemblyCase{"ReadyokLf", "readyok\n", {"readyok"}},
        AssemblyCase{"NoLineEnd", "info depth 3 score cp 5", {}},
        AssemblyCase{"LoneCrAtTheEnd", "info depth 3\r", {}},
        AssemblyCase{"TailDropped", "readyok\r\ninfo dep", {"readyok"}},
        AssemblyCase{"TwoLinesLf", "info depth 1\nbestmove e2e4\n", {"info depth 1", "bestmove e2e4"}},
        AssemblyCase{"SplitBestmoveTail", "tmove e2e4 ponder e7e5\r\n", {"tmove e2e4 ponder e7e5"}},
        AssemblyCase{"Empty", "", {}}),
    [](const ::testing::TestParamInfo<AssemblyCase>& p) { return p.param.name; });

TEST(LineKinds, InfoBestmoveTailsReadyokAndOthers) {
    EXPECT_EQ(classify_line("info depth 1"), LineKind::info);
    EXPECT_EQ(classify_line("bestmove e2e4"), LineKind::bestmove);
    EXPECT_EQ(classify_line("estmove e2e4"), LineKind::bestmove);
    EXPECT_EQ(classify_line("stmove e2e4"), LineKind::bestmove);
    EXPECT_EQ(classify_line("tmove e2e4"), LineKind::bestmove);
    EXPECT_EQ(classify_line("move e2e4"), LineKind::other);
    EXPECT_EQ(classify_line("readyok"), LineKind::readyok);
    EXPECT_EQ(classify_line("uciok"), LineKind::other);
    EXPECT_EQ(classify_line("id name x"), LineKind::other);
}

struct InfoCase {
    const char* name;
    std::string line;
    std::optional<double> score;
    std::optional<int> mate;
    std::string depth;
    std::string nodes;
    std::string pv;
};

class InfoFields : public ::testing::TestWithParam<InfoCase> {};

TEST_P(InfoFields, ReadByTokens) {
    const InfoCase& c = GetParam();
    const InfoLine info = parse_info(c.line);
    EXPECT_EQ(info.score, c.score);
    EXPECT_EQ(info.mate, c.mate);
    EXPECT_EQ(info.depth, c.depth);
    EXPECT_EQ(info.nodes, c.nodes);
    EXPECT_EQ(info.pv, c.pv);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, InfoFields,
    ::testing::Values(
        InfoCase{"Centipawns", "info depth 12 seldepth 20 score cp -35 nodes 5000 pv e7e5 g1f3",
                 -0.35, std::nullopt, "12", "5000", "e7e5 g1f3"},
        InfoCase{"MultipvIsNotThePv",
                 "info depth 5 multipv 1 score cp 20 nodes 1 pv d2d4 d7d5", 0.2, std::nullopt, "5",
                 "1", "d2d4 d7d5"},
        InfoCase{"MateGiven", "info depth 3 score mate 2 pv f7f8q", 998.0, 2, "3", "", "f7f8q"},
        InfoCase{"MateTaken", "info depth 3 score mate -3 pv a2a3", -997.0, -3, "3", "", "a2a3"},
        InfoCase{"MatedNow", "info depth 0 score mate 0", -1000.0, 0, "0", "", ""},
        InfoCase{"NoScore", "info depth 7 currmove e2e4 currmovenumber 1", std::nullopt,
                 std::nullopt, "7", "", ""},
        InfoCase{"Bound", "info depth 9 score cp 15 lowerbound nodes 77", 0.15, std::nullopt, "9",
                 "77", ""},
        InfoCase{"PvStopsAtAWord", "info pv e2e4 e7e5 hashfull 3", std::nullopt, std::nullopt, "",
                 "", "e2e4 e7e5"},
        InfoCase{"PvOffTheBoard", "info pv e2e4 z9z9 e7e5", std::nullopt, std::nullopt, "", "",
                 "e2e4"},
        InfoCase{"StringIsText", "info string score cp 100 pv e2e4", std::nullopt, std::nullopt, "",
                 "", ""},
        InfoCase{"BrokenNumbers", "info depth x score cp y nodes", std::nullopt, std::nullopt, "",
                 "", ""}),
    [](const ::testing::TestParamInfo<InfoCase>& p) { return p.param.name; });

TEST(InfoFields, PvIsCutAfter255Moves) {
    std::string line = "info pv";
    for (int i = 0; i < 300; ++i) line += i % 2 == 0 ? " g1f3" : " f3g1";
    const InfoLine info = parse_info(line);
    EXPECT_EQ(info.pv.size(), 255u * 5 - 1);
}

TEST(Bestmove, MoveOfTheLineOrItsTail) {
    EXPECT_EQ(parse_bestmove("bestmove e7e8q ponder d1d8"), "e7e8q");
    EXPECT_EQ(parse_bestmove("tmove g1f3"), "g1f3");
    EXPECT_EQ(parse_bestmove("bestmove (none)"), "(none");
    EXPECT_EQ(parse_bestmove("bestmove 0000"), "0000");
    EXPECT_EQ(parse_bestmove("bestmove"), "");
}

TEST(LeadingInteger, Values) {
    EXPECT_EQ(leading_integer("12 "), 12);
    EXPECT_EQ(leading_integer("  -7x"), -7);
    EXPECT_EQ(leading_integer(""), 0);
    EXPECT_EQ(leading_integer("abc"), 0);
    EXPECT_GT(leading_integer("99999999999999999999999"), 0);
}

}  // namespace
}  // namespace korvane::engineplay
