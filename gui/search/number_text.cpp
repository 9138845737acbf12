/*
 * Turns text into numbers: leading_number drops every blank, takes the longest signed decimal
 * prefix with an optional e or d exponent and parses it with from_chars; box_number rounds that
 * value and clamps it to a field's range.
 */
#include "search/number_text.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <string>

namespace korvane::search {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double leading_number(std::string_view text) {
    std::string packed;
    // Blanks are dropped anywhere in the text, not only at its ends, so "1 2" reads as 12.
    for (const char c : text)
        if (!is_blank(c)) packed.push_back(c);
    // The longest prefix of the form [sign] digits [. digits] [e|d [sign] digits].
    std::size_t i = 0;
    std::string number;
    if (i < packed.size() && (packed[i] == '+' || packed[i] == '-')) number.push_back(packed[i++]);
    bool digits = false;
    while (i < packed.size() && is_digit(packed[i])) {
        number.push_back(packed[i++]);
        digits = true;
    }
    if (i < packed.size() && packed[i] == '.') {
        number.push_back(packed[i++]);
        while (i < packed.size() && is_digit(packed[i])) {
            number.push_back(packed[i++]);
            digits = true;
        }
    }
    // A sign or a full stop with no digit, such as "-." or "+", gives 0.
    if (!digits) return 0.0;
    if (i < packed.size() && (packed[i] == 'e' || packed[i] == 'E' || packed[i] == 'd' || packed[i] == 'D')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < packed.size() && (packed[j] == '+' || packed[j] == '-')) exponent.push_back(packed[j++]);
        bool exponent_digits = false;
        while (j < packed.size() && is_digit(packed[j])) {
            exponent.push_back(packed[j++]);
            exponent_digits = true;
        }
        // An exponent letter without digits is left off, so "2e+" reads as 2.
        if (exponent_digits) number += exponent;
    }
    // from_chars reads a full stop whatever the locale; it takes no "+".
    const char* first = number.data();
    const char* last = number.data() + number.size();
    bool negative = false;
    // The sign is taken off before parsing and applied at the end, so "-3" is parsed as 3 and
    // returns -3.
    if (*first == '+' || *first == '-') negative = *first++ == '-';
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc::result_out_of_range) value = end == first ? 0.0 : 1e308;
    // An out-of-range value is held to ±1e308 when too large ("1e400") and to 0 when too small
    // ("1e-400").
    if (error == std::errc::result_out_of_range && number.find("e-") != std::string::npos) value = 0.0;
    if (!std::isfinite(value)) value = 1e308;
    return negative ? -value : value;
}

std::int32_t box_number(std::string_view text, std::int32_t lowest, std::int32_t highest) {
    const double rounded = std::nearbyint(leading_number(text));  // the default mode rounds halves to even
    if (rounded < lowest) return lowest;
    if (rounded > highest) return highest;
    // After the two limits, the cast always fits in 32 bits; for example "2.5" gives 2 and "3.5"
    // gives 4.
    return static_cast<std::int32_t>(rounded);
}

}  // namespace korvane::search
