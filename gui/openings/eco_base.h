// Classification against the ECO base (classify_game1): the games of the
// base "devudazi" in the program folder are replayed around the ply of the
// board, and every game that reaches the board's placement there is listed
// with its ECO code. No book is needed; nothing is written.
#pragma once

#include "chess/game_state.h"
#include "pgn/conversion_services.h"

#include <filesystem>
#include <string>

namespace korvane::openings {

inline constexpr const char* eco_base_name = "devudazi";

struct EcoBaseResult {
    int matches = 0;
    std::string list;  // " " and the ECO text of each matching game
};

// Runs classify_game1 for the board of g (its current level; the target ply
// is level_ply of level 0) against the base (path without extension).
// Shows "trovata" for each match and at the end "opening: " and the list.
EcoBaseResult classify_against_eco_base(chess::GameState& g, const std::filesystem::path& base,
                                        pgn::ConversionServices& progress);

}  // namespace korvane::openings
