// Decides whether a game is over after a move, from the match runner's own
// board and the referee's facts about the position.
#pragma once

#include <optional>
#include <string>

#include "game_board.h"
#include "referee.h"

namespace match {

enum class Result { white_wins, draw, black_wins };

struct Outcome {
    Result result;
    std::string reason;  // "checkmate", "stalemate", "threefold repetition", ...
};

// The outcome when the game ended with the position now on `board`: mate
// and stalemate first (no legal move), then insufficient material,
// threefold repetition and the 50-move rule. std::nullopt while play goes on.
std::optional<Outcome> adjudicate(const GameBoard& board, const PositionFacts& facts);

// "1-0", "1/2-1/2" or "0-1".
const char* result_text(Result result);

}  // namespace match
