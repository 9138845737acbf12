#include "database/list_paging.h"

#include <algorithm>
#include <cassert>

namespace korvane::database {

std::int64_t last_page_top(std::int64_t game_count, std::int64_t page_rows) {
    const std::int64_t rows = std::max<std::int64_t>(page_rows, 1);
    if (game_count <= rows) return 0;
    return (game_count - 1) / rows * rows;
}

bool needs_scrolling(std::int64_t game_count, std::int64_t page_rows) {
    return game_count > std::max<std::int64_t>(page_rows, 1);
}

ScrollSteps scroll_steps(std::int64_t game_count, std::int64_t page_rows) {
    assert(game_count >= 1);
    const std::int64_t rows = std::max<std::int64_t>(page_rows, 1);
    ScrollSteps steps;
    steps.maximum = last_page_top(game_count, rows);
    steps.small_change = 1;
    steps.large_change = rows;
    return steps;
}

PageRange page_for_value(std::int64_t value, std::int64_t game_count, std::int64_t page_rows) {
    assert(game_count >= 1);
    const std::int64_t rows = std::max<std::int64_t>(page_rows, 1);
    const std::int64_t top = std::clamp<std::int64_t>(value, 0, last_page_top(game_count, rows));
    return PageRange{top + 1, std::min(top + rows, game_count)};
}

std::int64_t page_key_value(int key_code, std::int64_t value, std::int64_t game_count,
                            std::int64_t page_rows) {
    if (game_count <= 0) return value;
    const std::int64_t rows = std::max<std::int64_t>(page_rows, 1);
    const std::int64_t maximum = last_page_top(game_count, rows);
    switch (key_code) {
        case key_page_up:
            return std::max<std::int64_t>(0, std::min(value, maximum) - rows);
        case key_page_down:
            return std::min(maximum, std::max<std::int64_t>(value, 0) + rows);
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
