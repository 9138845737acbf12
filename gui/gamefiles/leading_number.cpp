/*
 * Reads the number at the start of a text by hand: blanks and tabs are skipped, one sign is taken,
 * then integer digits, then after one point fractional digits each worth a tenth of the last. The
 * first other character ends it: " -12.5x" gives -12.5, "abc" and "" give 0.
 */
#include "gamefiles/leading_number.h"

#include <cctype>

namespace korvane::gamefiles {

double leading_number(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    double value = 0.0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0) {
        value = value * 10.0 + (text[i] - '0');
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        double scale = 0.1;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0) {
            value += (text[i] - '0') * scale;
            scale /= 10.0;
            ++i;
        }
    }
    return negative ? -value : value;
}

}  // namespace korvane::gamefiles
