// The PGN import: converts every game of a PGN file, or one wanted game,
// into the scratch database pair "temp.cbf" / "temp.cbi" of the private
// folder.
//
// Games are those of the PGN game list (pgn_games.h), so game n of the list
// is game n here. Every game starts with empty tag values; a game without a
// Result tag, or with "*", takes the result marker its move text ends with.
// A game of another variant than standard chess is skipped with the reason.
// The private folder is checked before the first game is read. One bad game
// never stops the run: a game that cannot be stored is skipped, one with an
// unreadable main-line move is written up to that move, an unreadable move
// in a variation cuts that variation; the messages of a run are shown once
// at its end, and the index always describes exactly the games written.
// Names, sources and comments keep the database's one-byte code page: a
// character that Windows-1252 lacks is stored as "?", and the report says
// how many games that touched. It counts and notes as well the games whose
// comments hold characters that the comment code page stores as symbols or
// other characters (a PGN export writes those in their place), and those
// whose names were longer than the 63 characters of their shared field and
// were cut. A line too long for the text reader is skipped and named.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "chess/window_services.h"
#include "pgn/conversion_services.h"
#include "pgn/pgn_games.h"

namespace korvane::pgn {

// Base name of the import's scratch pair inside the private folder.
inline constexpr const char* import_scratch_base = "temp";
inline constexpr const char* game_not_loaded_message = "Game not loaded";
inline constexpr const char* error_in_game_message = "error in game: ";
// The note of a game whose stored text lost characters to the code page.
inline constexpr const char* replaced_text_note =
    "characters that Windows-1252 lacks stored as \"?\"";
// The note of a game whose comments hold characters that the comment code
// page stores as symbols or other characters.
inline constexpr const char* altered_comment_note =
    "comment characters stored as chess symbols or other characters of the comment code page";
// The notes of a game whose names were cut to the field they share.
inline constexpr const char* players_cut_note = "White and Black cut to the 63 characters of their shared field";
inline constexpr const char* source_cut_note =
    "Event, Site, Round and Annotator cut to the 63 characters of their shared field";

struct ImportRequest {
    std::filesystem::path pgn_file;        // the PGN file to read
    std::int64_t game_no = 0;              // 0: every game; n: only game n
    const PgnGameIndex* index = nullptr;   // from index_pgn_headers, when the file was listed
    std::filesystem::path private_folder;  // where the scratch pair is written
    bool alt_codepage = true;              // the user's comment code-page option
    // When set, the pair is written here (path without extension) instead of
    // the scratch pair, and nothing is written after a stop.
    std::filesystem::path output_base;
};

// One game that was not converted whole.
struct ImportIssue {
    // skipped: not written; cut: written up to an unreadable main-line move;
    // variation_cut: written, a variation cut; note: written, something of
    // it (an ECO code, comment text, characters of a name) not stored.
    enum class Kind { skipped, cut, variation_cut, note };
    std::int64_t game = 0;  // game number in the file
    Kind kind = Kind::skipped;
    std::string reason;

    bool operator==(const ImportIssue&) const = default;
};

struct ImportResult {
    std::int64_t games_read = 0;     // games of the file read in this run
    std::int64_t games_written = 0;  // records in the scratch pair
    // For every record of the pair, the number of its game in the file.
    std::vector<std::int64_t> written_games;
    bool wanted_written = false;  // single-game mode: the wanted game is record 1
    std::string wanted_reason;    // single-game mode: why it is not
    std::vector<ImportIssue> issues;
    // Games written whose names, source or comments lost characters that
    // Windows-1252 lacks (each has a note among the issues).
    std::int64_t games_with_replaced_text = 0;
    // Games written whose comments hold characters stored as symbols or
    // other characters (each has altered_comment_note among the issues).
    std::int64_t games_with_altered_comments = 0;
    // Games written whose names were cut (each has a cut note).
    std::int64_t games_with_cut_names = 0;
    // Lines of the file skipped as longer than the text reader takes.
    std::vector<std::int64_t> skipped_lines;
    bool stopped = false;                // the stop command ended the run
    std::optional<std::string> failure;  // reading or writing the files failed
};

// Converts pgn_file into the scratch pair. Window: the busy pointer for the
// whole run; in all-games mode ProgressBar1 with the range 0..game_count
// and the game number as value; status panel 9 shows the number of the game
// being read; pending events run once per game; the stop command is polled
// before each game. At the end (in all-games mode) one message box names
// the lines skipped as too long, one lists the "error in game: n" lines and
// the count of games whose text lost characters to the code page (the
// errors alone for a single game) with the counts of games whose comments
// or names were not stored as written, and "Game not loaded" is shown when no
// game was written.
ImportResult convert_pgn(const ImportRequest& request, chess::WindowServices& window,
                         ConversionServices& progress);

// The report line on games whose stored text lost characters to the code page.
std::string replaced_text_summary(std::int64_t games);
// The report line on games whose comments hold characters stored otherwise.
std::string altered_comment_summary(std::int64_t games);
// The report line on games whose names were cut.
std::string cut_names_summary(std::int64_t games);

// The path of the scratch pair (without extension) inside a private folder.
std::filesystem::path import_scratch_path(const std::filesystem::path& private_folder);

}  // namespace korvane::pgn
