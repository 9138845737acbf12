// Opening a database: a CBF/CBI pair, a PGN file, or a ZIP archive holding
// one. The chosen file is checked before anything changes: when it cannot
// be opened, the database that was open stays open with its list.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "chess/game_options.h"
#include "database/game_database.h"
#include "pgn/zip_handle.h"

namespace korvane::database {

// Messages of the open command.
inline constexpr const char* cbi_missing_message = "CBI File does not exist:";
inline constexpr const char* cbf_missing_message = "CBF File does not exist:";
inline constexpr const char* pgn_missing_message = "PGN File does not exist:";
inline constexpr const char* archive_without_database_message =
    "Archive does not contain a recognized chess file";
// Activity text while a PGN file is read.
inline constexpr const char* reading_headers_text = "Reading game headers";
// Folder of unpacked archives inside the private folder.
inline constexpr const char* archive_folder_name = "temp";

// A chosen path taken apart: only a final ".cbf", ".pgn" or ".zip" (any
// case) is an extension; any other name is a base path whose type is
// `previous_type`.
struct DatabasePath {
    std::string base;  // the path without the extension
    std::string type;  // "cbf", "pgn", "zip", or previous_type
    bool had_extension = false;

    bool operator==(const DatabasePath&) const = default;
};
DatabasePath split_database_path(const std::string& path, const std::string& previous_type);

// Unpacks a ZIP archive into `folder` (created when missing) and returns the
// database file to open there: the archive's base name with ".cbf", else
// that name less its last character with ".cbf", else the base name with
// ".pgn" (file names compared without regard to case). Nothing when the
// archive holds none of them.
std::optional<std::filesystem::path> unpack_database_archive(const std::filesystem::path& archive,
                                                             const std::filesystem::path& folder,
                                                             const pgn::ZipExtractUi& ui);

struct OpenResult {
    // The database is now the open one and its first page is listed.
    bool opened = false;
    // The path for the recent-file list when the database opened: the path
    // chosen (an archive under its own path, which opens the same games
    // again; the file unpacked from it is replaced by the next archive).
    std::string recent_path;
    // The message shown when it was not opened ("" when none was shown).
    std::string message;
};

// Opens the database at path (a full path with extension, or a base path
// that keeps the type of the database open before). Checks the files (and
// a CBF index) first; on failure shows the message and changes nothing of
// the open database, its list and status panels. On success: the name and
// type, status panel 1 (base "." type " "), the first page of the list (a
// PGN file is listed from its headers, or converted whole when the moves or
// ending columns are shown), the opening book beside a CBF base (panel 8),
// and the game count in panel 2. The caller adds recent_path to the
// recent-file list and saves the settings.
OpenResult open_database(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options,
                         const std::string& path);

// "New database": an empty, visible list; no database name, an empty
// panel 1, no games and no game count in panel 2. Nothing is written to disk.
void new_database(GameDatabase& db, chess::WindowServices& window);

// Status panel 1 names the open database again (base "." type " ", or ""
// when none is open): after a run that showed the files it read there and
// left the open database as it was.
void show_database_label(const DatabaseState& state, chess::WindowServices& window);

}  // namespace korvane::database
