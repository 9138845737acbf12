// The sort routine: the order it leaves keys and companions in (equal keys
// included, which the book file and the lists depend on), the comparison of
// dynamically typed keys, and sortedness on random data.
#include "database/quick_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace korvane::database {
namespace {

std::vector<int> one_to(int n) {
    std::vector<int> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i + 1;
    return v;
}

struct OrderCase {
    const char* name;
    std::vector<SortKey> keys;
    std::vector<SortKey> sorted_keys;
    std::vector<int> companions;  // after the sort (before: 1..n)
};

TEST(QuickSort, LeavesKeysAndCompanionsInItsOrder) {
    const SortKey t = true;
    const SortKey f = false;
    const OrderCase cases[] = {
        {"two equal keys", {5, 5}, {5, 5}, {2, 1}},
        {"three keys", {3, 1, 2}, {1, 2, 3}, {2, 3, 1}},
        {"five equal keys", {7, 7, 7, 7, 7}, {7, 7, 7, 7, 7}, {5, 4, 3, 2, 1}},
        {"texts by character code", {"b", "a", "B", "A"}, {"A", "B", "a", "b"}, {4, 3, 2, 1}},
        {"Booleans: True first",
         {f, t, f, f, t, f, t, f},
         {t, t, t, f, f, f, f, f},
         {5, 2, 7, 8, 6, 4, 3, 1}},
        {"an empty key before every text", {"b", SortKey(), "a", ""}, {"", SortKey(), "a", "b"}, {4, 2, 3, 1}},
        {"an empty key is 0 among numbers", {2, SortKey(), -1, 1}, {-1, SortKey(), 1, 2}, {3, 2, 4, 1}},
        {"a prefix first", {"ab", "a", "abc"}, {"a", "ab", "abc"}, {2, 1, 3}},
        {"numbers before texts", {"1", 9, "0", 10}, {9, 10, "0", "1"}, {2, 4, 3, 1}},
    };
    for (const auto& c : cases) {
        auto keys = c.keys;
        auto vals = one_to(static_cast<int>(keys.size()));
        quick_sort(keys, vals, 0, static_cast<std::int64_t>(keys.size()) - 1);
        EXPECT_EQ(vals, c.companions) << c.name;
        ASSERT_EQ(keys.size(), c.sorted_keys.size()) << c.name;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            EXPECT_TRUE(keys[i] == c.sorted_keys[i]) << c.name << " at " << i;
            // An empty key stays empty (it is not turned into 0 or "").
            EXPECT_EQ(keys[i].is_empty(), c.sorted_keys[i].is_empty()) << c.name << " at " << i;
        }
    }
}

TEST(QuickSort, KeysInOrderStayInOrder) {
    std::vector<SortKey> keys = {1, 2, 2, 3, 4, 4, 4, 5};
    auto vals = one_to(8);
    quick_sort(keys, vals, 0, 7);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_TRUE(keys[i] == SortKey(std::vector<int>{1, 2, 2, 3, 4, 4, 4, 5}[i]));
    }
    // Distinct keys keep their companions; equal ones may be exchanged.
    EXPECT_EQ(vals[0], 1);
    EXPECT_EQ(vals[3], 4);
    EXPECT_EQ(vals[7], 8);
}

