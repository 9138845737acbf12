#pragma once

#include <string_view>

namespace korvane::gamefiles {

// Returns the number a text begins with, the way header fields are read
// throughout the database code: leading blanks are skipped, then an optional
// sign, digits and one decimal point are taken; anything else ends the
// number. A text without a leading number gives 0.
double leading_number(std::string_view text);

}  // namespace korvane::gamefiles
