/*
 * Asks a separate stockfish process about positions. examine sends the position, "d" and "go perft
 * 1", then reads lines until "Nodes searched:". Each "move: count" line adds a legal move, and the
 * "Checkers:" line sets in_check. The list is sorted so that is_legal can binary-search it.
 */
#include "referee.h"

#include <algorithm>

namespace match {

namespace {

// The limit for every referee answer, the "uci" handshake included.
constexpr double kAnswerSeconds = 10;

// "e2e4: 1" -> "e2e4"; "" for any other line.
std::string perft_move(const std::string& line) {
    const auto colon = line.find(':');
    // A colon at index 4 or 5 fits plain moves ("e2e4") and promotions ("e7e8q"); with no colon,
    // npos exceeds 5 and the line is rejected.
    if (colon < 4 || colon > 5) return "";
    const std::string move = line.substr(0, colon);
    // Indexing is safe because the colon check guarantees at least four characters.
    if (move[0] < 'a' || move[0] > 'h' || move[1] < '1' || move[1] > '8') return "";
    return move;
}

}  // namespace

bool PositionFacts::is_legal(const std::string& move) const {
    // Relies on the sort done at the end of examine.
    return std::binary_search(legal_moves.begin(), legal_moves.end(), move);
}

std::string position_command(const std::vector<std::string>& moves) {
    std::string text = "position startpos";
    if (!moves.empty()) {
        text += " moves";
        for (const auto& m : moves) text += " " + m;
    }
    return text;
}

std::optional<std::string> Referee::start(const std::string& executable) {
    if (auto error = process_.start({executable})) return error;
    process_.send("uci");
    const double deadline = now_seconds() + kAnswerSeconds;
    std::string line;
    // Lines before "uciok" are ignored; a timeout or a closed pipe ends the loop and falls through
    // to the error.
    while (process_.read_line(line, deadline) == ChildProcess::Read::line)
        if (line == "uciok") return std::nullopt;
    return "the referee " + executable + " did not answer \"uci\"";
}

std::variant<PositionFacts, std::string> Referee::examine(const std::vector<std::string>& moves) {
    PositionFacts facts;
    // All three commands are sent before any reading, and their output is read as one stream.
    if (!process_.send(position_command(moves)) || !process_.send("d") ||
        !process_.send("go perft 1"))
        return "the referee stopped (" + process_.describe_end() + ")";
    const double deadline = now_seconds() + kAnswerSeconds;
    bool checkers_seen = false;
    std::string line;
    for (;;) {
        const auto r = process_.read_line(line, deadline);
        if (r == ChildProcess::Read::timeout)
            return std::string("the referee did not answer in time");
        if (r == ChildProcess::Read::closed)
            return "the referee stopped (" + process_.describe_end() + ")";
        if (line.rfind("Checkers:", 0) == 0) {
            checkers_seen = true;
            // "Checkers:" is 9 characters; any non-space after it names a checking piece's square,
            // meaning check.
            facts.in_check = line.find_first_not_of(' ', 9) != std::string::npos;
        } else if (line.rfind("Nodes searched:", 0) == 0) {
            // This line ends the perft output, so nothing after it is read for this position.
            break;
        } else if (const auto move = perft_move(line); !move.empty()) {
            facts.legal_moves.push_back(move);
        }
    }
    // Without this line check status would be unknown, so the answer counts as a failure.
    if (!checkers_seen) return std::string("the referee printed no \"Checkers:\" line");
    std::sort(facts.legal_moves.begin(), facts.legal_moves.end());
    return facts;
}

}  // namespace match
