// Perft over the shared perft suite: every position's counts, as deep as the
// node cap allows (a smaller cap under the sanitizers).
#include "engine/tools/perft.h"

#include <gtest/gtest.h>
#include "shared_data.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board_test_support.h"
#include "engine/board/board.h"
#include "engine/board/fen.h"

namespace {

// One position of the suite: the FEN before the first semicolon, and the expected node counts read
// after it, where counts[0] is the depth-1 count.
struct suite_line {
    std::string fen;
    std::vector<std::uint64_t> counts;  // [d - 1] = count at depth d
};

// A line without a semicolon is skipped. The text from the semicolon on is read as tag and number
// pairs, so ";D1 20 ;D2 400" gives counts {20, 400}; reading stops at the first pair that does not
// parse. If the file cannot be opened, nothing is read and the result is empty.
std::vector<suite_line> read_suite() {
    std::vector<suite_line> lines;
    std::ifstream in(std::string(KORVANE_SHARED_DATA) + "/perft/perftsuite.epd");
    std::string text;
    while (std::getline(in, text)) {
        const auto semi = text.find(';');
        if (semi == std::string::npos) continue;
        suite_line line;
        line.fen = text.substr(0, semi);
        std::istringstream fields(text.substr(semi));
        std::string tag;
        std::uint64_t n;
        while (fields >> tag >> n) line.counts.push_back(n);
        lines.push_back(line);
    }
    return lines;
}

#ifdef VLEK_PERFT_SMALL
// A depth whose expected count is above the cap is not run; VLEK_PERFT_SMALL selects the smaller
// cap.
constexpr std::uint64_t node_cap = 200000;
#else
constexpr std::uint64_t node_cap = 2000000;
#endif

TEST(Perft, SuiteReadable) {
    SKIP_WITHOUT_SHARED_DATA();
    // Exactly 126 positions must parse, so a truncated or changed suite file fails here.
    EXPECT_EQ(read_suite().size(), 126u);
}

TEST(Perft, SuiteCountsUpToNodeCap) {
    SKIP_WITHOUT_SHARED_DATA();
    vlek_test::init_engine();
    int checked = 0;
    for (const suite_line& line : read_suite()) {
        const int side = vlek_test::set_fen(line.fen);
        ASSERT_GE(side, 0) << line.fen;
        // The FEN and key are taken before any perft so that, after all depths, the board can be
        // shown to be exactly as it was.
        char before[vlek::fen_buffer_size];
        vlek::board_to_fen_full(side, before);
        const std::uint64_t key = vlek::board.position_key;
        // At most depth 4, and never deeper than the counts the line lists.
        for (std::size_t d = 1; d <= line.counts.size() && d <= 4; ++d) {
            // The break also skips every deeper depth of this position.
            if (line.counts[d - 1] > node_cap) break;
            EXPECT_EQ(vlek::run_perft(static_cast<int>(d), side), line.counts[d - 1])
                << line.fen << " depth " << d;
            ++checked;
        }
        char after[vlek::fen_buffer_size];
        vlek::board_to_fen_full(side, after);
        EXPECT_STREQ(before, after);
        EXPECT_EQ(key, vlek::board.position_key);
    }
    // More than two checked depths per position on average, so a cap set too low fails instead of
    // passing with few checks.
    EXPECT_GT(checked, 126 * 2);
}

// b5xc6 e.p. after ...c7-c5 would open the fifth rank between the king on
// a5 and the rook on h5: the capture is legal only with the victim taken
// from c5. Counts from stockfish's "go perft".
TEST(Perft, EnPassantThatWouldOpenTheKingsRank) {
    vlek_test::init_engine();
    const int side = vlek_test::set_fen("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1");
    ASSERT_GE(side, 0);
    const std::vector<std::uint64_t> counts = {14, 191, 2812, 43238, 674624};
    // The loop stops at the first count above the cap: with the 200000 cap, depths 1 to 4 run and
    // 674624 stops it; with the 2000000 cap, all five run.
    for (std::size_t d = 1; d <= counts.size() && counts[d - 1] <= node_cap; ++d) {
        EXPECT_EQ(vlek::run_perft(static_cast<int>(d), side), counts[d - 1]) << "depth " << d;
    }
}

TEST(Perft, CommandPrintsEachDepth) {
    vlek_test::init_engine();
    // Drops output buffered earlier, so the next take_output holds only the command's lines.
    vlek_test::take_output();
    EXPECT_EQ(vlek::cmd_perftest("3"), 0);
    const std::string out = vlek_test::take_output();
    // The start position's counts at depths 1 to 3 (20, 400, 8902), each right-aligned in its
    // field.
    EXPECT_NE(out.find(" 1:              20\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" 2:             400\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" 3:            8902\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Used "), std::string::npos) << out;
}

TEST(Perft, DepthArgumentIsClamped) {
    vlek_test::init_engine();
    // Zero, empty, negative and non-numeric arguments must all give depth 1: the depth-1 line is
    // there and no depth-2 line is.
    for (const char* arg : {"0", "", "-5", "abc"}) {
        vlek_test::take_output();
        vlek::cmd_perftest(arg);
        const std::string out = vlek_test::take_output();
        EXPECT_NE(out.find(" 1:              20\n"), std::string::npos) << arg;
        EXPECT_EQ(out.find(" 2:"), std::string::npos) << arg;
    }
}

}  // namespace
