// The search-and-export frame: the commands that walk every game of one
// chosen CBF base (or ZIP archive holding one), or of every such file of a
// folder (the file name "$"), test each game, and write the games that pass
// into the export target, which then becomes the open database.
//
// How a command plugs in: it fills a SearchCommand and calls run_search
// with the path the file dialog returned.
//  - `test` is called for every game n of every searched file, with the file
//    open: `SearchGame::records` reads stored records (`stored(n)`, or the
//    decoded `read`) and holds the file's checked index (`index().offsets`,
//    the 0-based start of game k for k = 1 .. count + 1). It answers match,
//    no_match, error (the game is named once at the end as "error in game:
//    n", in a run over several files under the name of its file) or cancel (the whole command ends at once; the target stays as it
//    was, nothing is reported).
//  - A matching game goes into the target through
//    database::add_checked_record, which writes its record only once it
//    decodes; a game whose record does not decode is left out and named
//    with the bad games, and the count shown is the games written.
//    `write`, when set, takes the place of the plain copy: it hands what
//    the game writes (bytes made from its record) to `add`, and returns
//    the first refusal or nothing; the writer itself it never reaches.
//  - `takes_marks`: the open database's list is checked before the walk and
//    against the pair the walk opens; a list changed on disk ends the run
//    with the "changed on disk" message and the list loaded again, nothing
//    written.
//  - `no_matches_text`, when not empty, replaces "no matches found".
//  - `activity` is panel 10's text while a file is searched;
//    `match_count_panel` shows the number of matches every
//    `match_count_step` matches (panel 9 every 10 unless changed; 0: none),
//    is emptied when the walk starts and shows the final number at its end;
//    with `show_game_count` panel 2 shows each file's number of games.
// The frame asks the target question, unpacks archives into fresh folders of
// the private temp folder, reads each index, runs the games under a long
// operation (only "Stop search" stays live), and at the end either leaves
// the target untouched (no match, cancel, failure) or completes it, opens it
// and shows the count. Panel 1 names each file while it is searched; a run
// that does not open its target leaves it naming the open database again.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "chess/game_options.h"
#include "database/game_database.h"
#include "database/list_check.h"
#include "database/record_copy.h"
#include "database/write_targets.h"
#include "gamefiles/cbf_pair_writer.h"
#include "gamefiles/cbf_record_reader.h"
#include "pgn/conversion_services.h"

namespace korvane::search {

// Title of the searches' file dialog.
inline constexpr const char* search_dialog_title = "Select files to search in";
// Refusal of a chosen file that is the export target itself.
inline constexpr const char* target_is_source_message = "The export file cannot be searched:";

// One game of the file being searched.
struct SearchGame {
    std::int64_t number = 0;                 // 1-based, within its file
    gamefiles::CbfRecordReader& records;     // the file's records and index
    const std::string& base;                 // the searched pair's path without extension
    // The file as the report of bad games names it in a run over several
    // files (the file chosen: an archive and its member); empty in a run
    // over one.
    const std::string& report_file;
    bool open_database = false;              // the file is the open database (its marks apply)
    // The open database's checked list when the command takes its marks and
    // the file is that database; else null.
    const database::CheckedList* list = nullptr;
};

enum class GameVerdict { no_match, match, error, cancel };

// Adds the record of the game in hand to the target through
// database::add_checked_record; `made`, when not empty, in place of the
// stored record.
using CheckedAdd = std::function<std::optional<database::RefusedRecord>(std::span<const std::uint8_t> made)>;

struct SearchCommand {
    std::function<GameVerdict(SearchGame&)> test;
    std::function<std::optional<database::RefusedRecord>(SearchGame&, const CheckedAdd& add)> write;
    std::string no_matches_text;
    const char* activity = database::searching_exporting_text;
    int match_count_panel = pgn::game_number_panel;
    std::int64_t match_count_step = 10;
    bool show_game_count = true;
    // The test reads the open database's marks (SearchGame::list).
    bool takes_marks = false;
};

struct SearchOutcome {
    std::int64_t matches = 0;  // games written into the target by this run
    bool stopped = false;      // "Stop search" ended the run
    bool cancelled = false;    // the target question or the test cancelled it
    bool written = false;      // the target was completed and opened
    std::string target_base;   // the target written (when written)
    bool append = false;
};

// The source files for the chosen path: the file itself, or for the base
// name "$" every file of its folder with the same extension (compared
// without regard to case), in name order, the target's own file left out.
std::vector<std::string> search_sources(const std::string& chosen, const std::string& target_base);

// Runs a command over the chosen path (a ".cbf" or ".zip" path, or "$" with
// one of those extensions) into export_file. Shows its own messages.
SearchOutcome run_search(database::GameDatabase& db, database::DatabaseWindow& dw,
                         const chess::GameOptions& options, const std::string& chosen,
                         const std::string& export_file, const database::TargetDialog& dialog,
                         const SearchCommand& command);

// Gives status panel 1 back to the open database when the run whose outcome
// it watches ends without opening its target.
class DatabaseLabelKeeper {
  public:
    DatabaseLabelKeeper(const database::DatabaseState& state, chess::WindowServices& window,
                        const SearchOutcome& outcome)
        : state_(state), window_(window), outcome_(outcome) {}
    DatabaseLabelKeeper(const DatabaseLabelKeeper&) = delete;
    DatabaseLabelKeeper& operator=(const DatabaseLabelKeeper&) = delete;
    ~DatabaseLabelKeeper();

  private:
    const database::DatabaseState& state_;
    chess::WindowServices& window_;
    const SearchOutcome& outcome_;
};

}  // namespace korvane::search
