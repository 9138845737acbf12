// The arithmetic of the game list's scroll bar: its range and steps, the
// page that a scroll position shows, and the page keys.
//
// Up to scroll_maximum × page rows games the scroll bar has the fixed range
// 0..32767 and a position stands for a fraction of the list. Above that a
// step of the fixed range would pass over games, so the range becomes
// 0..game_count − page rows with one step per game and the position is the
// number of games above the page.
#pragma once

#include <cstdint>

namespace korvane::database {

// The fixed range of the scroll bar.
inline constexpr std::int64_t scroll_maximum = 32767;

// Key codes of the page keys.
inline constexpr int key_page_up = 33;
inline constexpr int key_page_down = 34;
inline constexpr int key_end = 35;
inline constexpr int key_home = 36;

// The scroll bar beside the list as the list's operations leave it; the
// main window shows it in VScroll1.
struct ScrollBarState {
    std::int64_t value = 0;
    std::int64_t maximum = scroll_maximum;
    std::int64_t small_change = 1;
    std::int64_t large_change = 1;
    bool enabled = true;
    bool visible = false;

    bool operator==(const ScrollBarState&) const = default;
};

// The range and steps of the scroll bar for a list.
struct ScrollSteps {
    std::int64_t maximum = scroll_maximum;
    std::int64_t small_change = 1;
    std::int64_t large_change = 1;

    bool operator==(const ScrollSteps&) const = default;
};

// List positions first..last (1-based) of one page.
struct PageRange {
    std::int64_t first = 1;
    std::int64_t last = 0;

    bool operator==(const PageRange&) const = default;
};

// True when the list is too long for the fixed range and scrolls one game
// per step.
bool scrolls_per_game(std::int64_t game_count, std::int64_t page_rows);

// The scroll bar's range and steps for game_count games (at least 1) shown
// page_rows at a time; fractional steps round half to even and are at least 1.
ScrollSteps scroll_steps(std::int64_t game_count, std::int64_t page_rows);

// The page that scroll position value shows (game_count at least 1). The
// page may run past game_count when the list is shorter than a page.
PageRange page_for_value(std::int64_t value, std::int64_t game_count, std::int64_t page_rows);

// The scroll position after a key in the list; other keys and an empty list
// leave it unchanged.
std::int64_t page_key_value(int key_code, std::int64_t value, std::int64_t game_count,
                            std::int64_t page_rows);

// The scroll position that shows list position `row` (1-based), the
// inverse of page_for_value used by the commands that move through the
// list. In the fixed range: 0 for row 1; the last position when the row's
// page would reach the end of the list (so a row exactly one page from
// the end shows the last page, which begins after it); else
// row × 32767 / game_count − 1 rounded half to even. When the list scrolls
// one game per step the row heads the page, or the last page is shown.
std::int64_t value_for_row(std::int64_t row, std::int64_t game_count, std::int64_t page_rows);

}  // namespace korvane::database
