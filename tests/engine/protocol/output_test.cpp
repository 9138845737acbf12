// Output channels, the log file and automatic log numbering.
#include "engine/protocol/output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/protocol/command_handlers.h"
#include "engine/protocol/driver_state.h"

namespace vlek {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test; automatic logs are written there through log_path.
class OutputTest : public ::testing::Test {
  protected:
    // The folder name holds the process id and the test name, so runs and tests never share files.
    // It is removed first in case an earlier run left it.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vlek_output_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The log is closed before output_state is replaced, so the open file is not lost
        // unclosed.
        close_log_file();
        output_state = OutputState{};
        driver = DriverState{};
        init_output_channels();
        // The trailing slash lets auto_log_name join the folder and file name directly.
        output_state.log_path = dir_.string() + "/";
    }
    void TearDown() override {
        // The log is closed before its folder is removed.
        close_log_file();
        fs::remove_all(dir_);
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Creates automatic log n holding one "x", which looks like a log from an earlier run.
    void touch(int n) { std::ofstream(auto_log_name(n)) << "x"; }

    fs::path dir_;
};

struct ChannelCase {
    int mode;
    std::vector<int> on;
};

// At the start every channel is on except 2 and 11. Mode 1 turns off 9, 12, 13 and 14. Mode 0
// restores the start, and mode 2 keeps only 16 and 17. Channel 1 follows post and nopost.
TEST_F(OutputTest, ChannelSetsOfTheDialects) {
    std::vector<int> start(kOutputLevels, 1);
    start[2] = 0;
    start[11] = 0;
    EXPECT_EQ(std::vector<int>(output_state.channels, output_state.channels + kOutputLevels),
              start);

    set_output_mode(1);  // xboard on: 9, 12, 13, 14 off
    std::vector<int> xboard = start;
    for (int level : {9, 12, 13, 14}) xboard[level] = 0;
    EXPECT_EQ(std::vector<int>(output_state.channels, output_state.channels + kOutputLevels),
              xboard);

    set_output_mode(0);  // xboard off: back on
    EXPECT_EQ(std::vector<int>(output_state.channels, output_state.channels + kOutputLevels),
              start);

    set_output_mode(2);  // UCI: only 16 and 17
    std::vector<int> uci(kOutputLevels, 0);
    uci[16] = 1;
    uci[17] = 1;
    EXPECT_EQ(std::vector<int>(output_state.channels, output_state.channels + kOutputLevels), uci);

    set_post(0);
    EXPECT_EQ(output_state.channels[1], 0);
    cmd_post("");
    EXPECT_EQ(output_state.channels[1], 1);
    cmd_nopost("");
    EXPECT_EQ(output_state.channels[1], 0);
}

// Under UCI the log takes lines that are not shown, such as normal output and input echo, but
// never search statistics or UCI info. An empty argument closes the log.
TEST_F(OutputTest, LogGetsEverythingButStatisticsAndUciInfo) {
    const std::string name = (dir_ / "game.log").string();
    cmd_log(name.c_str());
    ASSERT_NE(output_state.log_file, nullptr);
    set_output_mode(2);
    print(kLevelNormal, "normal %d\n", 8);   // not shown under UCI, logged
    print(kLevelInputEcho, "input: x\n");    // off, logged
    print(kLevelSearchStats, "stats\n");     // never logged
    print(kLevelUciInfo, "info depth 1\n");  // never logged
    print(kLevelUciReply, "readyok\n");      // shown and logged
    cmd_log("");
    EXPECT_EQ(output_state.log_file, nullptr);
    EXPECT_EQ(read(name), "normal 8\ninput: x\nreadyok\n");
}

// With comm_only under xboard, only shown lines and input echo reach the log.
TEST_F(OutputTest, CommOnlyUnderXboardLogsWhatIsShownAndInput) {
    const std::string name = (dir_ / "comm.log").string();
    cmd_log(name.c_str());
    driver.xboard_mode = 1;
    output_state.comm_only = 1;
    set_output_mode(1);
    print(kLevelMoveEcho, "white ( 1): e4\n");  // off under xboard: not logged
    print(kLevelInputEcho, "input: e4\n");      // input echo: logged
    print(kLevelNormal, "move e5\n");           // shown: logged
    close_log_file();
    EXPECT_EQ(read(name), "input: e4\nmove e5\n");
}

// "off" leaves the file open. A failed open keeps the previous log and writes its message there.
// loga reopens the same file for appending, so earlier lines stay.
TEST_F(OutputTest, LogOffKeepsTheFileAndFailedOpenKeepsThePrevious) {
    const std::string name = (dir_ / "keep.log").string();
    cmd_log(name.c_str());
    std::FILE* first = output_state.log_file;
    ASSERT_NE(first, nullptr);
    cmd_log("off");
    EXPECT_EQ(output_state.log_file, first);
    const std::string bad = (dir_ / "no/such/folder/x.log").string();
    cmd_log(bad.c_str());  // the message about it goes into the log that stays
    EXPECT_EQ(output_state.log_file, first);
    print(kLevelNormal, "line\n");
    cmd_loga(name.c_str());  // append mode replaces it
    print(kLevelNormal, "more\n");
    close_log_file();
    EXPECT_EQ(read(name), "Could not open \"" + bad +
                              "\" in mode w: Winboard does not like my error message\n"
                              "line\nmore\n");
}

// An empty argument turns automatic logs on and opens number 1. The next number is opened only
// after the game has had a move, and "0" turns them off and closes the log.
TEST_F(OutputTest, AutomaticLogsCountUpAfterAMove) {
    cmd_auto_log("");
    EXPECT_EQ(output_state.auto_log, 1);
    EXPECT_EQ(output_state.log_counter, 1);
    EXPECT_TRUE(fs::exists(auto_log_name(1)));
    EXPECT_EQ(fs::path(auto_log_name(1)).filename(), "vlek0001.log");
    open_next_auto_log();  // no move yet: the open log is kept
    EXPECT_EQ(output_state.log_counter, 1);
    output_state.game_has_move = 1;
    open_next_auto_log();
    EXPECT_EQ(output_state.log_counter, 2);
    EXPECT_TRUE(fs::exists(auto_log_name(2)));
    cmd_auto_log("0");
    EXPECT_EQ(output_state.auto_log, 0);
    EXPECT_EQ(output_state.log_file, nullptr);
}

// From a counter of 0 the search skips the existing 1 to 5 and opens 6. When 9999 exists it is
// appended to rather than passed, which the file's "x" followed by the new line shows.
TEST_F(OutputTest, AutomaticLogSearchFindsTheEndOfTheRun) {
    for (int n = 1; n <= 5; ++n) touch(n);
    open_next_auto_log();
    EXPECT_EQ(output_state.log_counter, 6);
    close_log_file();

    output_state.log_counter = 0;
    touch(9999);
    open_next_auto_log();  // 9999 exists: appended to
    EXPECT_EQ(output_state.log_counter, 9999);
    print(kLevelNormal, "appended\n");
    close_log_file();
    EXPECT_EQ(read(auto_log_name(9999)), "xappended\n");
}

}  // namespace
}  // namespace vlek
