// The match runner's own board: it replays the coordinate moves of a game
// from the start position to know what the rules of drawn games need (the
// placement, castling rights, en-passant square, 50-move counter and every
// position met so far). Legality is not checked here: the referee's list of
// legal moves decides that before a move reaches this board.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace match {

enum class Colour { white = 0, black = 1 };

class GameBoard {
  public:
    // The standard start position, recorded as the first position of the game.
    GameBoard();

    // A board from the placement part of a FEN with `side` to move, no
    // castling rights and no en-passant square; false in `ok` when the
    // placement is malformed.
    GameBoard(const std::string& placement, Colour side, bool& ok);

    // Makes `move` ("e2e4", "e7e8q"); false when it does not move a piece of
    // the side to move to a square not held by that side.
    bool apply(const std::string& move);

    // Records the position now on the board for the repetition rule.
    // `legal_moves` (the referee's list) tells whether an en-passant capture
    // is possible: the en-passant square only counts when one is.
    void record_position(const std::vector<std::string>& legal_moves);

    // How often the last recorded position has occurred.
    int repetitions() const;

    // Half-moves since the last capture or pawn move.
    int halfmove_clock() const { return halfmove_clock_; }

    // True when neither side can ever mate: bare kings, one minor piece, or
    // only bishops all standing on squares of one colour.
    bool insufficient_material() const;

    Colour side_to_move() const { return side_; }

    // The board part of a FEN ("rnbqkbnr/pppppppp/8/...").
    std::string placement() const;

  private:
    // Squares a1 = 0 .. h8 = 63; '.' is empty, upper case is White.
    std::array<char, 64> squares_{};
    Colour side_ = Colour::white;
    std::array<bool, 4> castling_{true, true, true, true};  // K Q k q
    int ep_square_ = -1;
    int halfmove_clock_ = 0;
    std::vector<std::string> positions_;
};

// The square index of a square name ("e4"), or -1.
int square_of(const std::string& name);

}  // namespace match
