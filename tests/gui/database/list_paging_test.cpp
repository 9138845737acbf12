// The scroll bar's range and steps, the page a position shows, and the page keys.
#include "database/list_paging.h"

#include <gtest/gtest.h>

namespace korvane::database {
namespace {

struct StepCase {
    std::int64_t games, rows;
    ScrollSteps expected;
};

TEST(ListPaging, ScrollStepsFollowTheListSize) {
    const StepCase cases[] = {
        {1000, 25, {32767, 33, 819}},
        {10, 25, {32767, 3277, 1}},
        {25, 25, {32767, 1311, 1}},       // a list that fits one page: LargeChange 1
        {100000, 30, {32767, 1, 10}},     // 0.33 rounds to 0 and is raised to 1
        {32767 * 20, 20, {32767, 1, 1}},  // the longest list of the fixed range
        {32767 * 20 + 1, 20, {32767 * 20 + 1 - 20, 1, 20}},  // one game more: a step per game
        {1000000, 20, {1000000 - 20, 1, 20}},                // was LargeChange 1 in the fixed range
        {2000000, 20, {2000000 - 20, 1, 20}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scroll_steps(c.games, c.rows), c.expected)
            << c.games << " games, " << c.rows << " rows";
    }
}

TEST(ListPaging, HalvesRoundToEven) {
    EXPECT_EQ(scroll_steps(65534, 100).small_change, 1);  // 0.5 -> 0, raised to 1
    EXPECT_EQ(scroll_steps(2, 1).small_change, 16384);    // 16383.5 -> 16384
    EXPECT_EQ(scroll_steps(4, 2).large_change, 16384);    // 8191.75 * 2 = 16383.5 -> 16384
    EXPECT_EQ(scroll_steps(65534, 3).large_change, 2);    // 1.5 -> 2
    EXPECT_EQ(scroll_steps(65534, 5).large_change, 2);    // 2.5 -> 2
}

struct PageCase {
    std::int64_t value, games, rows;
    PageRange expected;
};

TEST(ListPaging, PageForValue) {
    const PageCase cases[] = {
        {0, 1000, 25, {1, 25}},
        {32767, 1000, 25, {976, 1000}},
        {16384, 1000, 25, {501, 525}},
        {0, 10, 25, {1, 10}},
        {16384, 10, 25, {1, 10}},
        {32767, 10, 25, {1, 10}},
        {1, 100000, 30, {4, 33}},  // one step passes over at most a page
        {32767, 100000, 30, {99971, 100000}},
        // A step per game: the value is the number of games above the page.
        {0, 1000000, 20, {1, 20}},
        {1, 1000000, 20, {2, 21}},
        {999980, 1000000, 20, {999981, 1000000}},
        {5000000, 1000000, 20, {999981, 1000000}},  // a value past the range is held at its end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(page_for_value(c.value, c.games, c.rows), c.expected)
            << "value " << c.value << ", " << c.games << " games, " << c.rows << " rows";
    }
}

TEST(ListPaging, EveryGameIsReachableStepByStep) {
    // Every position of the range shows a page, and consecutive positions
    // never pass over a game, in both kinds of range.
    for (const auto& [games, rows] : {std::pair<std::int64_t, std::int64_t>{100000, 3},
                                      {32767 * 3, 3},
                                      {32767 * 3 + 7, 3},
                                      {300000, 3}}) {
        const ScrollSteps steps = scroll_steps(games, rows);
        std::int64_t shown_up_to = 0;
        for (std::int64_t value = 0; value <= steps.maximum; ++value) {
            const PageRange page = page_for_value(value, games, rows);
            ASSERT_LE(page.first, shown_up_to + 1) << games << " games, value " << value;
            shown_up_to = std::max(shown_up_to, std::min(page.last, games));
        }
        EXPECT_EQ(shown_up_to, games);
    }
}

struct KeyCase {
    int key;
    std::int64_t value, games, rows, expected;
};

TEST(ListPaging, PageKeys) {
    const KeyCase cases[] = {
        {key_page_down, 0, 1000, 25, 819},
        {key_page_down, 32000, 1000, 25, 32000},  // would pass the end: nothing
        {key_page_up, 819, 1000, 25, 819},        // Page Up at Value = step stays
        {key_page_up, 820, 1000, 25, 1},
        {key_end, 5, 1000, 25, 32767},
        {key_home, 32767, 1000, 25, 0},
        {40, 100, 1000, 25, 100},      // another key: the list handles it
        {key_page_down, 0, 0, 25, 0},  // an empty list
        {key_end, 0, 0, 25, 0},
        // A step per game: a page is page_rows steps; End shows the last game.
        {key_page_down, 0, 1000000, 20, 20},
        {key_page_up, 40, 1000000, 20, 20},
        {key_end, 0, 1000000, 20, 999980},
        {key_page_down, 999970, 1000000, 20, 999970},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(page_key_value(c.key, c.value, c.games, c.rows), c.expected)
            << "key " << c.key << " at " << c.value << ", " << c.games << " games";
    }
}

TEST(ListPaging, EndThenHomeReturnToTheFirstPage) {
    for (const std::int64_t games : {1000, 1000000}) {
        const std::int64_t end = page_key_value(key_end, 0, games, 20);
        EXPECT_EQ(page_for_value(end, games, 20).last, games);
        const std::int64_t home = page_key_value(key_home, end, games, 20);
        EXPECT_EQ(page_for_value(home, games, 20), (PageRange{1, 20}));
    }
}

}  // namespace
}  // namespace korvane::database
