// The node checkpoint called directly: the interval to the next checkpoint
// in every search state, the stop when the time is up, the UCI statistics
// every 4 s, and the polling of standard input (a pipe here) during a
// search: "." and commands that run at once let the search go on, any
// other line stops it and is kept, end of input stops it.
//
// The search clock is set back to fake the time a search has run. The
// checkpoint reads the clock once, somewhere between the test's readings
// before and after the call, so each expected interval is the range between
// the rule applied at those two readings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/board/driver_links.h"
#include "engine/protocol/clock.h"
#include "engine/protocol/command_reader.h"
#include "engine/protocol/driver_state.h"
#include "engine/protocol/output.h"
#include "engine/protocol/stdin_reader.h"
#include "engine/protocol/thinking_output.h"
#include "engine/search/root_search.h"
#include "engine/search/search.h"
#include "engine/search/search_params.h"
#include "engine/search/supervision.h"
#include "node_search_fixture.h"

namespace {

using namespace vlek;
using testing_support::fresh_search;
using testing_support::set_position;

// Italian opening, White to move.
constexpr const char* kFen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";

// Standard input from a pipe holding `text`; the writing end stays open
// (no more input yet) unless `ended`.
class PipedInput {
  public:
    PipedInput(const std::string& text, bool ended) {
        EXPECT_EQ(::pipe(fds_), 0);
        if (!text.empty()) {
            EXPECT_EQ(::write(fds_[1], text.data(), text.size()),
                      static_cast<ssize_t>(text.size()));
        }
        if (ended) close_writer();
        stdin_reader_reset(fds_[0]);
    }
    ~PipedInput() {
        stdin_reader_reset(0);
        close_writer();
        ::close(fds_[0]);
    }
    PipedInput(const PipedInput&) = delete;
    PipedInput& operator=(const PipedInput&) = delete;

