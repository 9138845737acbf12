// Sorting the game list: a click on a column header sorts by that column
// (a second click on the same column reverses the direction), and "Sort
// games by clipboard" puts the marked games first. A sort changes no file:
// it computes a new list order and shows its first page. A CBF list reads
// the key of every game from the base, as a long operation that Stop ends
// with the list as it was; a PGN list sorts the column texts it holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chess/game_options.h"
#include "chess/game_state.h"
#include "database/game_database.h"
#include "database/quick_sort.h"
#include "gamefiles/cbf_record.h"

namespace korvane::database {

// Widths in twips of the moves column that its header click switches between.
inline constexpr int move_list_width_wide = 5000;
inline constexpr int move_list_width_narrow = 4000;
inline constexpr int move_list_width_per_move = 500;

enum class ColumnClickEffect {
    none,           // an empty list, a column that does not sort, or a long operation
    sorted,         // the list is sorted and its first page shown
    not_sorted,     // the sort failed (its message was shown) or was stopped
    width_changed,  // the moves column changed its width
};

// The sort key of column `column` (1..11; 2..11 sort) of a CBF record, as
// the column shows it, except that the source keeps its annotator and the
// year is the number 1900 + year (2027 when not given). `work` is the
// list loaders' off-screen game; the key never replays moves, so it is not
// changed.
SortKey cbf_sort_key(const gamefiles::CbfRecord& record, int column, chess::GameState& work);

// A click on the header of list column `column` (1..15).
ColumnClickEffect list_column_click(GameDatabase& db, DatabaseWindow& dw,
                                    const chess::GameOptions& options, int column);

// Sorts the CBF list of base (path without extension) by column 1..11 in
// the direction list_sort_ascending and shows the first page; false when
// the index could not be read or the stop command ended the run (the list
// then stays as it was), or when the base changed on disk since the list
// was loaded (check_list loads it again at its page, with its message).
bool sort_games_by_column(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options,
                          const std::string& base, int column);

// Sorts an in-memory PGN list by column 1..11 and shows its first page.
void sort_pgn_games_by_column(GameDatabase& db, chess::WindowServices& window,
                              const chess::GameOptions& options, int column);

// Puts the marked games first ("Sort games by clipboard") and shows the
// first page in ascending order; false when the list is empty, or when the
// base changed on disk since the list was loaded (check_list loads it again
// at its page, with its message).
bool sort_games_by_clipboard(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options);

}  // namespace korvane::database
