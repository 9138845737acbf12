/*
 * Runs one UCI engine process for the match. start launches it and completes the uci and isready
 * handshake with its options; new_game resets it between games. go sends the position and both
 * clocks, then waits for "bestmove" until the mover's clock plus a grace period runs out. It then
 * sends "stop" once and allows one more second before killing the engine. wait_for is the shared
 * reader that skips lines until one exact word.
 */
#include "uci_player.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "referee.h"

namespace match {

namespace {

constexpr double kHandshakeSeconds = 30;
constexpr double kStopAnswerSeconds = 1;
constexpr double kQuitSeconds = 2;

// Truncates to whole milliseconds and clamps negatives: 0.1 s gives "100", and -0.2 s gives "0".
std::string milliseconds(double seconds) {
    return std::to_string(std::max<long long>(0, std::llround(std::floor(seconds * 1000))));
}

}  // namespace

UciPlayer::UciPlayer(std::string name, std::string executable, Options options)
    : name_(std::move(name)), executable_(std::move(executable)), options_(std::move(options)) {}

// Lines other than the exact `word` are skipped. The timeout message shows `seconds` truncated to
// a whole number.
std::optional<std::string> UciPlayer::wait_for(const std::string& word, double seconds) {
    const double deadline = now_seconds() + seconds;
    std::string line;
    for (;;) {
        switch (process_.read_line(line, deadline)) {
            case ChildProcess::Read::line:
                if (line == word) return std::nullopt;
                break;
            case ChildProcess::Read::timeout:
                return name_ + " did not answer \"" + word + "\" within " +
                       std::to_string(static_cast<int>(seconds)) + " s";
            case ChildProcess::Read::closed:
                return name_ + " stopped before \"" + word + "\" (" + process_.describe_end() + ")";
        }
    }
}

std::optional<std::string> UciPlayer::start() {
    // Called first so that start also relaunches an engine that quit or failed.
    process_.stop(0);
    if (auto error = process_.start({executable_})) return error;
    process_.send("uci");
    if (auto error = wait_for("uciok", kHandshakeSeconds)) return error;
    // Options go between "uciok" and "isready"; "readyok" then shows the engine has read them,
    // though their effect is not checked.
    for (const auto& [option, value] : options_)
        process_.send("setoption name " + option + " value " + value);
    process_.send("isready");
    return wait_for("readyok", kHandshakeSeconds);
}

std::optional<std::string> UciPlayer::new_game() {
    process_.send("ucinewgame");
    process_.send("isready");
    return wait_for("readyok", kHandshakeSeconds);
}

SearchReply UciPlayer::go(const std::vector<std::string>& moves, double white_clock,
                          double black_clock, double increment, bool white_to_move,
                          double grace_seconds) {
    SearchReply reply;
    const std::string go_text = "go wtime " + milliseconds(white_clock) + " btime " +
                                milliseconds(black_clock) + " winc " + milliseconds(increment) +
                                " binc " + milliseconds(increment);
    // Taken before sending, so reply.seconds also counts the time spent writing the commands.
    const double started = now_seconds();
    if (!process_.send(position_command(moves)) || !process_.send(go_text)) {
        reply.kind = SearchReply::Kind::crashed;
        reply.detail = name_ + " stopped (" + process_.describe_end() + ")";
        return reply;
    }
    const double own_clock = white_to_move ? white_clock : black_clock;
    // Only the mover's own clock sets the deadline; the opponent's clock plays no part.
    double deadline = started + own_clock + grace_seconds;
    bool stop_sent = false;
    std::string line;
    for (;;) {
        const auto r = process_.read_line(line, deadline);
        if (r == ChildProcess::Read::closed) {
            // stop runs before describe_end, whose text goes into the detail; the fault test
            // expects "killed by signal 11" here.
            process_.stop(kQuitSeconds);
            reply.kind = SearchReply::Kind::crashed;
            reply.detail = name_ + " stopped while searching (" + process_.describe_end() + ")";
            return reply;
        }
        if (r == ChildProcess::Read::timeout) {
            if (stop_sent) {
                process_.stop(0);
                reply.kind = SearchReply::Kind::out_of_time;
                reply.detail = name_ + " gave no move, not even after \"stop\"; killed";
                return reply;
            }
            // The first timeout sends "stop" and allows kStopAnswerSeconds more; a second timeout
            // kills the engine.
            process_.send("stop");
            stop_sent = true;
            deadline = now_seconds() + kStopAnswerSeconds;
            continue;
        }
        // "info" and other lines are skipped until "bestmove".
        if (line.rfind("bestmove", 0) != 0) continue;
        reply.seconds = now_seconds() - started;
        std::istringstream words(line);
        std::string word;
        // The first word is "bestmove" and the second is the move; a trailing "ponder" word is
        // ignored.
        words >> word >> reply.move;
        // Any answer after "stop" loses on time, even a legal move.
        if (stop_sent) {
            reply.kind = SearchReply::Kind::out_of_time;
            reply.detail =
                name_ + " answered only after \"stop\", " + std::to_string(reply.seconds) + " s";
            return reply;
        }
        // A "bestmove" with no move word is a bad answer; otherwise kind stays `move`.
        if (reply.move.empty()) {
            reply.kind = SearchReply::Kind::bad_answer;
            reply.detail = name_ + " answered \"" + line + "\"";
        }
        return reply;
    }
}

void UciPlayer::quit() {
    // "quit" is sent first, and stop then waits up to kQuitSeconds for the process to end.
    process_.send("quit");
    process_.stop(kQuitSeconds);
}

}  // namespace match
