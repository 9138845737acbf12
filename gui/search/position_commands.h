// The three commands that replay or classify every game of the chosen files
// inside the search-and-export frame: "Search position from CBF files",
// "Search pawn structure" and "Classify all games from CBF file".
#pragma once

#include "chess/game_state.h"
#include "database/export_games.h"
#include "database/game_database.h"
#include "database/write_targets.h"
#include "openings/book_file.h"
#include "search/classify_files.h"
#include "search/position_search.h"
#include "search/search_frame.h"

#include <string>

namespace korvane::search {

// Title of the classification's file dialog.
inline constexpr const char* classify_dialog_title = "Select files to classify";
inline constexpr const char* classifying_games_text = "Exporting and classifying games";

// The position or pawn-structure search for the board of shown (its ECO text
// and position_search_mode give the ECO window) over the chosen
// path into export_file. A game that cannot be replayed is named at the end
// when options.stop_on_errors is set.
SearchOutcome run_position_search(database::GameDatabase& db, database::DatabaseWindow& dw,
                                  const chess::GameOptions& options, const chess::GameState& shown,
                                  PositionSearchKind kind, int position_search_mode, const std::string& chosen,
                                  const std::string& export_file, const database::TargetDialog& dialog);

// "Load games" of the book browser, once the book's base is the open CBF
// database: marks every game whose main line reaches the placement of
// record `record` of the book book_name, whatever the order of its moves
// (the games the record's "Games in this line" counts), writes the marked
// games into export_file (asked about through dialog when it exists) and
// clears the marks. A cancelled question leaves the games marked; a stop,
// or a book or base that cannot be read (its message shown), writes
// nothing; a base that cannot be read is not read again for its list's
// page (its rows only lose their marks), so its message is shown once. The
// command waits for writers of the base and the target one writer wait in
// all. Returns the export's outcome (not ran when it did not start).
database::ExportOutcome load_book_line_games(database::GameDatabase& db, database::DatabaseWindow& dw,
                                             const chess::GameOptions& options, const std::string& book_name,
                                             std::int32_t record, const std::string& export_file,
                                             const database::TargetDialog& dialog);

// The classification of every game of the chosen path with the book
// book_name into export_file; question asks about a game that has a code.
// A game whose record does not decode is left out and reported.
// A missing or unreadable book gives its message and nothing else.
SearchOutcome run_classify_files(database::GameDatabase& db, database::DatabaseWindow& dw,
                                 const chess::GameOptions& options, const std::string& book_name,
                                 const std::string& chosen, const std::string& export_file,
                                 const database::TargetDialog& dialog, const EcoQuestion& question);

}  // namespace korvane::search