  private:
    void close_writer() {
        if (fds_[1] >= 0) ::close(fds_[1]);
        fds_[1] = -1;
    }
    int fds_[2] = {-1, -1};
};

// The search clock as if the search had run `seconds`.
void search_has_run(double seconds) {
    clock_stamp(&search_start);
    search_start.ms -= static_cast<std::uint32_t>(seconds * 1000.0 + 0.5);
}

class Checkpoint : public ::testing::Test {
  protected:
    void SetUp() override {
        init_output_channels();
        driver.uci_mode = 0;
        driver.xboard_mode = 0;
        engine_state = engine_normal;
        saved_ = search_params;
        command_reader.pending_flag = 0;
        command_reader.pending_input.clear();
        set_position(kFen);
        fresh_search(0);
        start_checkpoint_clock();
        current_limit = 1000.0;
    }
    void TearDown() override {
        driver.uci_mode = 0;
        driver.xboard_mode = 0;
        engine_state = engine_normal;
        search_params = saved_;
        command_reader.pending_flag = 0;
        command_reader.pending_input.clear();
    }
    search_params_t saved_{};
};

// How the interval of a case is worked out.
enum class Rule {
    stop,          // time is up: the checkpoint stops the search
    capped,        // 0.05 s of nodes (the longest interval)
    quarter_left,  // a quarter of the time left, in nodes
};

struct IntervalCase {
    const char* what;
    int state;
    bool node_limit;
    double elapsed;  // seconds the search has run
    double left;     // current limit - elapsed
    std::uint64_t nodes;
    Rule rule;
};

TEST_F(Checkpoint, IntervalFollowsTheSearchStateAndTheTimeLeft) {
    const IntervalCase cases[] = {
        {"normal search, time left", engine_normal, false, 10.0, 5.0, 1'000'000, Rule::capped},
        {"normal search, 0.16 s left", engine_normal, false, 10.0, 0.16, 1'000'000,
         Rule::quarter_left},
        {"normal search, 0.005 s left", engine_normal, false, 10.0, 0.005, 1'000'000, Rule::stop},
        {"normal search, time over", engine_normal, false, 10.0, -1.0, 1'000'000, Rule::stop},
        {"node limit, time over", engine_normal, true, 10.0, -1.0, 1'000'000, Rule::capped},
        {"pondering, time over", engine_pondering, false, 10.0, -1.0, 1'000'000, Rule::capped},
        {"analysing, time over", engine_analysing, false, 10.0, -1.0, 1'000'000, Rule::capped},
        {"slow search: at least 100 nodes", engine_normal, false, 10.0, 5.0, 2'000, Rule::capped},
        {"start of a search: at least 0.05 s counted", engine_normal, false, 0.0, 5.0, 5'000,
         Rule::capped},
    };
    PipedInput no_input("", false);
    for (const IntervalCase& c : cases) {
        engine_state = c.state;
        search_params.node_limit = c.node_limit ? 50'000'000 : -1;
        search_stats.nodes = c.nodes;
        search_params.next_checkpoint = c.nodes;
        current_limit = c.elapsed + c.left;
        search_has_run(c.elapsed);

        const double before = search_elapsed();
        const int result = node_checkpoint();
        const double after = search_elapsed();

        if (c.rule == Rule::stop) {
            EXPECT_EQ(result, 1) << c.what;
            EXPECT_EQ(search_params.next_checkpoint, c.nodes) << c.what;
            continue;
        }
        EXPECT_EQ(result, 0) << c.what;
        auto interval_at = [&](double e) {
            e = std::max(e, 0.05);
            const double seconds = c.rule == Rule::capped ? 0.05 : (current_limit - e) * 0.25;
            const double nodes = static_cast<double>(c.nodes) / e * seconds;
            return std::max<std::uint64_t>(100, static_cast<std::uint64_t>(nodes));
        };
        const std::uint64_t interval = search_params.next_checkpoint - c.nodes;
        EXPECT_GE(interval, interval_at(after)) << c.what;
        EXPECT_LE(interval, interval_at(before)) << c.what;
    }
    // The numbers the rule gives at the nominal times.
    search_stats.nodes = 1'000'000;
    engine_state = engine_normal;
    search_params.node_limit = -1;
    current_limit = 15.0;
    search_has_run(10.0);
    ASSERT_EQ(node_checkpoint(), 0);
    EXPECT_NEAR(static_cast<double>(search_params.next_checkpoint - 1'000'000), 5000.0, 100.0);
    search_stats.nodes = 2'000;
    ASSERT_EQ(node_checkpoint(), 0);
    EXPECT_EQ(search_params.next_checkpoint, 2'100u);
}

// Under UCI "info nps" comes at most every 4 seconds of a search and again
// as soon as a new search has begun (its clock is below the last line's).
TEST_F(Checkpoint, UciStatisticsEveryFourSeconds) {
    PipedInput no_input("", false);
    driver.uci_mode = 1;
    current_limit = 1000.0;
    search_stats.nodes = 100'000;
    struct Step {
        double elapsed;
        bool printed;
    };
    const Step steps[] = {
        {5.0, true},   // first line of the search
        {7.0, false},  {8.5, false}, {9.5, true},
        {1.0, true},   // a new search
        {3.0, false},  {5.5, true},
    };
    for (const Step& s : steps) {
        search_has_run(s.elapsed);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(node_checkpoint(), 0);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("info nps ") != std::string::npos, s.printed)
            << "at " << s.elapsed << " s: " << out;
    }
}

struct PollCase {
    const char* what;
    int state;
    int xboard;
    const char* input;
    bool ended;  // end of input after `input`
    int result;
    const char* printed;  // expected in the output, or nullptr
    const char* pending;  // the line kept for after the search, or nullptr
};

TEST_F(Checkpoint, InputDuringTheSearch) {
    const PollCase cases[] = {
        {"no input", engine_normal, 0, "", false, 0, nullptr, nullptr},
        {"statistics", engine_normal, 0, ".\n", false, 0, " nodes, ", nullptr},
        {"statistics, analysing", engine_analysing, 0, ".\n", false, 0, " nodes, ", nullptr},
        {"statistics, xboard", engine_analysing, 2, ".\n", false, 0, "stat01: ", nullptr},
        {"a command run at once", engine_normal, 0, "noise 7\n", false, 0, nullptr, nullptr},
        {"a command for later", engine_normal, 0, "new\n", false, 1, nullptr, "new"},
        {"a move for later", engine_normal, 0, "Nc3\n", false, 1, nullptr, "Nc3"},
        {"end of input", engine_normal, 0, "", true, 1, nullptr, nullptr},
    };
    for (const PollCase& c : cases) {
        engine_state = c.state;
        driver.xboard_mode = c.xboard;
        thinking.noise = 0;
        command_reader.pending_flag = 0;
        command_reader.pending_input.clear();
        search_stats.nodes = 20'000;
        search_has_run(1.0);
        PipedInput input(c.input, c.ended);
        ::testing::internal::CaptureStdout();
        const int result = node_checkpoint();
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, c.result) << c.what;
        if (c.printed != nullptr) {
            EXPECT_NE(out.find(c.printed), std::string::npos) << c.what;
        }
        if (c.pending != nullptr) {
            EXPECT_EQ(command_reader.pending_flag, 1) << c.what;
            EXPECT_EQ(command_reader.pending_input, c.pending) << c.what;
        } else {
            EXPECT_EQ(command_reader.pending_flag, 0) << c.what;
        }
        if (std::string(c.input) == "noise 7\n") {
            EXPECT_EQ(thinking.noise, 7u) << c.what;
        }
    }
    thinking.noise = 0;
}

// A line read together with the one that started the search before (and
// kept then) is taken at the first checkpoint, before anything typed
// later: while pondering it runs (a ping is answered and the pondering
// goes on, a force ends it); a normal search stops for it without reading on.
struct KeptCase {
    const char* what;
    int state;
    const char* kept;
    int result;
    const char* printed;  // expected in the output, or nullptr
    bool force_after;
    const char* kept_after;  // the pending line afterwards, or nullptr
};

TEST_F(Checkpoint, ALineKeptBeforeTheSearchIsTakenFirst) {
    const KeptCase cases[] = {
        {"ping while pondering", engine_pondering, "ping 7", 0, "pong 7", false, nullptr},
        {"force while pondering", engine_pondering, "force", 1, nullptr, true, nullptr},
        {"a command during a normal search", engine_normal, "sd 5", 1, nullptr, false, "sd 5"},
    };
    for (const KeptCase& c : cases) {
        engine_state = c.state;
        driver.xboard_mode = 2;
        driver.force_mode = 0;
        thinking.noise = 0;
        command_reader.pending_input = c.kept;
        command_reader.pending_flag = 1;
        search_stats.nodes = 20'000;
        search_has_run(1.0);
        // A line typed later, which runs at once when it is read.
        PipedInput later("noise 9\n", false);
        ::testing::internal::CaptureStdout();
        const int result = node_checkpoint();
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, c.result) << c.what;
        if (c.printed != nullptr) {
            EXPECT_NE(out.find(c.printed), std::string::npos) << c.what << ": " << out;
        }
        EXPECT_EQ(driver.force_mode, c.force_after ? 1 : 0) << c.what;
        EXPECT_EQ(command_reader.pending_flag, c.kept_after != nullptr ? 1 : 0) << c.what;
        if (c.kept_after != nullptr) {
            EXPECT_EQ(command_reader.pending_input, c.kept_after) << c.what;
        }
        EXPECT_EQ(thinking.noise, 0u) << c.what << ": the later line was read first";
    }
    driver.force_mode = 0;
    thinking.noise = 0;
}

