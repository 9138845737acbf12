// The arithmetic of the game list's scroll bar: its range and steps, the
// page that a scroll position shows, and the page keys.
//
// The scroll position is the number of games above the page shown, so one
// step of the bar is one game and one page is page rows steps, however long
// the list. The pages that Page Down walks from the first game start at
// whole multiples of the page: the last of them may hold fewer rows, and
// the end of the range is its first game, so that Page Up from the end
// walks back over the same pages and every game is shown exactly once in
// either direction. (A fixed range of 0..32767 positions, where one page
// is a fraction of the range rounded to whole positions, passes over games
// or shows them twice when the page rows do not divide the list.)
#pragma once

#include <cstdint>

namespace korvane::database {

// The range of the scroll bar before a list is open.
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

// The first game of the last page, less one: the end of the scroll range
// (0 when the list fits one page).
std::int64_t last_page_top(std::int64_t game_count, std::int64_t page_rows);

// True when the list holds more games than one page shows: the scroll bar
// is shown then.
bool needs_scrolling(std::int64_t game_count, std::int64_t page_rows);

// The scroll bar's range and steps for game_count games (at least 1) shown
// page_rows at a time: a step is a game, a page step is a page.
ScrollSteps scroll_steps(std::int64_t game_count, std::int64_t page_rows);

// The page that scroll position value shows (game_count at least 1): the
// page_rows games below the value's games, cut at the end of the list.
PageRange page_for_value(std::int64_t value, std::int64_t game_count, std::int64_t page_rows);

// The scroll position after a key in the list: Page Up and Page Down move a
// whole page, held at the ends of the range; End goes to the last page, Home
// to the first. Other keys and an empty list leave it unchanged.
std::int64_t page_key_value(int key_code, std::int64_t value, std::int64_t game_count,
                            std::int64_t page_rows);

// The scroll position that shows list position `row` (1-based), used by the
// commands that move through the list: the row heads the page, or, near the
// end, the last page (which holds the row) is shown.
std::int64_t value_for_row(std::int64_t row, std::int64_t game_count, std::int64_t page_rows);

}  // namespace korvane::database
