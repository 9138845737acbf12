// The console setters of the search settings and the thinking output,
// through the engine binary: their parsing and their echoes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "vlek_process.h"

namespace {

using vlek_test::VlekProcess;

struct SetterCase {
    const char* command;
    const char* echo;
};

// All setters are sent before anything is read, and the output is read only once, up to the echo
// sentinel. Each expected echo is then looked for as a substring of any collected line, so the
// order of the echoes is not checked.
TEST(SearchCommands, SettersEcho) {
    const SetterCase cases[] = {
        {"null_low 2.5", "null_low = 2.50"},
        {"null_high 3", "null_high = 3.00"},
        {"null_endgame 1.5", "null_endgame = 1.50"},
        {"null_split 4.5", "null_split = 4.50"},
        {"icheck 0.75", "icheck = 0.75"},
        {"irepcheck 0.6", "irepcheck = 0.60"},
        {"irecapture 1", "irecapture = 1.00"},
        {"ipawn7 0.5", "ipawn7 = 0.50"},
        {"inullthreat 1", "inulltreat = 1.00"},
        {"prune 0", "prune = 0"},
        {"deepen 0", "deepen = 0"},
        {"fail_low_early 0", "fail_low_early = 0"},
        {"window 55", "window = 55"},
        {"qexact 6", "exact_qsearch = 6"},
        {"qexact 2", "qsearch_mask = SKIP_LOOSERS,CHECK_CHECK_WINNERS,ALL_MOVES_IN_CHECK"},
        {"noise 100k", "noise=100000"},
        {"noise -5", "noise=0"},
        {"max_PV_WB 120", "max_PV_WB = 120"},
        {"max_PV_tellics 80", "max_PV_tellics = 80"},
        {"space_in_PV 0", "space_in_PV = 0"},
        {"move_number_in_PV 0", "move_number_in_PV = 0"},
        {"eml_mode 0", "eml_mode = 0"},
        {"tbldir /nonexistent", "No endgame tables found"},
    };
    VlekProcess engine(VLEK_EXECUTABLE);
    for (const SetterCase& c : cases) engine.send(c.command);
    // The sentinel's echo follows the output of every earlier command, so when it is seen all
    // setter echoes are already in lines.
    engine.send("echo setters done");
    bool found = false;
    const auto lines = engine.read_until("white ( 1): setters done", 30, &found);
    // found stays false when read_until gives up without the marker; ASSERT stops here so the loop
    // below never judges a partial output.
    ASSERT_TRUE(found);
    for (const SetterCase& c : cases) {
        bool seen = false;
        for (const auto& l : lines)
            if (l.find(c.echo) != std::string::npos) seen = true;
        EXPECT_TRUE(seen) << c.command << " should print " << c.echo;
    }
    engine.send("quit");
    engine.finish(30);
}

TEST(SearchCommands, ConsoleSearchPrintsTheThinkingAndPlays) {
    VlekProcess engine(VLEK_EXECUTABLE);
    // With the book off, the move must come from a search, which prints the thinking and the
    // statistics checked below.
    engine.send("use_book off");
    engine.send("st 0.3");
    engine.send("go");
    bool found = false;
    const auto lines = engine.read_until("egtb probes", 30, &found);
    ASSERT_TRUE(found);
    // The final report: head, statistics and the engine's move afterwards.
    bool final_line = false;
    // The final report's head carries "f." or "u." before the move number; either counts.
    for (const auto& l : lines)
        if (l.find("f.  1. ") != std::string::npos || l.find("u.  1. ") != std::string::npos)
            final_line = true;
    EXPECT_TRUE(final_line);
    EXPECT_NE(vlek_test::last_line_with(lines, "egtb probes"), "");
    // The statistics come before the engine's move; waiting for the next prompt shows the search
    // ended in a played move and not only in a report.
    const auto after = engine.read_until("white ( 1): ", 30, &found);
    EXPECT_TRUE(found);
    engine.send("quit");
    engine.finish(30);
}

// The deepest iteration of a console search: the depth field of its
// thinking lines ("  20   0.000   0.27  1.   1. e4"), read until the search's
// final statistics.
int deepest_console_iteration(VlekProcess& engine) {
    engine.send("go");
    int deepest = 0;
    // Thinking lines are collected until the statistics line, and each is parsed for its depth
    // field.
    for (const std::string& line : engine.read_until("egtb probes", 60)) {
        char mark[8] = "";
        long nodes = 0;
        double seconds = 0;
        double score = 0;
        int depth = 0;
        // Only lines that yield all five fields count; other output gives fewer matches and is
        // skipped. Example: "  20   0.000   0.27  1.   1. e4" gives nodes 20, seconds 0.000, score
        // 0.27, depth 1 and mark ".", because %d stops before the dot.
        if (std::sscanf(line.c_str(), "%ld %lf %lf %d%7s", &nodes, &seconds, &score, &depth,
                        mark) == 5)
            deepest = std::max(deepest, depth);
    }
    return deepest;
}

TEST(SearchCommands, DepthLimitAndTheTimeControlThatClearsIt) {
    VlekProcess limited(VLEK_EXECUTABLE);
    limited.send("use_book off");
    limited.send("pos_learn 0");
    limited.send("sd 2");
    limited.send("post");
    // sd 2 must cap the iterations at exactly 2.
    EXPECT_EQ(deepest_console_iteration(limited), 2);
    // tu reports the deepest ply the search reached, beyond its iterations.
    limited.send("tu");
    // The answer follows the prompt for Black's move.
    const std::string tu = vlek_test::last_line_with(limited.read_until("black ( 1): tu=", 10),
                                                     "black ( 1): tu=");
    // A maxdepth of 0 would mean tu reports nothing of the search just run.
    EXPECT_EQ(tu.find("maxdepth = 0"), std::string::npos) << tu;
    EXPECT_NE(tu.find("maxdepth = "), std::string::npos) << tu;

    // "level" replaces the depth limit with a time control (60 s for the game).
    VlekProcess timed(VLEK_EXECUTABLE);
    timed.send("use_book off");
    timed.send("pos_learn 0");
    timed.send("sd 1");
    timed.send("level 0 1 0");
    timed.send("post");
    // Even after sd 1, the time control lets the search go past depth 1.
    EXPECT_GT(deepest_console_iteration(timed), 1);
}

TEST(SearchCommands, NodeLimitStopsTheSearch) {
    VlekProcess engine(VLEK_EXECUTABLE);
    engine.send("use_book off");
    engine.send("pos_learn 0");
    engine.send("nodes 3000");
    engine.send("post");
    engine.send("go");
    const auto lines = engine.read_until("egtb probes", 60);
    long nodes = -1;
    for (const std::string& line : lines)
        if (line.find(" Nodes, ") != std::string::npos) nodes = std::atol(line.c_str());
    // The accepted count is at least the limit and below twice it.
    EXPECT_GE(nodes, 3000);
    EXPECT_LT(nodes, 6000);
}

}  // namespace
