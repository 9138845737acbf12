/*
 * Works out the game list's scroll arithmetic from the game count and the page rows alone, keeping
 * no state. last_page_top gives the end of the scroll range, and the other functions clamp a
 * scroll value or a page range against it. A page_rows below 1 is taken as 1 throughout.
 */
#include "database/list_paging.h"

#include <algorithm>
#include <cassert>

namespace korvane::database {

std::int64_t last_page_top(std::int64_t game_count, std::int64_t page_rows) {
    const std::int64_t rows = std::max<std::int64_t>(page_rows, 1);
    if (game_count <= rows) return 0;
    // With 25 games at 10 rows this gives 24 / 10 * 10 = 20, so the last page shows games 21..25.
    // With 30 games it is also 20, and the last page shows 21..30.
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
    // With value 23, 25 games and 10 rows, the value is clamped to 20 and the page is positions
    // 21..25.
    return PageRange{top + 1, std::min(top + rows, game_count)};
}

std::int64_t page_key_value(int key_code, std::int64_t value, std::int64_t game_count,
                            std::int64_t page_rows) {
    if (game_count <= 0) return value;
    const std::int64_t rows = std::max<std::int64_t>(page_rows, 1);
    const std::int64_t maximum = last_page_top(game_count, rows);
    switch (key_code) {
        case key_page_up:
            // The min comes first so that a value past the range steps back from the last page and
            // not from beyond it.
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
    // With row 24 of 25 at 10 rows, row - 1 gives 23, which is clamped to 20, so the last page is
    // shown and it holds row 24.
    if (game_count <= 0) return 0;
    // The row heads its page, or the last page (which holds it) is shown.
    return std::clamp<std::int64_t>(row - 1, 0, last_page_top(game_count, page_rows));
}

}  // namespace korvane::database