// The node search reaches the checkpoint at the node count it was given
// and polls from then on: lines that let the search go on leave its result
// and node count as they are without polling; a line for later aborts it.
// (The position is set again before each search: a capture taken back
// leaves the piece lists, and so the move order, changed.)
TEST_F(Checkpoint, TheNodeSearchPollsAtItsCheckpoints) {
    const int side = 0;
    std::uint16_t pv[kPvLength];
    const int unpolled = search_node(-kInfinity, kInfinity, side, 4 * kOnePly, 1, pv, 0, 0);
    const std::uint64_t unpolled_nodes = search_stats.nodes;
    const std::uint16_t unpolled_move = pv[0];
    ASSERT_GT(unpolled_nodes, 1000u);

    struct Case {
        const char* what;
        const char* input;
        bool aborted;
    };
    const Case cases[] = {
        {"nothing typed", "", false},
        {"statistics", ".\n", false},
        {"a command run at once", "noise 0\n.\n", false},
        {"a line for later", "new\n", true},
    };
    for (const Case& c : cases) {
        PipedInput input(c.input, false);
        set_position(kFen);
        fresh_search(0);
        search_params.next_checkpoint = 1;  // the first node
        current_limit = 1000.0;
        search_has_run(0.0);
        ::testing::internal::CaptureStdout();
        const int v = search_node(-kInfinity, kInfinity, side, 4 * kOnePly, 1, pv, 0, 0);
        const std::string out = ::testing::internal::GetCapturedStdout();
        if (c.aborted) {
            EXPECT_EQ(search_abort, 1) << c.what;
            EXPECT_EQ(v, 0) << c.what;
            EXPECT_EQ(search_stats.nodes, 1u) << c.what;
            EXPECT_EQ(command_reader.pending_input, "new") << c.what;
        } else {
            EXPECT_EQ(search_abort, 0) << c.what;
            EXPECT_EQ(v, unpolled) << c.what;
            EXPECT_EQ(pv[0], unpolled_move) << c.what;
            EXPECT_EQ(search_stats.nodes, unpolled_nodes) << c.what;
            // Polled at least every 100 nodes: every line typed was read.
            const std::size_t stats = out.find(" nodes, ");
            EXPECT_EQ(stats != std::string::npos, std::string(c.input).find('.') != std::string::npos)
                << c.what << ": " << out;
        }
    }
    search_abort = 0;
}

}  // namespace
