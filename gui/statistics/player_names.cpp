/*
 * Turns player names into a comparable form and decides whether two names mean the same player. A
 * name is trimmed of blanks at both ends and lower-cased in Windows-1252. With tolerance on, the
 * spelling table is applied in array order, each entry one full pass over the result of the one
 * before. `player_names_match` normalises both sides and then calls `normalised_names_match`,
 * which accepts equal names or one contained in the other.
 */
#include "statistics/player_names.h"

#include <array>

namespace statistics {
namespace {

// Lower case of one Windows-1252 byte.
unsigned char lower_1252(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    // Accented capitals 0xC0..0xDE sit 32 below their small forms, so 0xC4 becomes 0xE4; 0xD7 is
    // the multiplication sign and is left as it is.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    switch (c) {
        case 0x8A: return 0x9A;  // S caron
        case 0x8C: return 0x9C;  // OE
        case 0x8E: return 0x9E;  // Z caron
        case 0x9F: return 0xFF;  // Y diaeresis
        default: return c;
    }
}

// Every occurrence of `from`, found left to right without overlapping an
// earlier one, replaced by `to`; the replaced text is not scanned again.
std::string replace_all(const std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (;;) {
        const std::size_t hit = text.find(from, pos);
        if (hit == std::string::npos) break;
        out.append(text, pos, hit - pos);
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

struct Replacement {
    std::string_view from;
    std::string_view to;
};

// One pass cannot collapse every run of blanks: three blanks become two. Example: "Schwarz"
// becomes "scvars" (h dropped, then w->v, then z->s).
constexpr std::array<Replacement, 14> kSpellingReplacements{{
    {",", " "},
    {"  ", " "},
    {"h", ""},
    {"w", "v"},
    {"y", "i"},
    {"j", "i"},
    {"z", "s"},
    {"oe", "o"},
    {"ie", "e"},
    {"ks", "x"},
    {"ts", "s"},
    {"ll", "l"},
    {"tsc", "c"},
    {"tc", "c"},
}};

}  // namespace

std::string lower_case_1252(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(lower_1252(static_cast<unsigned char>(c)));
    return out;
}

std::string normalise_player_name(std::string_view name, bool spelling_tolerant) {
    std::size_t first = 0;
    std::size_t last = name.size();
    while (first < last && name[first] == ' ') ++first;
    while (last > first && name[last - 1] == ' ') --last;
    std::string out;
    out.reserve(last - first);
    for (std::size_t i = first; i < last; ++i)
        out.push_back(static_cast<char>(lower_1252(static_cast<unsigned char>(name[i]))));
    if (spelling_tolerant)
        for (const Replacement& r : kSpellingReplacements) out = replace_all(out, r.from, r.to);
    return out;
}

bool normalised_names_match(std::string_view in_game, std::string_view wanted) {
    if (in_game == wanted) return true;
    if (in_game.find(wanted) != std::string_view::npos) return true;  // empty wanted too
    // The non-empty test keeps an empty header name from matching every wanted name.
    return !in_game.empty() && wanted.find(in_game) != std::string_view::npos;
}

bool player_names_match(std::string_view in_game, std::string_view wanted,
                        bool spelling_tolerant) {
    return normalised_names_match(normalise_player_name(in_game, spelling_tolerant),
                                  normalise_player_name(wanted, spelling_tolerant));
}

}  // namespace statistics
