// The scroll bar's range and steps, the page a position shows, and the page keys.
#include "database/list_paging.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvane::database {
namespace {

struct StepCase {
    std::int64_t games, rows;
    ScrollSteps expected;
};

TEST(ListPaging, ScrollStepsFollowTheListSize) {
    const StepCase cases[] = {
        {1000, 25, {975, 1, 25}},         // 40 whole pages: the last starts at 976
        {1001, 25, {1000, 1, 25}},        // the 41st page holds the last game alone
        {10, 25, {0, 1, 25}},             // one page holds the list
        {25, 25, {0, 1, 25}},             // exactly one page
        {26, 25, {25, 1, 25}},            // one game on the second page
        {35277, 14, {35266, 1, 14}},      // the masters collection, 14 rows
        {35277, 8, {35272, 1, 8}},        // and 8 rows: 4410 pages, the last with 5 games
        {100000, 30, {99990, 1, 30}},
        {2000000, 20, {1999980, 1, 20}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scroll_steps(c.games, c.rows), c.expected)
            << c.games << " games, " << c.rows << " rows";
    }
}

TEST(ListPaging, ScrollBarShowsOnlyWhenAPageCannotHoldTheList) {
    EXPECT_FALSE(needs_scrolling(10, 25));
    EXPECT_FALSE(needs_scrolling(25, 25));
    EXPECT_TRUE(needs_scrolling(26, 25));
    EXPECT_TRUE(needs_scrolling(2, 0));  // no whole row counts as a page of one
}

struct PageCase {
    std::int64_t value, games, rows;
    PageRange expected;
};

TEST(ListPaging, PageForValue) {
    const PageCase cases[] = {
        {0, 1000, 25, {1, 25}},
        {975, 1000, 25, {976, 1000}},
        {500, 1000, 25, {501, 525}},
        {0, 10, 25, {1, 10}},
        {5, 10, 25, {1, 10}},        // a list of one page shows it whatever the value
        {1000, 1001, 25, {1001, 1001}},  // the last page holds what is left
        {990, 1001, 25, {991, 1001}},    // a dragged bar shows any run of games
        {-3, 1000, 25, {1, 25}},
        {5000000, 1000000, 20, {999981, 1000000}},  // a value past the range is held at its end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(page_for_value(c.value, c.games, c.rows), c.expected)
            << "value " << c.value << ", " << c.games << " games, " << c.rows << " rows";
    }
}

struct KeyCase {
    int key;
    std::int64_t value, games, rows, expected;
};

TEST(ListPaging, PageKeys) {
    const KeyCase cases[] = {
        {key_page_down, 0, 1000, 25, 25},
        {key_page_down, 975, 1000, 25, 975},  // the last page: nothing further
        {key_page_down, 960, 1000, 25, 975},  // from a dragged position: held at the end
        {key_page_up, 25, 1000, 25, 0},       // the second page goes back to the first
        {key_page_up, 10, 1000, 25, 0},       // less than a page above: the first page
        {key_page_up, 0, 1000, 25, 0},
        {key_end, 5, 1000, 25, 975},
        {key_home, 975, 1000, 25, 0},
        {40, 100, 1000, 25, 100},      // another key: the list handles it
        {key_page_down, 0, 0, 25, 0},  // an empty list
        {key_end, 0, 0, 25, 0},
        {key_page_down, 0, 10, 25, 0},  // one page holds the list
        {key_end, 0, 1000000, 20, 999980},
        {key_page_up, 999980, 1000000, 20, 999960},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(page_key_value(c.key, c.value, c.games, c.rows), c.expected)
            << "key " << c.key << " at " << c.value << ", " << c.games << " games";
    }
}

// Walks the list with one key from one end to the other and returns every
// game shown, in the order shown.
std::vector<std::int64_t> walk(int key, std::int64_t from, std::int64_t games, std::int64_t rows) {
    std::vector<std::int64_t> shown;
    std::int64_t value = from;
    for (;;) {
        const PageRange page = page_for_value(value, games, rows);
        if (key == key_page_down) {
            for (std::int64_t g = page.first; g <= page.last; ++g) shown.push_back(g);
        } else {
            for (std::int64_t g = page.last; g >= page.first; --g) shown.push_back(g);
        }
        const std::int64_t next = page_key_value(key, value, games, rows);
        if (next == value) return shown;
        value = next;
    }
}

TEST(ListPaging, PageDownAndPageUpShowEveryGameOnce) {
    for (const std::int64_t games : {1, 7, 25, 26, 1000, 1001, 35277}) {
        for (const std::int64_t rows : {1, 2, 3, 8, 11, 14, 20, 25, 40}) {
            std::vector<std::int64_t> down = walk(key_page_down, 0, games, rows);
            ASSERT_EQ(static_cast<std::int64_t>(down.size()), games) << games << "/" << rows;
            for (std::int64_t i = 0; i < games; ++i)
                ASSERT_EQ(down[static_cast<std::size_t>(i)], i + 1) << games << "/" << rows;
            const std::int64_t end = page_key_value(key_end, 0, games, rows);
            std::vector<std::int64_t> up = walk(key_page_up, end, games, rows);
            ASSERT_EQ(static_cast<std::int64_t>(up.size()), games) << games << "/" << rows;
            for (std::int64_t i = 0; i < games; ++i)
                ASSERT_EQ(up[static_cast<std::size_t>(i)], games - i) << games << "/" << rows;
        }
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
