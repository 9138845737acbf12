// The PGN export: writes the games of a CBF/CBI database, in the order of
// the game list, as standard PGN into "temp.pgn" of the private folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "chess/window_services.h"
#include "pgn/conversion_services.h"

namespace korvane::pgn {

inline constexpr const char* export_scratch_name = "temp.pgn";
inline constexpr const char* no_games_message = "No games:";
// Largest range of ProgressBar1; bigger databases scale the row number.
inline constexpr std::int64_t progress_limit = 32767;
// The progress bar moves once per this many games.
inline constexpr std::int64_t progress_step = 100;

struct ExportRequest {
    std::filesystem::path base;  // the database, path without extension
    // The game numbers of the game list in list order (the first column of
    // list_columns); empty for the games 1..game_count in their order.
    std::vector<std::int64_t> list_order;
    // Written beside it and renamed over it when complete.
    std::filesystem::path output_file;
    bool alt_codepage = true;           // the user's comment code-page option (only read)
};

// One game that was not exported whole.
struct ExportIssue {
    std::int64_t row = 0;  // list row
    std::string reason;
};

struct ExportResult {
    std::int64_t games_written = 0;
    std::int64_t games_unread = 0;  // rows whose record could not be read (not written)
    std::vector<ExportIssue> issues;
    std::optional<std::string> failure;  // opening or writing failed
};

// Exports the database. A game whose record cannot be read is reported and
// left out; a game with a move byte that names no move, or variations nested
// deeper than the board levels hold, is written up to there with its open
// variations closed and reported. The messages are shown once at the end.
ExportResult export_pgn(const ExportRequest& request, chess::WindowServices& window,
                        ConversionServices& progress);

}  // namespace korvane::pgn
