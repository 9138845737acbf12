// The texts of one game-list row: from a CBF game record, or from the column
// texts collected for a PGN game.
#pragma once

#include <cstdint>
#include <string>

#include "chess/game_options.h"
#include "chess/game_state.h"
#include "database/database_state.h"
#include "database/gamelist_model.h"
#include "gamefiles/cbf_record.h"

namespace korvane::database {

// Least digits of a PGN row's game number.
inline constexpr int pgn_number_width = 4;

// Number of decimal digits of n (1 for n below 10).
int decimal_digits(std::int64_t n);

// n in decimal, padded with leading zeros to width digits.
std::string zero_padded(std::int64_t n, int width);

// The row of CBF game `game`: number padded to number_width digits, White,
// wELO, Black, bELO, source with the round, ECO ("pos" for a set-up game),
// year, result, moves, comment mark; with the moves or ending columns shown
// (options.show_moves, options.show_ending) and no set-up position the
// ending and moves columns come from a replay of the main line on work.
ListRow cbf_list_row(const gamefiles::CbfRecord& record, std::int64_t game, int number_width,
                     const chess::GameOptions& options, chess::GameState& work);

// The row of PGN game `game` from its ten column texts; the ending and moves
// columns stay empty.
ListRow pgn_list_row(std::int64_t game, const PgnColumnValues& values);

}  // namespace korvane::database
