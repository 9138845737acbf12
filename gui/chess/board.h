// The board store's operations: the start position, square texts, piece
// letters, the level stack and the per-ply snapshots.
#pragma once

#include "chess/game_state.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvane::chess {

// Clears every level of the board and sets up the initial position on the
// current level; empties pending_move and status panel 2.
void setup_start_position(GameState& g);

// Square text such as "e4" of rank index r and file index f (3..10).
std::string square_name(int r, int f);

// Board indices of a coordinate move such as "e2e4" (a fifth character is ignored).
struct CoordMove {
    int from_rank = 0;
    int from_file = 0;
    int to_rank = 0;
    int to_file = 0;
};
// Converts a coordinate move to board indices; an error for fewer than four characters.
std::optional<CoordMove> parse_coord_move(std::string_view text);

// piece_code of a piece letter ("K".."p"), or nothing.
std::optional<std::uint8_t> piece_code_from_letter(std::string_view letter);
// Piece letter of a piece code, or nothing.
std::optional<char> piece_letter_from_code(std::uint8_t code);
// piece_code of a set-up position nibble (black * 8 + type), or nothing.
std::optional<std::uint8_t> setup_piece_code(int nibble);

// Copies level L to L + 2 and makes L + 2 current; an error above level 38.
ChessStatus enter_variation_level(GameState& g);
// Returns to level L - 2 (nothing at level 0).
void leave_variation_level(GameState& g);
// Copies level L to L + 1; an error at level 40.
ChessStatus stash_position(GameState& g);
// Copies level L - 1 into L (nothing at level 0).
void recall_stashed_position(GameState& g);
// Stores level L into ply_history at ply, with the side to move inverted; an
// error outside -1..2047.
ChessStatus save_position(GameState& g, int ply);
// Loads ply_history at ply into level L as stored; sets position_changed.
ChessStatus restore_position(GameState& g, int ply);

}  // namespace korvane::chess
