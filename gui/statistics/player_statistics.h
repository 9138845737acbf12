// Player and ECO statistics: one pass over every game of the open database
// (a CBF base through its index and record heads, a PGN file game by game)
// collects the games of a player, or of everybody, with each game's opening
// code, the player's score and Elo; the codes are then folded into per-code
// tables of games and points that the ECO statistics window draws, and the
// Elo values become the curve drawn into the main window's chart.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chess/window_services.h"
#include "database/game_database.h"

namespace korvane::statistics {

// ECO codes A00..E99 as table indexes 0..499: (letter - 'A') * 100 + digits.
inline constexpr int eco_code_count = 500;
inline constexpr int eco_letter_count = 5;
inline constexpr int eco_letter_codes = 100;

// The opening text of a CBF game that starts from a set-up position.
inline constexpr const char* setup_opening_text = "pos";

// Texts of the two statistics commands.
inline constexpr const char* player_statistics_prompt = "Player ?";
inline constexpr const char* player_statistics_title = "Player statistics";
inline constexpr const char* all_players_answer = "*";
inline constexpr const char* eco_statistics_caption = "ECO statistics";
inline constexpr const char* eco_statistics_for = "ECO statistics for ";
inline constexpr const char* processing_games_text = "Processing games";

// The statistics of the last collection. The per-game entries run in the
// order the scan met the games; the per-code tables are indexed by code
// (A00 = 0 .. E99 = 499), a count of 0 standing for a code without games.
struct PlayerStatistics {
    // Opening text of each found game ("B33", "pos", "" or what the ECO tag
    // held), cut to three characters by the tabulation.
    std::vector<std::string> stat_game_eco;
    // The wanted player's points (White's with all players): 1, 0.5, 0, or
    // nothing when the result is none of the three.
    std::vector<std::optional<double>> stat_game_score;
    // The wanted player's Elo: a CBF rating above 1600, a PGN tag's value (0
    // when missing or not above 1600), nothing otherwise; always nothing
    // when all players are collected.
    std::vector<std::optional<double>> stat_game_elo;
    std::int64_t stat_games = 0;

    std::array<std::int64_t, eco_code_count> eco_stats_count{};
    std::array<double, eco_code_count> eco_stats_score{};
    // Code indexes, re-sorted by the window's list together with a copy of
    // the counts.
    std::array<int, eco_code_count> eco_stats_order{};

    // The ECO statistics window shows score percent (true) or games; kept
    // between windows while the program runs.
    bool eco_show_score = false;
};

// What a collection needs besides the database: whom to look for.
struct CollectRequest {
    std::string name;          // "" collects every game
    bool with_scores = true;   // fill stat_game_score
    bool spelling_tolerant = false;
};

// Collects the games of request.name from the open database into stats:
// the per-game entries, stat_games and, when the scan completes, the
// per-code tables. Shows its progress in the status bar, the progress bar
// and the pointer; a file that cannot be read, an index without games or a
// damaged index is reported in a message box and leaves stat_games 0, the
// per-game entries empty and the tables as they were; so does the stop
// command. No database (game_count 0) sets stat_games to 0 and nothing else.
void collect_player_games(PlayerStatistics& stats, database::GameDatabase& db,
                          database::DatabaseWindow& dw, const CollectRequest& request);

// The index (0..499) of an opening text cut to three characters, or nothing
// when it counts in no code: "", "pos", a text with "/", a first character
// outside A..E or digits that leave the code space.
std::optional<int> eco_code_index(std::string_view opening);

// Folds the per-game entries into the per-code tables (the tabulation step:
// every opening text is cut to three characters and stored back).
void tabulate_eco_codes(PlayerStatistics& stats);

// The Elo curve of the found games, one row a game, with its value axis:
// from the lowest Elo above 0 to the highest, widened by 200 each way when
// they are equal, and 0..3000 when no game has an Elo above 0.
chess::EloCurve elo_curve(const PlayerStatistics& stats);

// "ECO statistics", or "ECO statistics for " and the name.
std::string eco_window_caption(const std::string& name);

}  // namespace korvane::statistics