TEST(QuickSort, EmptyAndOneElementRangesAreUntouched) {
    std::vector<SortKey> keys = {3, 2, 1};
    std::vector<int> vals = {1, 2, 3};
    quick_sort(keys, vals, 1, 1);
    quick_sort(keys, vals, 2, 0);
    quick_sort(keys, vals, 0, -1);
    EXPECT_EQ(vals, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(keys[0] == SortKey(3));
}

TEST(QuickSort, SortsOnlyTheRangeAndAnyIndexBase) {
    // A list numbered from 1 (element 0 unused) ends in the same order as the
    // same list numbered from 0.
    std::vector<int> keys0 = {4, 4, 1, 4, 2, 4};
    std::vector<int> vals0 = one_to(6);
    std::vector<int> keys1 = {99, 4, 4, 1, 4, 2, 4, -5};
    std::vector<int> vals1 = {0, 1, 2, 3, 4, 5, 6, 0};
    quick_sort(keys0, vals0, 0, 5);
    quick_sort(keys1, vals1, 1, 6);
    EXPECT_EQ(std::vector<int>(vals1.begin() + 1, vals1.end() - 1), vals0);
    EXPECT_EQ(keys1.front(), 99);
    EXPECT_EQ(keys1.back(), -5);
}

// The opening book lists the moves of a position by reading 20 sorted slot
// counts backwards from slot 20; empty slots have count 0.
std::vector<int> book_order(const std::vector<int>& counts) {
    std::array<int, 21> key{};
    std::array<int, 21> value{};
    for (int s = 1; s <= 20; ++s) {
        key[static_cast<std::size_t>(s)] =
            s <= static_cast<int>(counts.size()) ? counts[static_cast<std::size_t>(s - 1)] : 0;
        value[static_cast<std::size_t>(s)] = s;
    }
    quick_sort(key, value, 1, 20);
    std::vector<int> order;
    for (int t = 1; t <= static_cast<int>(counts.size()); ++t) {
        order.push_back(value[static_cast<std::size_t>(21 - t)]);
    }
    return order;
}

TEST(QuickSort, BookSlotsWithEqualCounts) {
    EXPECT_EQ(book_order({6, 6, 6}), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(book_order({5, 3, 5, 3}), (std::vector<int>{3, 1, 4, 2}));
}

TEST(QuickSort, RandomKeysEndSortedWithTheirCompanions) {
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        const int n = 1 + static_cast<int>(rng() % 300);
        const int spread = 1 + static_cast<int>(rng() % 40);  // many ties when small
        std::vector<std::int64_t> keys(static_cast<std::size_t>(n));
        for (auto& k : keys) k = static_cast<std::int64_t>(rng() % static_cast<unsigned>(spread));
        const auto original = keys;
        std::vector<std::int64_t> vals(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) vals[static_cast<std::size_t>(i)] = i;
        quick_sort(keys, vals, 0, n - 1);
        ASSERT_TRUE(std::is_sorted(keys.begin(), keys.end()));
        auto seen = vals;
        std::sort(seen.begin(), seen.end());
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(seen[static_cast<std::size_t>(i)], i);  // a permutation
            ASSERT_EQ(original[static_cast<std::size_t>(vals[static_cast<std::size_t>(i)])],
                      keys[static_cast<std::size_t>(i)]);  // each key kept its companion
        }
    }
}

TEST(QuickSort, TextsCompareAsUnsignedBytes) {
    // Windows-1252 letters above 127 come after every ASCII letter.
    std::vector<SortKey> keys = {"\xc4rger", "Zander", "zebra", "Abel"};
    std::vector<int> vals = one_to(4);
    quick_sort(keys, vals, 0, 3);
    EXPECT_EQ(keys[0].text(), "Abel");
    EXPECT_EQ(keys[1].text(), "Zander");
    EXPECT_EQ(keys[2].text(), "zebra");
    EXPECT_EQ(keys[3].text(), "\xc4rger");
}

TEST(QuickSort, DeepInputsKeepTheRecursionShallow) {
    // Sorted, reversed and all-equal inputs of a size the game list sorts.
    const int n = 200000;
    std::vector<std::int64_t> keys(n);
    std::vector<std::int64_t> vals(n);
    for (int pattern = 0; pattern < 3; ++pattern) {
        for (int i = 0; i < n; ++i) {
            keys[static_cast<std::size_t>(i)] = pattern == 0 ? i : pattern == 1 ? n - i : 7;
            vals[static_cast<std::size_t>(i)] = i;
        }
        quick_sort(keys, vals, 0, n - 1);
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << pattern;
    }
}

}  // namespace
}  // namespace korvane::database
