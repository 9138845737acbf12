// "Merge databases": every game of one chosen database file, or of every
// file of its kind in its folder (the name "$"), is copied into the export
// target. CBF bases and ZIP archives holding one go into a CBF target by
// raw record copy; PGN files go into a PGN target byte for byte, whole files
// after their games are counted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "chess/game_options.h"
#include "database/game_database.h"
#include "database/write_targets.h"
#include "gamefiles/file_replacing.h"
#include "pgn/pgn_games.h"

namespace korvane::database {

inline constexpr const char* merge_dialog_title = "Select files to merge ($ selects all)";
inline constexpr const char* merge_all_name = "$";

struct MergeOutcome {
    std::int64_t added = 0;
    bool stopped = false;
    bool written = false;
};

// The source files of a merge for the chosen path: the file itself, or for
// the base name "$" every file of the folder with the chosen extension (any
// case), in name order, without the target's own file. Empty when a single
// chosen file does not exist.
std::vector<std::string> merge_sources(const std::string& chosen, const std::string& target_base);

// Starts the copy that will replace target.pgn: for an append the old
// games are copied into it first, byte for byte (with a line end added when
// the file lacks a final one). Returns the failure message or nothing.
std::optional<std::string> begin_pgn_target(gamefiles::ReplacingFile& out, const WriteTarget& target);
// Writes a game as the PGN merge does: its lines with CR LF, the empty lines
// at its end left out, then one empty line.
std::optional<std::string> write_pgn_game(gamefiles::ReplacingFile& out, const pgn::PgnGame& game);

// A fresh empty folder inside the private "temp" folder, for unpacking one
// archive.
std::filesystem::path fresh_unpack_folder(const std::filesystem::path& private_folder);

// How messages name a data file unpacked from an archive (the copy in the
// private folder is not the user's): the archive, then its member in
// parentheses.
std::string archive_member_name(const std::string& archive, const std::filesystem::path& member);

// Merges into export_file (asked about through dialog when it exists). The
// target is complete before it replaces the old one; a stop keeps the games
// merged before it. When games were merged the target becomes the open
// database and the closing message is shown; none gives "no matches found".
MergeOutcome merge_databases(GameDatabase& db, DatabaseWindow& dw, const chess::GameOptions& options,
                             const std::string& chosen, const std::string& export_file, const TargetDialog& dialog);

}  // namespace korvane::database
