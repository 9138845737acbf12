// Exporting games of the open CBF base by raw record copy ("Export games",
// "Export clipboard"), and the two deletions, which write the base anew
// without the deleted games ("Delete game", "Delete all marked games").
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chess/game_options.h"
#include "database/game_database.h"
#include "database/list_check.h"
#include "database/write_targets.h"
#include "gamefiles/cbi_index.h"
#include "gamefiles/writer_lock.h"

namespace korvane::database {

inline constexpr const char* load_cbf_first_message = "Load a CBF file first";
inline constexpr const char* convert_to_cbf_first_message = "Convert to CBF first";
inline constexpr const char* are_you_sure_text = "Are you sure ?";
// The warning of "Delete all marked games".
inline constexpr const char* delete_marked_warning =
    "Are you sure ?\r\nAn export procedure will start.\r\nYou will be able to stop it; the file then stays as it "
    "was.\r\nIt is wise to save a copy before.\r\n";

struct ExportOutcome {
    bool ran = false;       // the export ran to its end (also when nothing matched)
    std::int64_t added = 0;  // games written
    bool stopped = false;
    bool written = false;   // the target was replaced or appended to and is now open
};

// Copies the stored records of the chosen rows of the open CBF base into
// target, in list order; the rows become game numbers through the list's
// check against the pair the records are read from (a list changed on disk
// is loaded again and nothing is written). With stop_abandons a stop leaves
// the target as it was; else the games copied before the stop are kept. When games were
// written the target becomes the open base with its first page listed and
// the closing message is shown; nothing matched gives "no matches found".
// held, when given, is the writer lock the caller took on the target before
// it chose the games; it is let go once the write is over, before the
// messages wait for the user.
ExportOutcome export_games(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options,
                           const WriteTarget& target, const ListRows& rows,
                           bool stop_abandons = false, gamefiles::WriterLock* held = nullptr);

// The rows of "Export games" as the user gives them (from, to), asked with
// the open base's game count; nothing when the dialog was cancelled.
using RangeDialog = std::function<std::optional<std::pair<std::int64_t, std::int64_t>>(std::int64_t game_count)>;

// "Export games": the target export_file is asked about through dialog when
// it exists, then the rows through ask_range; a range that ends before it
// starts does nothing.
ExportOutcome export_game_range(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options,
                                const std::string& export_file, const TargetDialog& dialog,
                                const RangeDialog& ask_range);
// The same for the rows from_row..to_row, given without a dialog.
ExportOutcome export_game_range(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options,
                                const std::string& export_file, const TargetDialog& dialog, std::int64_t from_row,
                                std::int64_t to_row);
// "Export clipboard": the marked games; the marks are cleared afterwards,
// whatever the export's result, the rows shown among them too.
ExportOutcome export_marked_games(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options,
                                  const std::string& export_file, const TargetDialog& dialog);

// The question of "Delete game": "Are you sure ?" and, on the next line,
// the game named by its number and players as the list shows them.
std::string delete_game_question(const GameDatabase& db, std::int64_t game);

// "Delete game": game (a game number of the open CBF base) leaves the base,
// after Yes to delete_game_question. Returns true when the base was rewritten.
bool delete_game(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options, std::int64_t game);
// "Delete all marked games", after Yes to the warning.
bool delete_marked_games(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options);

// Opens base.cbf (or base.pgn) as the open database, as the open command
// does; used by every command after it wrote its target.
void show_written_database(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options,
                           const std::string& base, const std::string& type);

}  // namespace korvane::database
