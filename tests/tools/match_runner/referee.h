// The referee: a separate stockfish process that lists the legal moves of a
// position given as moves from the start position ("go perft 1") and tells
// whether the side to move is in check (the "Checkers:" line of "d").
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "child_process.h"

namespace match {

// What the referee says about a position.
struct PositionFacts {
    std::vector<std::string> legal_moves;  // coordinate moves, sorted
    bool in_check = false;

    bool is_legal(const std::string& move) const;
};

class Referee {
  public:
    // Starts the referee program; returns a message when it does not answer "uci".
    std::optional<std::string> start(const std::string& executable);

    // The facts of the position reached from the start position by `moves`,
    // or a message naming what went wrong.
    std::variant<PositionFacts, std::string> examine(const std::vector<std::string>& moves);

  private:
    ChildProcess process_;
};

// "position startpos" followed by " moves ..." when there are moves.
std::string position_command(const std::vector<std::string>& moves);

}  // namespace match
