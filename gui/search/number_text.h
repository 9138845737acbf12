// Numbers typed into the search boxes and read from header texts: the
// leading number of a text (blanks ignored, a full stop as decimal point
// whatever the locale, an exponent allowed; 0 when the text begins with no
// number), and the whole number a box holds, rounded half to even and held
// to its field's range.
#pragma once

#include <cstdint>
#include <string_view>

namespace korvane::search {

// The value of the number the text begins with (0 when none).
double leading_number(std::string_view text);

// leading_number rounded to the nearest whole number, halves to the even
// one, then limited to lowest..highest (however large the typed number).
std::int32_t box_number(std::string_view text, std::int32_t lowest, std::int32_t highest);

}  // namespace korvane::search
