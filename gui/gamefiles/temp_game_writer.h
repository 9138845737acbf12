#pragma once

// Writing the current game into the one-game scratch database "temp1.cbf" /
// "temp1.cbi" of the private folder after every edit.

#include "gamefiles/cbf_record.h"
#include "gamefiles/gamefiles_state.h"

#include "chess/game_state.h"

#include <optional>
#include <string>

namespace korvane::gamefiles {

// The comments block of the current game: 255 and the records of the
// flagged move bytes in stream order, or empty when no move has a record.
// A flagged move without a record gets the empty record 0 255, so that the
// records after it stay with their moves.
std::vector<std::uint8_t> build_comments_block(const chess::GameState& g);

// Normalises the current header the way the record stores it (site and
// sub-code emptied, date from the year, "-" in names to "_", the comma
// rules, ratings not above 1600 to "1600", the move count from the main
// line) and returns the current game as one record.
CbfRecord current_game_record(chess::GameState& g);

// Writes the current game as the only record of the scratch pair in the
// private folder, replacing the old pair safely. Returns nothing on success,
// else the message for the user; the old pair then stays.
std::optional<std::string> write_temp_game(chess::GameState& g, GameFilesState& files);

}  // namespace korvane::gamefiles
