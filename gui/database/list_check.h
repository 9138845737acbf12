// The check of the open list against the files on disk, which every command
// that takes games by list row or by mark goes through.
//
// A list names its games by number: its rows hold game numbers in list
// order and its marks are kept by game number. Once another program has
// changed the base (or the PGN file of a list read from its headers), those
// numbers may name other games. A command therefore takes rows and marks
// only from a CheckedList, which only check_list makes: when the files on
// disk are not the ones the list was loaded from, check_list shows the
// "changed on disk" message, loads the list again and gives nothing, so the
// command writes nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "chess/game_options.h"
#include "database/game_database.h"
#include "gamefiles/cbi_index.h"

namespace korvane::database {

// Which rows of a range are taken.
enum class ExportMode { all = 0, marked = 1, unmarked = 2 };

// Rows from_row..to_row of the list (0 = first / last row; beyond the list =
// last row), taken by mode.
struct ListRows {
    std::int64_t from_row = 0;
    std::int64_t to_row = 0;
    ExportMode mode = ExportMode::all;
};

// The open list's rows and marks, found to name the games on disk. It reads
// the database state it was made from and is valid until the list is next
// loaded or changed by another command.
class CheckedList {
  public:
    // Rows of the list.
    std::int64_t row_count() const;
    // The game number at list position row (1-based), 0 outside the list.
    std::int64_t game_at(std::int64_t row) const;
    // The first list position of game, 0 when it is not listed.
    std::int64_t row_of(std::int64_t game) const;
    // True when game is marked.
    bool marked(std::int64_t game) const;
    // The game numbers of rows, in list order.
    std::vector<std::int64_t> games(const ListRows& rows) const;

    // The open base's index that check_list read itself (the overload
    // without an index, for a CBF list), else nothing.
    const std::optional<gamefiles::CbiIndex>& index() const { return index_; }

    // True while the listed files are still on disk: for a CBF list the pair
    // whose index (read by the command) is given; for a PGN list read from
    // its headers, the file as it is now. A command that opens its files
    // while it runs confirms with these and, when they fail, calls
    // reload_changed_list once its long operation is over.
    bool still_listed(const gamefiles::CbiIndex& index) const;
    bool still_listed() const;
    // still_listed(index) for a command that reads the index itself; sets
    // changed when the index is not the listed one.
    std::function<bool(const gamefiles::CbiIndex&)> confirmation(bool& changed) const;

  private:
    CheckedList(const DatabaseState& state, std::optional<gamefiles::CbiIndex> index)
        : state_(&state), index_(std::move(index)) {}
    friend std::optional<CheckedList> check_list(GameDatabase&, DatabaseWindow&,
                                                 const chess::GameOptions&,
                                                 const gamefiles::CbiIndex&);
    friend std::optional<CheckedList> check_list(GameDatabase&, DatabaseWindow&,
                                                 const chess::GameOptions&);
    friend bool list_reads_listed_pair(const DatabaseState&, const gamefiles::CbiIndex&);

    const DatabaseState* state_;
    std::optional<gamefiles::CbiIndex> index_;
};

// The list of the open database when index (the index of the pair the
// command reads the games through) is the one the list was loaded from.
// Otherwise reload_changed_list runs and nothing is given.
std::optional<CheckedList> check_list(GameDatabase& db, DatabaseWindow& dw,
                                      const chess::GameOptions& options,
                                      const gamefiles::CbiIndex& index);
// The same, the open base's index read here (a command that goes on to read
// records confirms with it that the files were not replaced since); for a
// PGN list read from its headers the file is compared as it is now. An index
// that cannot be read gives its message and nothing.
std::optional<CheckedList> check_list(GameDatabase& db, DatabaseWindow& dw,
                                      const chess::GameOptions& options);

// True when index (that of the pair a page of the list is read through) is
// the one the list was loaded from, as CheckedList::still_listed finds it.
bool list_reads_listed_pair(const DatabaseState& state, const gamefiles::CbiIndex& index);

// Loads the open database's list again, so that its numbers name the games
// on disk, at the page it showed (its first row kept, within the scroll
// range of the base as it is now), and then shows the "changed on disk"
// message for its file; the message says that the marks were cleared when
// the list had any.
void reload_changed_list(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options);

}  // namespace korvane::database
