// The PGN game list: one pass over a PGN file that counts its games, notes
// the line on which each begins and collects the ten header texts that the
// list shows for it. Games are those of the PGN converter (pgn_games.h), so
// game n of the list is game n of a conversion. Every game's texts start
// empty: a tag missing from a game shows nothing of the game before.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "database/database_state.h"
#include "pgn/pgn_games.h"

namespace korvane::database {

// The message of a PGN file that cannot be read (followed by a line break and its path).
inline constexpr const char* pgn_locked_message = "File is locked - cannot access:";

// The games of a PGN file and their column texts (values[g - 1] for game g).
struct PgnListing {
    pgn::PgnGameIndex index;
    std::vector<PgnColumnValues> values;
    std::vector<std::int64_t> skipped_lines;  // lines skipped as too long (TextReader)
};

// The source text of the list: the event, the site when it is known and
// differs from the event, then " (round)" ("?" when nothing is known).
std::string pgn_list_source(std::string_view event, std::string_view site, std::string_view round);

// The ten column texts of one game from its lines (the tag section up to
// the first move-text line): names as the converter stores them, Elo only
// above 1600, the year or "?", "1/2" for a draw, the moves from PlyCount as
// at least three digits or "?", "pos" when a FEN tag comes after the ECO
// tag, and the annotator. Only exact tag names count.
PgnColumnValues pgn_column_values(const pgn::PgnGame& game);

// Reads the PGN file once. After each game on_game (when given) sees the
// game count so far and the bytes read; it may let window events run.
// Returns the listing, or the message for a file that cannot be read:
// "File is locked - cannot access:" and the path when access is denied,
// else the cause.
std::variant<PgnListing, std::string> list_pgn_file(
    const std::filesystem::path& pgn_file,
    const std::function<void(std::int64_t games, std::uint64_t bytes)>& on_game = nullptr);

}  // namespace korvane::database
