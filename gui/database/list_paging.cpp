#include "database/list_paging.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace korvane::database {
namespace {

// Rounds to the nearest whole number, halves to the even neighbour.
std::int64_t round_half_even(double x) {
    const double down = std::floor(x);
    const double diff = x - down;
    auto result = static_cast<std::int64_t>(down);
    if (diff > 0.5 || (diff == 0.5 && result % 2 != 0)) ++result;
    return result;
}

// Scroll positions that one page moves in the fixed range.
std::int64_t fixed_page_step(std::int64_t game_count, std::int64_t page_rows) {
    return round_half_even(static_cast<double>(scroll_maximum) / static_cast<double>(game_count) *
                           static_cast<double>(page_rows));
}

}  // namespace

bool scrolls_per_game(std::int64_t game_count, std::int64_t page_rows) {
    return game_count > scroll_maximum * std::max<std::int64_t>(page_rows, 1);
}

ScrollSteps scroll_steps(std::int64_t game_count, std::int64_t page_rows) {
    assert(game_count >= 1);
    ScrollSteps steps;
    if (scrolls_per_game(game_count, page_rows)) {
        steps.maximum = game_count - page_rows;
        steps.small_change = 1;
        steps.large_change = page_rows;
        return steps;
    }
    steps.small_change = std::max<std::int64_t>(
        1, round_half_even(static_cast<double>(scroll_maximum) / static_cast<double>(game_count)));
    steps.large_change = game_count <= page_rows
                             ? 1
                             : std::max<std::int64_t>(1, fixed_page_step(game_count, page_rows));
    return steps;
}

PageRange page_for_value(std::int64_t value, std::int64_t game_count, std::int64_t page_rows) {
    assert(game_count >= 1);
    PageRange page;
    if (scrolls_per_game(game_count, page_rows)) {
        const std::int64_t top = std::clamp<std::int64_t>(value, 0, game_count - page_rows);
        page.first = top + 1;
        page.last = top + page_rows;
        return page;
    }
    // Int(Value / 32767 * game_count + 1) and Int(... + page_rows), in
    // integers so that no rounding of the fraction can pass over a game.
    const std::int64_t above = std::max<std::int64_t>(value, 0) * game_count / scroll_maximum;
    page.first = above + 1;
    page.last = above + page_rows;
    if (page.first < 1) {
        page.first = 1;
        page.last = page_rows;
    } else if (page.last > game_count) {
        page.first = std::max<std::int64_t>(1, game_count - page_rows + 1);
        page.last = game_count;
    }
    return page;
}

std::int64_t page_key_value(int key_code, std::int64_t value, std::int64_t game_count,
                            std::int64_t page_rows) {
    if (game_count <= 0) return value;
    const bool per_game = scrolls_per_game(game_count, page_rows);
    const std::int64_t maximum = per_game ? game_count - page_rows : scroll_maximum;
    const std::int64_t step = per_game ? page_rows : fixed_page_step(game_count, page_rows);
    switch (key_code) {
        case key_page_up:
            return value > step ? value - step : value;
        case key_page_down:
            return value + step < maximum ? value + step : value;
        case key_end:
            return maximum;
        case key_home:
            return 0;
        default:
            return value;
    }
}

std::int64_t value_for_row(std::int64_t row, std::int64_t game_count, std::int64_t page_rows) {
    if (game_count <= 0) return 0;
    if (scrolls_per_game(game_count, page_rows)) {
        return std::clamp<std::int64_t>(row - 1, 0, game_count - page_rows);
    }
    // Adding the whole page height makes a row one page from the end show
    // the last page, which begins right after it.
    std::int64_t last = row + page_rows;
    if (last > game_count) {
        last = game_count;
        row = game_count - page_rows + 1;
    }
    if (row <= 1) return 0;
    if (last == game_count) return scroll_maximum;
    return round_half_even(static_cast<double>(row) * static_cast<double>(scroll_maximum) /
                               static_cast<double>(game_count) -
                           1.0);
}

}  // namespace korvane::database
