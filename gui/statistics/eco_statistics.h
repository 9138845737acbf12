// What the ECO statistics window shows, worked out from the per-code tables
// without any widget: the letter pages (A00-99 .. E00-99) with their 10 x 10
// values in games or score percent, the most used code of a page, the
// letter totals, the list of all 500 codes and the text of a clicked bar.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "statistics/player_statistics.h"

namespace korvane::statistics {

// The window's fixed texts.
inline constexpr const char* most_used_openings_text = "Most used openings";
inline constexpr const char* most_used_in_graph_text = "Most used opening in this graph: ";
inline constexpr const char* score_axis_title = "Score %";
inline constexpr const char* games_axis_title = "Games";
inline constexpr const char* score_caption = "Score";
inline constexpr const char* games_caption = "Games";
// Pages are the first code index of a letter: 0 (A), 100, .. 400 (E).
inline constexpr int last_eco_page = 400;

// The page after and before page, wrapping from E to A and from A to E.
int next_eco_page(int page);
int previous_eco_page(int page);

// The letter of a page ('A' .. 'E') and its range text ("A00-99").
char eco_page_letter(int page);
std::string eco_range_text(int page);

// The code text of an index: "A00" .. "E99".
std::string eco_code_text(int index);

// Total games of each letter A .. E.
std::array<std::int64_t, eco_letter_count> eco_letter_totals(const PlayerStatistics& stats);

// The 100 values of a page, cell c (0-based) being code page + c: games,
// or in score mode the score percent (0 for a code without games); and the
// page's most used cell (the lowest of equal counts), -1 when no code of the
// page has a game.
struct EcoPageValues {
    std::array<double, eco_letter_codes> values{};
    int best_cell = -1;
    std::int64_t best = 0;
};
EcoPageValues eco_page_values(const PlayerStatistics& stats, int page, bool score_mode);

// The most used label: its first line, then the code and its games; the
// first line alone on a page without games.
std::string most_used_label(int page, const EcoPageValues& values);

// The games label of a letter: its total and " games".
std::string letter_games_label(std::int64_t total);

// The list of all 500 codes, "B33 (12 games) 58.3 %" (a code without games
// "B34 (0) "): sorted, from the most played code down, after re-sorting
// eco_stats_order with a copy of the counts through quick_sort; else from
// E99 down to A00.
std::vector<std::string> opening_list(PlayerStatistics& stats, bool sorted);

// The label of a clicked bar (series: tens digit + 1, data point: units
// digit + 1): "B33 (12 games) 58.3 %", "B34 (no games) ".
std::string point_selected_text(const PlayerStatistics& stats, int page, int series, int data_point);

// A value with one decimal, halves rounded away from zero ("58.3").
std::string format_one_decimal(double value);

}  // namespace korvane::statistics
