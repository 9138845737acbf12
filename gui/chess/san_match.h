// Matching moves written in PGN against the move list, and encoding a
// game's move tokens into the move-byte stream of the current game.
#pragma once

#include "chess/game_state.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::chess {

// Legal flags of the move-list entries 1..256 (index 0 unused).
using LegalFlags = std::array<bool, max_list_moves + 1>;

// Index 1..n of the first legal entry of list that fits token (standard
// algebraic notation, coordinates, with or without "x" or the full
// disambiguation), or n + 1 when none fits.
int find_san_move(std::string_view token, int n, const LegalFlags& legal, const MoveList& list);

// Messages of the conversion.
inline constexpr const char* main_line_error_message =
    "Error while converting PGN moves - game not completely converted";
inline constexpr const char* variation_error_message = "Error while converting PGN moves - variant discarded";
inline constexpr const char* too_many_moves_message = "too many moves in this position";
inline constexpr const char* game_too_long_message = "game too long";
inline constexpr const char* variations_too_deep_message = "variations nested too deep";
inline constexpr const char* null_move_in_check_message = "a null move \"--\" while in check";

struct EncodeResult {
    bool complete = true;  // every token was handled (bad variations dropped count as handled)
    int move_count = 0;    // full moves of the main line converted
    // Why the conversion stopped or what it dropped ("" when nothing went wrong).
    std::string error;
};

// Converts tokens (moves, "(" and ")") into g.move_bytes from index 0 on,
// starting from the position on g's current level, and sets g.ply_count.
// A move whose comment flag is set gets the comment bit and its flag is
// cleared; a null move or a move of list index 127 cannot carry it and
// keeps its flag. A bad move on the main line ends the game there with a
// message; a bad move inside a variation drops the rest of that variation.
EncodeResult encode_san_moves(GameState& g, std::span<const std::string> tokens, std::vector<bool>& comment_flags);
EncodeResult encode_san_moves(GameState& g, const std::vector<std::string>& tokens, std::vector<bool>& comment_flags);

}  // namespace korvane::chess
