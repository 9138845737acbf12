// Filling pages of the game list: a CBF page is read again from disk header
// by header; a PGN page is built from the texts collected when the file was
// listed. The scroll bar's change handler chooses the page.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "chess/game_options.h"
#include "database/game_database.h"
#include "gamefiles/cbf_record_reader.h"
#include "gamefiles/cbi_index.h"

namespace korvane::database {

// The message for a base whose files changed on disk after its list was
// loaded: the list's game numbers no longer name the same games.
inline constexpr const char* list_out_of_date_message =
    "The database was changed on disk since its list was loaded:";
inline constexpr const char* list_reloaded_note = "The list has been loaded again; repeat the command.";
// Added to the note when the list had marks: they named games by number, so
// the list loaded again has none.
inline constexpr const char* list_marks_cleared_note = "Its marks have been cleared.";

// What identifies the pair at base as a list loads it: its checked index
// (every offset) and the identity, length and time of change of both files.
std::string pair_stamp(const std::string& base, const gamefiles::CbiIndex& index);
// The identity, length and time of change of one file (the PGN file of a
// list read from its headers); "missing" when it cannot be examined.
std::string file_stamp(const std::filesystem::path& file);

// Shows list_out_of_date_message for the file that changed and the note
// that the list has been loaded again, with list_marks_cleared_note when
// marks_cleared.
void show_list_out_of_date(chess::WindowServices& window, const std::filesystem::path& file,
                           bool marks_cleared);

// Builds list positions first..last (last cut to the game count) of the CBF
// base at base (path without extension). With reload the list model starts
// afresh for a newly opened or changed base (no marks, file order, the
// scroll bar shown when a page cannot hold every game); without, the kept
// order and marks are shown, from the pair the list was loaded from: when
// the pair is another now, db.reload_changed_list (where a window set it)
// loads the list again instead, except while it is being loaded again, and
// false is returned. Returns true when the page was built (also when
// a damaged record ended it early), false when the index cannot be read
// (its message is shown), holds no games, or word 0 is 0 ("No games:").
bool load_game_list(GameDatabase& db, chess::WindowServices& window,
                    const chess::GameOptions& options, const std::string& base, std::int64_t first,
                    std::int64_t last, bool reload);

// The same with the pair already opened for this call (the open opens it
// once to check the base and builds the first page from it); the rows are
// read through it. The list is emptied and hidden as by load_game_list.
bool load_game_list_page(GameDatabase& db, chess::WindowServices& window, const chess::GameOptions& options,
                         const std::string& base, gamefiles::CbfRecordReader& pair, std::int64_t first,
                         std::int64_t last, bool reload);

// Shows list positions first..last of the open database and gives the list
// the keyboard focus.
void show_list_page(GameDatabase& db, chess::WindowServices& window,
                    const chess::GameOptions& options, std::int64_t first, std::int64_t last);

// Sets the scroll bar's range and steps for the open list; keeps its value
// inside the range.
void update_scroll_steps(GameDatabase& db);

// The scroll bar's change handler (VScroll1_Change): shows the page at the
// scroll bar's value; nothing for an empty list or during a long operation.
// Also the way to show the current page again after marks or the order changed.
void vscroll_change(GameDatabase& db, chess::WindowServices& window,
                    const chess::GameOptions& options);

}  // namespace korvane::database
