// The tournament cross table of a CBF database: the games next to a given
// game in the list order that share its source form the tournament; from
// them come the players, the layout (round robin or by rounds), the results,
// points, Sonneborn-Berger, the ranking and the grid the window shows. The
// steps after the walk work on plain data, so each can be checked alone.
#pragma once

#include "grid_contents.h"
#include "statistics/cross_table_state.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane::chess {
class WindowServices;
}
namespace korvane::database {
struct DatabaseState;
}
namespace korvane::gamefiles {
struct CbiIndex;
}

namespace korvane::statistics {

// One game of the tournament as the walk read it.
struct TournamentGame {
    std::int64_t game = 0;   // number in the database
    std::string white;       // names as the record spells them, the round taken out
    std::string black;
    std::string white_elo;   // "" without an Elo, else the number
    std::string black_elo;
    std::optional<int> year;
    std::string result;      // "1-0", "0-1", "1/2" or an evaluation sign
    std::string round;       // the round text split_round found
    int slot = 0;            // the round's column (0: cannot be placed)
};

// The whole table. Arrays indexed by player (1..n) and slot (1..ct_rounds)
// keep index 0 unused, as the grid and the clicks count from 1.
struct CrossTable {
    std::string source;                    // the tournament's source text
    std::vector<TournamentGame> games;     // entries in walk order (entry k at k - 1)
    bool dotted_rounds = false;            // some round text holds "."
    int ct_players = 0;
    int ct_rounds = 0;
    bool ct_round_robin = false;
    bool ct_double_round = false;
    std::vector<std::string> ct_player_names;
    std::vector<int> ct_player_elo;
    std::vector<double> ct_points;
    std::vector<double> ct_sb;
    std::vector<std::vector<int>> ct_opponents;          // [p][s]: 0 = no game
    std::vector<std::vector<std::int64_t>> ct_games;     // [p][s]: 0 = no game
    std::vector<std::vector<char>> ct_colour;            // [p][s]: 'w', 'b' or 0
    std::vector<std::vector<double>> ct_score;           // [p][s]: 1, 0.5 or 0
    std::vector<int> ct_order;             // [1..n] by rising rank: ct_order[n] is the winner
};

// Slots above this are not placed (a round text such as "100000" would
// otherwise ask for that many columns).
inline constexpr int max_cross_table_slot = 5000;
// Players x columns of the largest table shown.
inline constexpr std::int64_t max_table_cells = 2'000'000;
// Games the walk enters at most.
inline constexpr int max_tournament_games = 5000;

// Rounds into slots: dotted rounds a.b become (a - 1) * B + b with B the
// largest b; otherwise the round's leading number. Sets each game's slot,
// dotted_rounds and ct_rounds (the largest slot).
void place_rounds(CrossTable& table);

// The players in order of first appearance: a name starts a new player
// unless it matches a name of an earlier game (the other name of its own
// game is not compared). Each name is normalised once.
void collect_players(CrossTable& table, bool spelling_tolerant);

// Round robin (single or double) or by rounds; false when a table by rounds
// has no round ("No rounds").
bool choose_layout(CrossTable& table);

// Results into the slots, points per player.
void enter_results(CrossTable& table, bool spelling_tolerant);

// Sonneborn-Berger of every player from the slots and the points.
void compute_sonneborn_berger(CrossTable& table);

// The ranking alone: players 1..n (points[p], sb[p], index 0 unused) sorted
// by quick_sort on a key in which points decide first, then SB; returns
// ct_order with index 0 unused (entry n is rank 1).
std::vector<int> rank_players(const std::vector<double>& points, const std::vector<double>& sb);

// The steps after the walk: places, players, layout, results, SB and the
// ranking, with their texts in status panel 10. Nothing after the message
// "No rounds" (a table by rounds without a round), or when the table would
// pass max_table_cells.
std::optional<CrossTable> build_cross_table(std::string source, std::vector<TournamentGame> games,
                                            bool spelling_tolerant, chess::WindowServices& window);

// What the window shows: the grid, the two caption bars and the widths in
// twips the layout uses.
struct CrossTableView {
    platform::GridContents grid;
    std::string command1;   // Windows-1252 bytes
    std::string command2;
    int grid_width_twips = 0;
    // Cells (row, col) that are left-aligned and vertically centred.
    std::vector<std::pair<int, int>> centred_cells;
};

// Total text: "½", "3½" or "3".
std::string total_text(double points);
// A plain number: "12", "3.5", "0.25".
std::string plain_number(double value);
// " (average elo: 2262  I cat.)" when every player has an Elo, else "".
std::string average_elo_text(const std::vector<int>& elo, int players);

CrossTableView cross_table_view(const CrossTable& table);

// The click state of the window for the table, with the database it was built from.
CrossTableState cross_table_state(const CrossTable& table, const std::string& database_name);

// The tournament of game `game` of the open CBF database at base (the
// database's path without extension): reads the index afresh, walks the
// list order, builds the table. Shows its messages through window
// and gives nothing after any. unload_window runs (closing a table shown
// earlier) once the database is known to be a CBF one. The current game and
// the database state are not changed. still_listed, when set, is asked
// with the index read whether it is the one the list was loaded from; when
// not, nothing is built and nothing shown (the caller loads the list again).
struct CrossTableRequest {
    std::string base;
    std::int64_t game = 0;
    bool spelling_tolerant = false;
    std::function<bool(const gamefiles::CbiIndex&)> still_listed;
};
std::optional<CrossTable> make_cross_table(const CrossTableRequest& request, const database::DatabaseState& state,
                                           chess::WindowServices& window,
                                           const std::function<void()>& unload_window);

}  // namespace korvane::statistics
