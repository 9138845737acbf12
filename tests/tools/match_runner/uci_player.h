// One side of a match: a UCI engine process, set up with its options and
// asked for moves under a clock.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"

namespace match {

// The engine's answer to one "go".
struct SearchReply {
    enum class Kind { move, crashed, out_of_time, bad_answer };
    Kind kind = Kind::move;
    std::string move;    // the "bestmove" word
    double seconds = 0;  // from sending "go" to reading "bestmove"
    std::string detail;  // what happened, for the faults
};

class UciPlayer {
  public:
    using Options = std::vector<std::pair<std::string, std::string>>;

    UciPlayer(std::string name, std::string executable, Options options);

    // Starts the engine, reads up to "uciok", sets the options and waits for
    // "readyok"; returns a message when any step fails.
    std::optional<std::string> start();

    // Tells the engine a new game begins and waits for "readyok".
    std::optional<std::string> new_game();

    // Sends the position and "go wtime .. btime .. winc .. binc .." (clocks in
    // seconds) and waits for "bestmove" until the side's own clock has run out
    // plus `grace_seconds`; an engine still silent then is stopped (killed
    // when "stop" does not help either).
    SearchReply go(const std::vector<std::string>& moves, double white_clock, double black_clock,
                   double increment, bool white_to_move, double grace_seconds);

    // True while the engine process has not ended.
    bool running() { return process_.running(); }

    // Ends the engine ("quit", then killed when it does not leave).
    void quit();

    const std::string& name() const { return name_; }

  private:
    std::optional<std::string> wait_for(const std::string& word, double seconds);
    std::string name_;
    std::string executable_;
    Options options_;
    ChildProcess process_;
};

}  // namespace match
