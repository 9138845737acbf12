// Square control and the automatic draw rules.
#pragma once

#include "chess/game_state.h"

namespace korvane::chess {

// Zones of control_count.
inline constexpr int centre_zone = 1;
inline constexpr int opponent_half_zone = 2;

struct Control {
    int count = 0;       // controls found
    double share = 0.0;  // controls inside the zone divided by the zone's weight
};
// Counts the squares that side white's pieces reach on pos, and the share of
// them inside the zone of mode; stops after a from-square when the count equals stop_value.
Control control_count(const Position& pos, int stop_value, bool white, int mode);

// Draw messages of check_draw (status panel 10).
inline constexpr const char* repetition_message = "draw: 3 repetitions";
inline constexpr const char* fifty_moves_message = "draw: 50 moves limit";
inline constexpr const char* material_draw_message = "draw: not enough material";

// True when a draw rule applies to the game at current_ply: threefold
// repetition of placement, side to move, castling rights and legal
// en-passant captures along the path from the start position, the
// fifty-move rule, or insufficient material. Writes its message into status panel 10.
bool check_draw(GameState& g);

}  // namespace korvane::chess
