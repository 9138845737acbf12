/*
 * Turns the per-code ECO counts and scores of a PlayerStatistics into the numbers and texts the
 * ECO window shows. A code index splits into letter index / eco_letter_codes and number index %
 * eco_letter_codes, and a page is the first index of its letter. eco_page_values feeds the page
 * chart, eco_letter_totals the letter chart and opening_list the code list. opening_list also
 * rewrites stats.eco_stats_order as it sorts.
 */
#include "statistics/eco_statistics.h"

#include <cmath>
#include <cstdio>

#include "database/quick_sort.h"

namespace korvane::statistics {

namespace {

constexpr const char* crlf = "\r\n";

// " (1 game)" or " (n games)": the games part of a list item without its
// brackets, and of a clicked bar's label.
std::string games_text(std::int64_t n) {
    return std::to_string(n) + (n == 1 ? " game" : " games");
}

// Callers pass games only when it is nonzero: 7.5 points from 12 games gives "62.5 %".
std::string percent_text(double points, std::int64_t games) {
    return format_one_decimal(points / static_cast<double>(games) * 100) + " %";
}

}  // namespace

// From E (400) the step passes last_eco_page, so it wraps to A (0).
int next_eco_page(int page) {
    page += eco_letter_codes;
    return page > last_eco_page ? 0 : page;
}

// From A (0) the step goes below zero, so it wraps to E (last_eco_page).
int previous_eco_page(int page) {
    page -= eco_letter_codes;
    return page < 0 ? last_eco_page : page;
}

char eco_page_letter(int page) {
    return static_cast<char>('A' + page / eco_letter_codes);
}

std::string eco_range_text(int page) {
    return std::string(1, eco_page_letter(page)) + "00-99";
}

std::string eco_code_text(int index) {
    char text[8];
    // Index 133 gives 'A' + 1 = 'B' and number 33, "B33"; %02d pads 5 to "05".
    std::snprintf(text, sizeof text, "%c%02d", 'A' + index / eco_letter_codes, index % eco_letter_codes);
    return text;
}

std::string format_one_decimal(double value) {
    // Rounds to tenths before printing, with std::round taking halves away from zero: 2.25 becomes
    // 22.5, then 23, then "2.3".
    const double rounded = std::round(value * 10) / 10;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", rounded);
    return text;
}

std::array<std::int64_t, eco_letter_count> eco_letter_totals(const PlayerStatistics& stats) {
    std::array<std::int64_t, eco_letter_count> totals{};
    // Each code adds its games to its letter's total, so index 133 counts for B.
    for (int i = 0; i < eco_code_count; ++i) {
        totals[static_cast<std::size_t>(i / eco_letter_codes)] += stats.eco_stats_count[static_cast<std::size_t>(i)];
    }
    return totals;
}

EcoPageValues eco_page_values(const PlayerStatistics& stats, int page, bool score_mode) {
    EcoPageValues page_values;
    for (int c = 0; c < eco_letter_codes; ++c) {
        const auto x = static_cast<std::size_t>(page + c);
        const std::int64_t n = stats.eco_stats_count[x];
        // Strict > keeps the lowest cell among equal counts. A page of zeros leaves best_cell at
        // -1.
        if (n > page_values.best) {
            page_values.best = n;
            page_values.best_cell = c;
        }
        double value = static_cast<double>(n);
        // Score percent: 5.5 points from 11 games gives 50. A code without games shows 0 and is
        // never divided by.
        if (score_mode) value = n != 0 ? stats.eco_stats_score[x] / static_cast<double>(n) * 100 : 0;
        page_values.values[static_cast<std::size_t>(c)] = value;
    }
    return page_values;
}

std::string most_used_label(int page, const EcoPageValues& values) {
    std::string label = most_used_in_graph_text;
    if (values.best_cell < 0) return label;
    return label + crlf + eco_code_text(page + values.best_cell) + " (" + std::to_string(values.best) +
           " games)";
}

std::string letter_games_label(std::int64_t total) {
    return std::to_string(total) + " games";
}

std::vector<std::string> opening_list(PlayerStatistics& stats, bool sorted) {
    // quick_sort reorders this copy and carries eco_stats_order along with it, so work[i] is the
    // count of code eco_stats_order[i]. The unsorted path reads the original counts and takes the
    // index as the code.
    std::array<std::int64_t, eco_code_count> work = stats.eco_stats_count;
    for (int i = 0; i < eco_code_count; ++i) stats.eco_stats_order[static_cast<std::size_t>(i)] = i;
    database::quick_sort(work, stats.eco_stats_order, 0, eco_code_count - 1);
    std::vector<std::string> items;
    items.reserve(eco_code_count);
    // Walking from the top index down lists the highest sorted count first, or E99 first when
    // unsorted.
    for (int i = eco_code_count - 1; i >= 0; --i) {
        const auto at = static_cast<std::size_t>(i);
        const int x = sorted ? stats.eco_stats_order[at] : i;
        const std::int64_t n = sorted ? work[at] : stats.eco_stats_count[at];
        const double s = stats.eco_stats_score[static_cast<std::size_t>(x)];
        std::string games = "0";
        std::string score;
        if (n != 0) {
            games = games_text(n);
            score = percent_text(s, n);
        }
        items.push_back(eco_code_text(x) + " (" + games + ")" + " " + score);
    }
    return items;
}

std::string point_selected_text(const PlayerStatistics& stats, int page, int series, int data_point) {
    // Series 4, point 4 gives offset 33, so the label is for code page + 33. Any offset outside
    // one page gives an empty text.
    const int offset = (series - 1) * 10 + data_point - 1;
    if (offset < 0 || offset >= eco_letter_codes) return {};
    const std::int64_t n = stats.eco_stats_count[static_cast<std::size_t>(page + offset)];
    std::string games = " (no games)";
    std::string score;
    if (n != 0) {
        games = " (" + games_text(n) + ")";
        score = percent_text(stats.eco_stats_score[static_cast<std::size_t>(page + offset)], n);
    }
    char code[8];
    std::snprintf(code, sizeof code, "%c%02d", eco_page_letter(page), offset);
    return code + games + " " + score;
}

}  // namespace korvane::statistics
