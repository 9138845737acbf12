// The one sort routine of Korvane: an in-place, ascending, not stable
// quicksort of a key array between two indices that moves a companion array
// in step. The game list, the opening book and table, the engine's move
// evaluation, the ECO statistics and the cross table all sort with it, and
// some of them write or show the order that equal keys are left in, so the
// pivot choice, the two scans and the pivot's placement are fixed:
//
//   - the pivot is the middle element, lo + (hi − lo) / 2; the element at lo
//     is copied into its place and lo becomes the hole the pivot fills;
//   - j scans down from hi + 1 while j > lo and keys[j] > pivot, i scans up
//     from lo while i < hi and keys[i] < pivot; a key equal to the pivot
//     stops both scans, so runs of equal keys are exchanged pairwise;
//   - when the scans cross, the element at j moves to lo and the pivot to j;
//   - the smaller part is sorted by recursion and the larger one by the
//     loop, which bounds the depth by log2(n) + 1.
//
// A caller that wants descending order reads the sorted range backwards.
//
// Keys are any type with operator< (numbers, or SortKey below for the
// dynamically typed values of the game list); keys and values are any
// containers indexed by operator[] (std::vector, std::array, std::span).
// Indices are the caller's: a list numbered from 1 passes 1 and n, one
// numbered from 0 passes 0 and n − 1; the resulting order depends only on
// the positions relative to lo.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace korvane::database {

// A dynamically typed key: empty, a number or a text. A Boolean is the
// number −1 (True) or 0 (False), so True sorts before False.
//
// Order: two numbers numerically; two texts character by character by
// character code (unsigned bytes, "A" < "B" < "a", a prefix first); an empty
// key is 0 against a number and "" against a text, and equal to another
// empty key; a number is smaller than a text.
class SortKey {
public:
    SortKey() = default;
    SortKey(double number) : value_(number) {}                       // NOLINT(google-explicit-constructor)
    SortKey(int number) : value_(static_cast<double>(number)) {}     // NOLINT(google-explicit-constructor)
    SortKey(std::int64_t number) : value_(static_cast<double>(number)) {}  // NOLINT
    SortKey(bool flag) : value_(flag ? -1.0 : 0.0) {}                // NOLINT(google-explicit-constructor)
    SortKey(std::string text) : value_(std::move(text)) {}           // NOLINT(google-explicit-constructor)
    SortKey(const char* text) : value_(std::string(text)) {}         // NOLINT(google-explicit-constructor)

    bool is_empty() const { return std::holds_alternative<std::monostate>(value_); }
    bool is_number() const { return std::holds_alternative<double>(value_); }
    bool is_text() const { return std::holds_alternative<std::string>(value_); }
    // The number (0 for an empty key or a text).
    double number() const { return is_number() ? std::get<double>(value_) : 0.0; }
    // The text ("" for an empty key or a number).
    const std::string& text() const {
        static const std::string empty;
        return is_text() ? std::get<std::string>(value_) : empty;
    }

    friend std::weak_ordering operator<=>(const SortKey& a, const SortKey& b) {
        if (a.is_empty() && b.is_empty()) return std::weak_ordering::equivalent;
        const bool a_text = a.is_text() || (a.is_empty() && b.is_text());
        const bool b_text = b.is_text() || (b.is_empty() && a.is_text());
        if (a_text && b_text) {
            const int c = a.text().compare(b.text());  // char_traits<char>: unsigned bytes
            return c < 0 ? std::weak_ordering::less
                   : c > 0 ? std::weak_ordering::greater
                           : std::weak_ordering::equivalent;
        }
        if (a_text) return std::weak_ordering::greater;  // a text against a number
        if (b_text) return std::weak_ordering::less;
        const double x = a.number();
        const double y = b.number();
        return x < y ? std::weak_ordering::less
               : y < x ? std::weak_ordering::greater
                       : std::weak_ordering::equivalent;
    }
    friend bool operator==(const SortKey& a, const SortKey& b) {
        return (a <=> b) == std::weak_ordering::equivalent;
    }

private:
    std::variant<std::monostate, double, std::string> value_;
};

// Places the middle element of keys[lo..hi] (lo < hi) so that no key before
// it is greater and none after it is smaller; returns its index.
template <class Keys, class Values>
std::int64_t quick_sort_partition(Keys& keys, Values& vals, std::int64_t lo, std::int64_t hi) {
    static_assert(std::is_lvalue_reference_v<decltype(keys[lo])> &&
                      std::is_lvalue_reference_v<decltype(vals[lo])>,
                  "quick_sort needs containers of real elements (not std::vector<bool>)");
    const std::int64_t mid = lo + (hi - lo) / 2;
    std::remove_cvref_t<decltype(keys[mid])> pivot_key = std::move(keys[mid]);
    std::remove_cvref_t<decltype(vals[mid])> pivot_val = std::move(vals[mid]);
    if (mid != lo) {
        keys[mid] = keys[lo];
        vals[mid] = vals[lo];
    }
    std::int64_t i = lo;
    std::int64_t j = hi + 1;
    for (;;) {
        do {
            --j;
        } while (j > lo && pivot_key < keys[j]);
        do {
            ++i;
        } while (i < hi && keys[i] < pivot_key);
        if (i >= j) break;
        using std::swap;
        swap(keys[i], keys[j]);
        swap(vals[i], vals[j]);
    }
    if (j != lo) {
        keys[lo] = std::move(keys[j]);
        vals[lo] = std::move(vals[j]);
    }
    keys[j] = std::move(pivot_key);
    vals[j] = std::move(pivot_val);
    return j;
}

// Sorts keys[lo..hi] ascending and moves vals[lo..hi] in step. Does nothing
// when lo >= hi. Every index lo..hi must exist in both containers.
template <class Keys, class Values>
void quick_sort(Keys& keys, Values& vals, std::int64_t lo, std::int64_t hi) {
    while (lo < hi) {
        const std::int64_t p = quick_sort_partition(keys, vals, lo, hi);
        if (p - lo <= hi - p) {
            quick_sort(keys, vals, lo, p - 1);
            lo = p + 1;
        } else {
            quick_sort(keys, vals, p + 1, hi);
            hi = p - 1;
        }
    }
}

}  // namespace korvane::database
