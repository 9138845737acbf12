// "Search header": the games whose header passes the criteria, from one CBF
// base, ZIP archive or PGN file, or from every file of one kind in a folder
// ("$"), into the export target. CBF and ZIP files run the search-and-export
// frame with the header test; PGN files are read game by game and the
// matching games written into export_file.pgn.
#pragma once

#include <string>
#include <vector>

#include "pgn/pgn_games.h"
#include "search/search_criteria.h"
#include "search/search_frame.h"

namespace korvane::search {

// File dialog filter of the header search.
inline constexpr const char* header_search_filter = "Chess Base (*.cbf)|*.cbf|PGN (*.pgn)|*.pgn|ZIP (*.zip)|*.zip";

// The frame's per-game test: the header and strings of game n read from its
// stored record and tested. The open database's marks count only for the
// open database itself, taken from its checked list.
SearchCommand header_search_command(const SearchCriteria& criteria, bool spelling_tolerant);

// The tested values of a PGN game: its tags up to its first line that is no
// tag line (exact names only; values start empty for each game), names as
// the import stores them, the year from Date, PlyCount as moves.
TestedHeader pgn_tested_header(const pgn::PgnGame& game);

// The whole command after the dialogs: a chosen path ending in "pgn" (any
// case) searches PGN text, any other runs the frame.
SearchOutcome run_header_search(database::GameDatabase& db, database::DatabaseWindow& dw,
                                const chess::GameOptions& options, const std::string& chosen,
                                const std::string& export_file, const database::TargetDialog& dialog,
                                const SearchCriteria& criteria, bool spelling_tolerant);

}  // namespace korvane::search
