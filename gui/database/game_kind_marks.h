// "Mark blitz, rapid, blindfold etc.": marks every game of the open CBF
// base whose source names a kind of game the user sets apart, and with the
// seventh box the games with fewer than two moves. One pass in game-number
// order; a long operation that Stop ends with the marks made so far.
#pragma once

#include <array>
#include <cstdint>

#include "chess/game_options.h"
#include "database/game_database.h"
#include "gamefiles/cbf_record.h"

namespace korvane::database {

inline constexpr int special_kind_count = 7;
// Index of the box for games with fewer than two moves.
inline constexpr int special_empty_games = 6;
// Words looked for, in lower case, in the whole source text (boxes 0..5).
inline constexpr std::array<const char*, special_kind_count - 1> special_game_words = {
    "blitz", "rapid", "blindfold", "simul", "random", "odds"};

// The ticked boxes, doubles_mark_special(0..6).
using SpecialKinds = std::array<bool, special_kind_count>;

// True when the record is of a ticked kind.
bool special_game(const gamefiles::CbfRecord& record, const SpecialKinds& kinds);

struct SpecialGamesResult {
    bool ran = false;
    bool stopped = false;
    std::int64_t marked = 0;  // games that matched (marked before or not)
};

// The run over games 1..game_count; shows the first page with the marks at
// its end.
SpecialGamesResult mark_special_games(GameDatabase& db, DatabaseWindow& dw,
                                      const chess::GameOptions& options, const SpecialKinds& kinds);

}  // namespace korvane::database
