// Short algebraic notation, disambiguation, figurines, and moves given as
// from- and to-square.
#pragma once

#include "chess/game_state.h"

#include <string>
#include <string_view>

namespace korvane::chess {

// Figurine character codes of the chess font (code = 161 + piece type).
inline constexpr char figurine_king = static_cast<char>(162);
inline constexpr char figurine_queen = static_cast<char>(163);
inline constexpr char figurine_knight = static_cast<char>(164);
inline constexpr char figurine_bishop = static_cast<char>(165);
inline constexpr char figurine_rook = static_cast<char>(166);
inline constexpr char figurine_pawn = static_cast<char>(167);

// Short form of a long algebraic move without disambiguation. Castling
// ("O-O", "O-O-O", or "0-0", "0-0-0" as figurines write it) stays as it is.
std::string to_short_notation(std::string_view move);

// Other pieces of the mover's kind and colour that reach the target square.
struct Rivals {
    bool found = false;    // at least one rival
    int rival_count = 0;
    int rival_line = 0;    // 0 or 1: add the from-file; 2: add the from-rank
};
// Rivals of move on pos (the position before the move) for the side white.
Rivals count_rivals(std::string_view move, const Position& pos, bool white);

// Short form of a piece move with the rival information of count_rivals.
std::string to_short_notation_disambiguated(std::string_view move, int rival_count, int rival_line);

// Piece letters replaced by the chess font's figurines and "O" by "0" when
// use_figurines is set; the text unchanged otherwise.
std::string to_figurine(std::string_view text, bool use_figurines);

// A long algebraic move in the form the move panel shows it: the short form,
// in figurines when use_figurines is set.
std::string shown_move(std::string_view move, bool use_figurines);

// Long algebraic text of the move from (fr, ff) to (tr, tf) on the current
// level of g, with promotion letter promo ("" for none); "" when no text
// applies. Sets g.drag_piece_letter. No legality test.
std::string coordinate_move_to_san(GameState& g, int fr, int ff, int tr, int tf, std::string_view promo);

}  // namespace korvane::chess
