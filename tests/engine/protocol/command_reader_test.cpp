// The line reader: statuses while pondering under xboard and UCI, quit and
// end of input, moves before commands, and lines arriving during a search.
#include "engine/protocol/command_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "engine/board/board.h"
#include "engine/board/movegen.h"
#include "engine/board/notation.h"
#include "engine/protocol/clock.h"
#include "engine/protocol/driver_state.h"
#include "engine/protocol/output.h"
#include "engine/protocol/stdin_reader.h"
#include "engine/search/zobrist.h"
#include "engine/tools/game_record.h"

namespace vlek {
namespace {

// Drives read_and_execute_input through a pipe that stands in for standard input, with the
// engine's globals reset for each test.
class CommandReaderTest : public ::testing::Test {
  protected:
    // Runs once for the whole suite, before any SetUp, building the board, move, hash and clock
    // tables.
    static void SetUpTestSuite() {
        init_distance_tables();
        init_move_tables();
        init_zobrist();
        clocks_init();
    }
    // Zeroes every output channel so the reader prints nothing. It then resets the driver, engine
    // state and pending line, and starts a new game.
    void SetUp() override {
        init_output_channels();
        for (int& channel : output_state.channels) channel = 0;
        driver = DriverState{};
        engine_state = engine_normal;
        command_reader.pending_flag = 0;
        new_game(1);
    }
    void TearDown() override {
        engine_state = engine_normal;
        // Points the reader back at descriptor 0 so that no later test reads the closed pipe.
        stdin_reader_reset(0);
    }
    // Feeds `input` as standard input and runs the reader once.
    int read_once(const std::string& input, int& status) {
        // The whole input is written and the write end closed before reading, so the reader sees
        // end of input right after the text: "rem only\n" ends with status 0.
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        // The input must fit in the pipe's buffer, because nothing reads while this write runs.
        EXPECT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
        ::close(fds[1]);
        stdin_reader_reset(fds[0]);
        const int move = read_and_execute_input(status);
        ::close(fds[0]);
        return move;
    }
};

// One call of the reader: engine state, the dialect and force flags to set, the input, and whether
// a move, which status and which pending line are expected.
struct ReaderCase {
    const char* what;
    int state;
    int xboard;
    int uci;
    int force;
    const char* input;
    bool move_expected;
    int status;
    const char* pending = nullptr;  // the line kept to run after the pondering, if any
};

// Status 1 follows a move. Status 0 means quit or end of input, 10 means pondering goes on, and -1
// means it ends. Under UCI, 5 is ponderhit, 1 is stop and 2 is isready. Outside pondering, unknown
// or illegal lines are skipped until a move arrives.
TEST_F(CommandReaderTest, StatusesByDialectAndState) {
    const ReaderCase cases[] = {
        {"a move", engine_normal, 0, 0, 0, "e4\n", true, 1},
        {"a move after commands", engine_normal, 0, 0, 0, "rem x\n\n   \nst 5\nd4\n", true, 1},
        {"quit by its prefix", engine_normal, 0, 0, 0, "q\n", false, 0},
        {"end of input", engine_normal, 0, 0, 0, "rem only\n", false, 0},
        {"illegal lines are skipped", engine_normal, 0, 0, 0, "e5\nhashx 1\nNf3\n", true, 1},
        // Clock and setting lines run and the pondering goes on at once:
        // the reader does not wait for the line after them.
        {"xboard ponder: otim goes on pondering", engine_pondering, 1, 0, 0, "otim 100\ne4\n",
         false, 10},
        {"xboard ponder: time goes on pondering", engine_pondering, 1, 0, 0, "time 100\n", false,
         10},
        {"xboard ponder: hard goes on pondering", engine_pondering, 1, 0, 0, "hard\n", false, 10},
        {"xboard ponder: post goes on pondering", engine_pondering, 1, 0, 0, "post\n", false, 10},
        {"xboard ponder: nopost goes on pondering", engine_pondering, 1, 0, 0, "nopost\n", false,
         10},
        {"console ponder: display goes on pondering", engine_pondering, 0, 0, 0, "d\n", false, 10},
        {"xboard ponder: easy switches it off and ends it", engine_pondering, 1, 0, 0, "easy\n",
         false, -1},
        {"xboard ponder: flag 8 goes on pondering", engine_pondering, 1, 0, 0, "ping 7\n", false,
         10},
        {"xboard ponder: flags 0 end it and run afterwards", engine_pondering, 1, 0, 0, "sd 5\n",
         false, -1, "sd 5"},
        {"xboard ponder: remove ends it and runs afterwards", engine_pondering, 1, 0, 0, "remove\n",
         false, -1, "remove"},
        {"console ponder: undo ends it and runs afterwards", engine_pondering, 0, 0, 0, "undo\n",
         false, -1, "undo"},
        {"xboard ponder: a word matches as when not pondering", engine_pondering, 1, 0, 0, "s 3\n",
         false, -1, "s 3"},
        {"xboard ponder: an illegal line ends it", engine_pondering, 1, 0, 0, "hashx 1\n", false,
         -1},
        {"xboard ponder: any command in force mode", engine_pondering, 1, 0, 1, "otim 100\n", false,
         -1},
        {"uci ponder: ponderhit", engine_pondering, 0, 1, 0, "ponderhit\n", false, 5},
        {"uci ponder: stop", engine_pondering, 0, 1, 0, "stop\n", false, 1},
        {"uci ponder: a command returning 0", engine_pondering, 0, 1, 0, "isready\n", false, 2},
        {"uci ponder: flags 0 are illegal", engine_pondering, 0, 1, 0, "sd 5\n", false, -1},
    };
    // The reader's state is global, so each case sets every field again; pondering is turned on
    // only for the pondering cases.
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        engine_state = c.state;
        driver.xboard_mode = c.xboard;
        driver.uci_mode = c.uci;
        driver.force_mode = c.force;
        driver.do_ponder = c.state == engine_pondering ? 1 : 0;
        command_reader.pending_flag = 0;
        command_reader.pending_input.clear();
        // Starts at -99 so a reader that never sets the status fails every status check.
        int status = -99;
        const int move = read_once(c.input, status);
        // Only whether a move came back is checked, not which move.
        EXPECT_EQ(move != 0, c.move_expected);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(command_reader.pending_flag, c.pending != nullptr ? 1 : 0);
        if (c.pending != nullptr) {
            EXPECT_EQ(command_reader.pending_input, c.pending);
        }
    }
    // Clears the pending line so it cannot leak into the next test.
    command_reader.pending_flag = 0;
}

// Blank lines give 0, and "." (flags 15) runs inside the search and also gives 0. Other lines give
// 1 and are kept pending with trailing blanks cut; a later line replaces an earlier one.
TEST_F(CommandReaderTest, LinesDuringASearch) {
    EXPECT_EQ(handle_input_during_search("   "), 0);
    EXPECT_EQ(command_reader.pending_flag, 0);
    EXPECT_EQ(handle_input_during_search("."), 0);  // flag 2: runs inside the search
    EXPECT_EQ(command_reader.pending_flag, 0);
    EXPECT_EQ(handle_input_during_search("post"), 1);  // no flag 2: stops the search, runs afterwards
    EXPECT_EQ(command_reader.pending_flag, 1);
    EXPECT_EQ(command_reader.pending_input, "post");
    EXPECT_EQ(handle_input_during_search("e4  "), 1);
    EXPECT_EQ(command_reader.pending_input, "e4");
    // The pending line is the first one read afterwards.
    int status = 0;
    // With empty input the pending "e4" is read before standard input, so a move returns with
    // status 1 and the pending flag is cleared.
    EXPECT_NE(read_once("", status), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(command_reader.pending_flag, 0);
}

}  // namespace
}  // namespace vlek
