// The console setters of the search settings and the thinking output,
// through the engine binary: their parsing and their echoes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vlek_process.h"

namespace {

using vlek_test::VlekProcess;

struct SetterCase {
    const char* command;
    const char* echo;
};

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
    engine.send("echo setters done");
    bool found = false;
    const auto lines = engine.read_until("white ( 1): setters done", 30, &found);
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
    engine.send("st 0.3");
    engine.send("go");
    bool found = false;
    const auto lines = engine.read_until("egtb probes", 30, &found);
    ASSERT_TRUE(found);
    // The final report: head, statistics and the engine's move afterwards.
    bool final_line = false;
    for (const auto& l : lines)
        if (l.find("f.  1. ") != std::string::npos || l.find("u.  1. ") != std::string::npos)
            final_line = true;
    EXPECT_TRUE(final_line);
    EXPECT_NE(vlek_test::last_line_with(lines, "egtb probes"), "");
    const auto after = engine.read_until("white ( 1): ", 30, &found);
    EXPECT_TRUE(found);
    engine.send("quit");
    engine.finish(30);
}

}  // namespace
