// The state of database management: which database is open, its games and
// the game list's order, marks and column texts. One instance, owned by the
// subsystem; the main window reads it and passes it to the operations of
// this library.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gamefiles/large_array.h"
#include "pgn/pgn_games.h"

namespace korvane::database {

// Database types as `database_type` holds them; any other value means that
// nothing is loaded.
inline constexpr const char* type_cbf = "cbf";
inline constexpr const char* type_pgn = "pgn";
inline constexpr const char* type_zip = "zip";

// Status-bar panels written when a database is opened or listed.
inline constexpr int database_label_panel = 1;
inline constexpr int game_count_panel = 2;
inline constexpr int book_panel = 8;
inline constexpr int activity_panel = 10;

// The ten header texts of a PGN game as the list shows them (list columns 2
// to 11: white, wELO, black, bELO, source, ECO, year, result, mov, comment).
inline constexpr int pgn_column_value_count = 10;
using PgnColumnValues = std::array<std::string, pgn_column_value_count>;

struct DatabaseState {
    // Path of the open database without extension, "" when none.
    std::string database_name;
    // "cbf" or "pgn"; any other value means nothing is loaded.
    std::string database_type;
    // Games of the open database.
    std::int64_t game_count = 0;
    // Number (1-based, file order) of the game last clicked in the list.
    std::int64_t current_game = 0;
    // Path of the opening book without ".cbk" (replaced by a database's base
    // path when a book of the same base lies beside it).
    std::string book_name;

    // --- the game list's model -------------------------------------------
    // The marks and the list order name games by number. The list's display,
    // sorts and marking use them here; a command that takes games by list
    // row or by mark reads them only through check_list (list_check.h).
    // Rows of one page, set by the window layout.
    std::int64_t list_page_rows = 20;
    // List direction: a PGN list walks its positions downwards when false.
    bool list_sort_ascending = true;
    // Marked games by game number: game_marks[g - 1].
    std::vector<bool> game_marks;
    // Game number at each list position: list_game_numbers[i - 1].
    gamefiles::LargeVector<std::int64_t> list_game_numbers;
    // Element 1 of the list columns: the order of the CBF pages (a copy of
    // list_game_numbers after a reload, replaced by the sorts). Elements 2..9
    // are unused and not kept.
    gamefiles::LargeVector<std::int64_t> list_columns;
    // Column texts of a PGN list by game number: list_column_values[g - 1].
    std::vector<PgnColumnValues> list_column_values;
    // Line of each PGN game's "[Event " line, for converting one game.
    pgn::PgnGameIndex pgn_game_line;
    // A PGN file opened with the moves or ending columns shown is converted
    // whole and listed from the converted base; list_base is then that base
    // (else the open database's own base), and pgn_listed_converted is set.
    std::string list_base;
    bool pgn_listed_converted = false;
    // Game number in the PGN file of each record of the converted base.
    std::vector<std::int64_t> converted_game_numbers;

    // What the CBF list was last loaded from (pair_stamp), so that a command
    // that takes games by the list's game numbers finds a base changed on
    // disk since; for a PGN list read from its headers, the PGN file as it
    // was listed (file_stamp); "" when unknown.
    std::string list_stamp;

    // --- sorting by column ------------------------------------------------
    // Direction flag of list columns 1..15 (index 0..14), flipped when a
    // column is clicked twice in a row; kept while the program runs.
    std::array<bool, 15> list_sort_toggle{};
    // The column (1..11) of the last sorting click, 0 before any.
    int list_sort_column = 0;
};

// True when a database is loaded (its type is "cbf" or "pgn").
bool database_loaded(const DatabaseState& state);

// The game number at list position i (1-based) of a CBF list, or 0 when
// the position is outside the list.
std::int64_t listed_game(const DatabaseState& state, std::int64_t position);

}  // namespace korvane::database
