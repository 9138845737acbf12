// Plays games between two UCI engines under a clock with increment, every
// move checked by the referee and every game adjudicated by the runner.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "adjudication.h"
#include "referee.h"
#include "uci_player.h"

namespace match {

struct MatchSettings {
    int games = 20;
    double base_seconds = 10;
    double increment_seconds = 0.1;
    double grace_seconds = 1;  // waited past an empty clock before "stop"
};

// One finished game.
struct GameRecord {
    std::string white;
    std::string black;
    Outcome outcome{Result::draw, ""};
    std::vector<std::string> moves;
    std::vector<std::string> faults;  // crashes, illegal moves, time losses
    double least_clock[2] = {0, 0};   // the lowest clock left after a move, per colour
};

// Two engines and the referee, for the games of one match.
class Match {
  public:
    Match(UciPlayer& first, UciPlayer& second, Referee& referee, MatchSettings settings);

    // Plays one game; `first_is_white` chooses the colours. A referee that
    // fails makes the game's `faults` say so and stops it undecided.
    GameRecord play_game(bool first_is_white);

  private:
    UciPlayer& first_;
    UciPlayer& second_;
    Referee& referee_;
    MatchSettings settings_;
};

// Prints one game's result line and its moves.
void print_game(std::ostream& out, int number, const GameRecord& game);

}  // namespace match
