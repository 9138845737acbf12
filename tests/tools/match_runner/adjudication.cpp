/*
 * Decides whether a game has ended, from the referee's facts and the runner's board. An empty
 * legal-move list is checked first and gives mate when in check, otherwise stalemate. Only after
 * that are the board's draw rules tried. result_text maps a result to its score notation.
 */
#include "adjudication.h"

namespace match {

namespace {

constexpr int kRepetitionsForDraw = 3;
// One hundred half-moves make the fifty full moves of the rule.
constexpr int kFiftyMoveHalfmoves = 100;

}  // namespace

std::optional<Outcome> adjudicate(const GameBoard& board, const PositionFacts& facts) {
    if (facts.legal_moves.empty()) {
        if (!facts.in_check) return Outcome{Result::draw, "stalemate"};
        // The side to move has no move and is in check, so it is the mated side: with White to
        // move, Black wins.
        const bool white_mated = board.side_to_move() == Colour::white;
        return Outcome{white_mated ? Result::black_wins : Result::white_wins, "checkmate"};
    }
    if (board.insufficient_material()) return Outcome{Result::draw, "insufficient material"};
    if (board.repetitions() >= kRepetitionsForDraw)
        return Outcome{Result::draw, "threefold repetition"};
    if (board.halfmove_clock() >= kFiftyMoveHalfmoves) return Outcome{Result::draw, "50-move rule"};
    return std::nullopt;
}

const char* result_text(Result result) {
    switch (result) {
        case Result::white_wins:
            return "1-0";
        case Result::draw:
            return "1/2-1/2";
        case Result::black_wins:
            return "0-1";
    }
    return "*";
}

}  // namespace match
