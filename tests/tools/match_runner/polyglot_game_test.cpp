// vlek behind Debian's polyglot: the test speaks xboard to polyglot (which
// speaks UCI to vlek), plays whole games under a short clock answering each
// engine move with a legal move of its own, and checks every move polyglot
// reports from vlek against stockfish's list of legal moves; with "hard"
// polyglot also has vlek ponder on the test's time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "adjudication.h"
#include "child_process.h"
#include "game_board.h"
#include "referee.h"

namespace {

using match::ChildProcess;
using match::now_seconds;

constexpr double kStartSeconds = 30;
constexpr double kMoveGraceSeconds = 10;  // waited past vlek's own clock for a move
constexpr int kMoveLimit = 60;            // full moves before the test stops the game
// "level 2 0:01 0": a second more for every two moves. The time moves
// spend passing through polyglot is charged to vlek's clock without vlek
// seeing it: what vlek keeps in hand (a second) has to cover that for two
// moves, where under a sudden death clock it covers a whole game, which on
// a busy machine it may not.
constexpr int kSessionMoves = 2;
constexpr double kSessionSeconds = 1;

bool found(const char* path) {
    const std::string p = path;
    return !p.empty() && p.find("NOTFOUND") == std::string::npos;
}

bool is_result_line(const std::string& line) {
    return line.rfind("1-0", 0) == 0 || line.rfind("0-1", 0) == 0 || line.rfind("1/2-1/2", 0) == 0;
}

// What polyglot said after being asked for a move.
struct EngineAnswer {
    std::string move;    // the word after "move", when one came
    std::string result;  // a result line, when polyglot ended the game
    std::string error;   // anything that should not happen
    double seconds = 0;
};

EngineAnswer read_engine_move(ChildProcess& polyglot, double deadline, double started) {
    EngineAnswer answer;
    std::string line;
    for (;;) {
        const auto r = polyglot.read_line(line, deadline);
        if (r == ChildProcess::Read::timeout) {
            answer.error = "no move from polyglot in time";
            return answer;
        }
        if (r == ChildProcess::Read::closed) {
            answer.error = "polyglot stopped (" + polyglot.describe_end() + ")";
            return answer;
        }
        if (line.rfind("move ", 0) == 0) {
            answer.move = line.substr(5);
            answer.seconds = now_seconds() - started;
            return answer;
        }
        if (is_result_line(line)) {
            answer.result = line;
            return answer;
        }
        if (line.rfind("Illegal move", 0) == 0 || line.rfind("Error", 0) == 0 ||
            line.rfind("tellusererror", 0) == 0 || line == "resign") {
            answer.error = "polyglot said \"" + line + "\"";
            return answer;
        }
    }
}

// A small fixed pseudo-random sequence, so that every run plays the same replies.
class Chooser {
  public:
    std::size_t pick(std::size_t count) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::size_t>((state_ >> 33) % count);
    }

  private:
    std::uint64_t state_ = 20261214;
};

struct GameCase {
    const char* name;
    bool engine_white;
    bool ponder;  // "hard": polyglot lets vlek think on the test's time
};

class PolyglotGame : public ::testing::TestWithParam<GameCase> {};

TEST_P(PolyglotGame, EveryEngineMoveIsLegal) {
    if (!found(POLYGLOT_EXECUTABLE)) GTEST_SKIP() << "polyglot not found";
    if (!found(STOCKFISH_EXECUTABLE)) GTEST_SKIP() << "stockfish not found (the referee)";
    const bool engine_white = GetParam().engine_white;

    match::Referee referee;
    const auto referee_error = referee.start(STOCKFISH_EXECUTABLE);
    ASSERT_FALSE(referee_error) << *referee_error;

    ChildProcess polyglot;
    const auto start_error =
        polyglot.start({POLYGLOT_EXECUTABLE, "-noini", "-ec", VLEK_EXECUTABLE});
    ASSERT_FALSE(start_error) << *start_error;
    polyglot.send("xboard");
    polyglot.send("protover 2");
    {
        const double deadline = now_seconds() + kStartSeconds;
        std::string line;
        bool done = false;
        while (!done && polyglot.read_line(line, deadline) == ChildProcess::Read::line)
            done = line == "feature done=1";
        ASSERT_TRUE(done) << "polyglot did not finish its feature list";
    }
    polyglot.send("new");
    if (GetParam().ponder) polyglot.send("hard");
    polyglot.send("level 2 0:01 0");  // kSessionMoves, kSessionSeconds

    std::vector<std::string> moves;
    match::GameBoard board;
    Chooser chooser;
    double engine_clock = kSessionSeconds;
    double lowest_clock = engine_clock;
    int engine_moves = 0;
    std::string ending;
    bool engine_to_move = engine_white;
    bool first_engine_move = engine_white;  // "go" makes vlek play White

    while (ending.empty() && moves.size() < 2 * kMoveLimit) {
        auto examined = referee.examine(moves);
        ASSERT_TRUE(std::holds_alternative<match::PositionFacts>(examined))
            << std::get<std::string>(examined);
        const auto facts = std::get<match::PositionFacts>(examined);
        if (!moves.empty()) board.record_position(facts.legal_moves);
        if (const auto outcome = match::adjudicate(board, facts)) {
            ending = outcome->reason;
            break;
        }

        std::string move;
        if (engine_to_move) {
            const long centiseconds = std::lround(std::max(engine_clock, 0.0) * 100);
            polyglot.send("time " + std::to_string(centiseconds));
            polyglot.send("otim " + std::to_string(centiseconds));
            const double started = now_seconds();
            if (first_engine_move) {
                polyglot.send("go");
                first_engine_move = false;
            } else {
                polyglot.send("usermove " + moves.back());
            }
            const auto answer =
                read_engine_move(polyglot, started + engine_clock + kMoveGraceSeconds, started);
            ASSERT_TRUE(answer.error.empty())
                << answer.error << " after " << match::position_command(moves);
            if (!answer.result.empty()) {
                ending = "polyglot: " + answer.result;
                break;
            }
            move = answer.move;
            ASSERT_TRUE(facts.is_legal(move)) << "vlek played the illegal move " << move
                                              << " after " << match::position_command(moves);
            engine_clock -= answer.seconds;
            lowest_clock = std::min(lowest_clock, engine_clock);
            ASSERT_GT(engine_clock, 0)
                << "vlek ran out of time after " << match::position_command(moves);
            if (++engine_moves % kSessionMoves == 0) engine_clock += kSessionSeconds;
        } else {
            // Sent with the clocks when vlek is to answer it.
            move = facts.legal_moves[chooser.pick(facts.legal_moves.size())];
        }
        ASSERT_TRUE(board.apply(move)) << move;
        moves.push_back(move);
        engine_to_move = !engine_to_move;
    }
    polyglot.send("quit");
    polyglot.stop(5);
    EXPECT_EQ(polyglot.describe_end(), "exit status 0");
    // Either the game ended by the rules or the move limit was reached.
    RecordProperty("ending", ending.empty() ? "move limit" : ending);
    std::cout << "game of " << moves.size() << " half-moves, ended by "
              << (ending.empty() ? "the move limit" : ending) << "; vlek's clock " << engine_clock
              << " s, at its lowest " << lowest_clock << " s\n";
    EXPECT_GE(moves.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Games, PolyglotGame,
                         ::testing::Values(GameCase{"VlekWhite", true, false},
                                           GameCase{"VlekBlack", false, false},
                                           GameCase{"VlekWhitePondering", true, true},
                                           GameCase{"VlekBlackPondering", false, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
