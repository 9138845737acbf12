#pragma once

// Whether two player names denote the same player. Headers spell names in
// many ways (case, surrounding blanks, first names or initials added or left
// out, transliterations), so two names match when, after normalising, they
// are equal or one contains the other.
//
// Names are byte strings in the databases' code page (Windows-1252).

#include <string>
#include <string_view>

namespace statistics {

// Lower case of a Windows-1252 text (accented capitals included).
std::string lower_case_1252(std::string_view text);

// The normalising step alone: blanks trimmed at both ends, then lower case
// (Windows-1252 letters included); with `spelling_tolerant` the spelling
// replacements follow (comma to blank, two blanks to one, "h" dropped, w->v,
// y->i, j->i, z->s, oe->o, ie->e, ks->x, ts->s, ll->l, tsc->c, tc->c, each
// one left-to-right pass). Callers comparing many names normalise each once
// and compare with `normalised_names_match`.
std::string normalise_player_name(std::string_view name, bool spelling_tolerant);

// The comparison of two already normalised names: equal, or `wanted` inside
// `in_game` (an empty `wanted` is inside every name), or a non-empty
// `in_game` inside `wanted`.
bool normalised_names_match(std::string_view in_game, std::string_view wanted);

// True when the name a game's header holds (`in_game`) and the name looked
// for (`wanted`, or another game's name) denote the same player. The order
// matters: an empty `wanted` matches every name, an empty `in_game` only an
// empty `wanted`.
bool player_names_match(std::string_view in_game, std::string_view wanted,
                        bool spelling_tolerant);

}  // namespace statistics
