// The game-list columns of one game: its opening moves in short notation
// and up to three ending classes that its main line passes through.
#pragma once

#include "chess/game_state.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace korvane::chess {

struct GameSummary {
    std::string moves_text;
    std::array<std::string, 3> endings;  // ending 1, 2 and 3
};

// Confirms ending classes: a class is recorded once five passing quiet plies
// in a row have it; the three slots fill in the order of confirmation.
class EndingTracker {
public:
    // Takes the class of a quiet ply; "" and classes already recorded pass over.
    void quiet_ply(const std::string& cls);
    const std::array<std::string, 3>& endings() const { return endings_; }
    bool full() const { return !endings_[2].empty(); }

private:
    std::array<std::string, 3> endings_;
    std::array<std::string, 3> candidates_;
    int count_ = 0;
};

// Summarizes a game stored without a set-up position from its plain move
// bytes (comment bits included, as the record holds them), replaying its
// main line from the initial position on work, an off-screen game state.
// Reads options.show_moves, show_ending, initial_moves_from/to and ending_from_ply.
GameSummary summarize_game_moves(GameState& work, std::span<const std::uint8_t> move_bytes,
                                 const GameOptions& options);

}  // namespace korvane::chess
