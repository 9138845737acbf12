// The console and xboard forms of the thinking output, read back from the
// log file that every printed line is copied into.
#include "engine/protocol/thinking_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/board/board.h"
#include "engine/board/fen.h"
#include "engine/board/movegen.h"
#include "engine/protocol/driver_state.h"
#include "engine/protocol/output.h"
#include "engine/search/search.h"
#include "engine/search/zobrist.h"

namespace {

using namespace vlek;

class ThinkingOutput : public ::testing::Test {
  protected:
    void SetUp() override {
        // The distance, move and zobrist tables are built once per process, while the board,
        // output channels, log and driver flags are reset for every test.
        static bool tables = false;
        if (!tables) {
            init_distance_tables();
            init_move_tables();
            init_zobrist();
            tables = true;
        }
        init_output_channels();
        int side = 0;
        ASSERT_EQ(set_board_from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                                     side, 0, nullptr),
                  0);
        // The process id in the log name keeps test processes running in parallel apart; TearDown
        // passes an empty name to cmd_log and deletes the file.
        log_name_ = (std::filesystem::temp_directory_path() /
                     ("vlek-thinking-" + std::to_string(::getpid()) + ".log"))
                        .string();
        cmd_log(log_name_.c_str());
        driver.xboard_mode = 0;
        driver.uci_mode = 0;
        thinking.noise = 0;
        // Clearing search_stats keeps node counts from one test out of the next.
        search_stats = search_stats_t{};
    }
    void TearDown() override {
        cmd_log("");
        driver.xboard_mode = 0;
        std::remove(log_name_.c_str());
    }
    std::string logged() {
        std::ifstream in(log_name_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // e2e4 e7e5
    static constexpr std::uint16_t kLine[3] = {12 | (28 << 6), 52 | (36 << 6), kPvEnd};
    std::string log_name_;
};

TEST_F(ThinkingOutput, ConsoleHeadAlignsDepthAndMark) {
    search_stats.nodes = 50000;
    print_thinking(kLine, 25, 7, 1.234, "++", 0);
    print_thinking(kLine, 25, 7, 1.234, ". ", 0);
    const std::string out = logged();
    // The head is "%10lu %7s%7s%3d%s " and the principal variation follows it.
    EXPECT_NE(out.find("     50000   1.234   0.25  7++ "), std::string::npos) << out;
    EXPECT_NE(out.find("     50000   1.234   0.25  7.  "), std::string::npos) << out;
    EXPECT_NE(out.find("1. e4 e5"), std::string::npos) << out;
}

TEST_F(ThinkingOutput, NoiseSuppressesReportsDuringTheSearchOnly) {
    thinking.noise = 100000;
    search_stats.nodes = 5000;
    print_thinking(kLine, 25, 3, 0.5, ". ", 0);
    // With noise 100000, a report at 5000 nodes is held back, while a mate score of 29990 and the
    // call with last argument 2 are printed.
    EXPECT_EQ(logged().find("e4 e5"), std::string::npos);
    print_thinking(kLine, 29990, 3, 0.5, ". ", 0);
    EXPECT_NE(logged().find("Mat"), std::string::npos);
    print_thinking(kLine, 25, 3, 0.5, "f.", 2);
    const std::string out = logged();
    EXPECT_NE(out.find("  3f. "), std::string::npos) << out;
    EXPECT_NE(out.find("egtb probes 0, found 0 max_depth 0"), std::string::npos) << out;
}

TEST_F(ThinkingOutput, XboardLineCarriesTheMark) {
    driver.xboard_mode = 2;
    search_stats.nodes = 50000;
    print_thinking(kLine, 25, 7, 1.234, "++", 0);
    const std::string out = logged();
    // The xboard fields are depth, score, time and nodes; 1.234 seconds appears as 123, i.e. in
    // hundredths.
    EXPECT_NE(out.find("7 25 123 50000 ++ "), std::string::npos) << out;
    // A report during the search has no console table under xboard.
    EXPECT_EQ(out.find("     50000"), std::string::npos) << out;
}

TEST_F(ThinkingOutput, LongPrincipalVariationIsWrapped) {
    // Knights out and back: a line long enough for three pieces.
    const std::uint16_t g1f3 = 6 | (21 << 6), f3g1 = 21 | (6 << 6), g8f6 = 62 | (45 << 6),
                        f6g8 = 45 | (62 << 6);
    std::uint16_t line[kPvLength];
    int n = 0;
    for (int i = 0; i < 5; ++i) {
        line[n++] = g1f3;
        line[n++] = g8f6;
        line[n++] = f3g1;
        line[n++] = f6g8;
    }
    line[n] = kPvEnd;
    search_stats.nodes = 1;
    print_thinking(line, 0, 9, 0.1, ". ", 0);
    const std::string out = logged();
    // 31 is the head width: 10 + 1 + 7 + 7 + 3 + 2 for the mark + 1 blank.
    const std::string indent = "\n" + std::string(31, ' ');
    EXPECT_NE(out.find(indent), std::string::npos) << out;
}

}  // namespace
