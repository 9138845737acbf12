/*
 * Converts between one move's PGN annotation text and the body of a comment record, and holds the
 * tables for exporting back to PGN. On import, decode_symbol_escapes turns "#XX" escapes in
 * comment text into symbol characters. parse_annotation merges several braced comments, takes the
 * first comment and up to three "$n" glyphs, and maps each glyph through glyph_code to a slot code
 * and an optional prefix character. compose_comment_body then packs the result, and nag_to_code
 * chains these steps. On export, nag_move_mark, nag_evaluation and nag_extra turn slot codes back
 * into glyph text, while expand_symbols and expand_symbols_alt turn comment bytes of the two code
 * pages into output text.
 */
#include "pgn/nag_tables.h"

#include <array>
#include <iterator>
#include <utility>

namespace korvane::pgn {
namespace {

// One "#XX" escape of a PGN comment: the number XX stands for and the
// comment-text characters (one to three) written in its place.
struct SymbolEscape {
    // Compared with the two-digit value high * 16 + low, so the escape "#3C" matches number 60.
    std::uint8_t number;
    // Appended as it stands; some entries give more than one character.
    std::string_view characters;
};

// The 42 escapes, producing chess-symbol characters of the default comment
// code page.
constexpr SymbolEscape symbol_escapes[] = {
    {60, "\xC6"},      {92, "\xD4"},  {94, "\xD8"},          {95, "\xDE"},  {123, "\xAE"},
    {124, "\xD3"},     {125, "\xAF"}, {126, "\xD6"},         {129, "\xAE"}, {130, "\xAF"},
    {145, "\xC2"},     {162, "\xA9"}, {163, "\xAA"},         {164, "\xCF"}, {165, "\xCE"},
    {167, "\xD0"},     {176, "\xC0"}, {180, "\xC2"},         {182, "\xC8"}, {191, "\xD5"},
    {193, "\xDA"},     {194, "\xC7"}, {196, "\xBE"},         {197, "\xC1"}, {200, "\xCD"},
    {202, "\xAC"},     {203, "\xCB"}, {204, "\xCC"},         {205, "\xC9"}, {206, "\xCA"},
    {207, "\xD7"},     {210, "\xD9"}, {211, "\xDB"},         {212, "\xDC"}, {213, "\xDF"},
    {217, "\xC4\xC4"}, {218, "\xC5"}, {219, "\xC4\xC3\xC4"}, {223, "\xF7"}, {236, "\xBC"},
    {238, "\xD1"},     {239, "\xD2"},
};
// Keeps the table at the stated count, so adding or dropping an entry fails to compile.
static_assert(std::size(symbol_escapes) == 42);

// Value of one upper-case hexadecimal digit, or -1 (lower case is not one).
int upper_hex_digit(char c) {
    // Digit arithmetic on the character codes: '7' gives 7, and 'C' gives 'C' - 'A' + 10 = 12.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Lower-case letters land here, so "#3c" is not decoded and is copied unchanged.
    return -1;
}

// The number at the start of a text as the import reads it: its leading
// digits with blanks among them ignored, stopping at the first other
// character; 0 when there is no digit. Saturates instead of overflowing.
std::uint64_t leading_number(std::string_view text) {
    // Caps the value so the times-ten step cannot wrap a 64-bit number; a longer number reads as
    // the cap, which glyph_code maps to Slot::none.
    constexpr std::uint64_t saturation = 1'000'000'000'000ULL;
    std::uint64_t value = 0;
    for (char c : text) {
        // Blanks between digits are skipped, so "1 4" reads as 14 and "12 3x" as 123.
        if (c == ' ' || c == '\t') continue;
        // Any other character ends the number, so the "$" of a following glyph stops it; text that
        // starts with such a character gives 0.
        if (c < '0' || c > '9') break;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > saturation) value = saturation;
    }
    return value;
}

// Text with blanks removed at both ends.
std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // Only spaces are removed; tabs stay part of the text.
    return text;
}

// One entry of the byte-to-text tables of the export.
struct ByteText {
    std::uint8_t byte;
    std::string_view text;
};

// The text of a byte in one of the export tables, or the byte itself when
// the table has no entry for it.
template <std::size_t N>
std::string lookup_or_self(const ByteText (&table)[N], std::uint8_t byte) {
    // Linear scan; when a byte appears more than once, the first entry wins.
    for (const auto& entry : table) {
        if (entry.byte == byte) return std::string(entry.text);
    }
    // A byte without an entry is written as that single character.
    return std::string(1, static_cast<char>(byte));
}

// Export texts for comment bytes of the default code page; several bytes can share one text.
constexpr ByteText default_page_texts[] = {
    {169, "+/="},
    {170, "=/+"},
    {171, "="},
    {172, "Q"},
    {178, "Q"},
    {174, " queenside "},
    {175, " kingside "},
    {177, "K"},
    {205, "K"},
    {179, "N"},
    {180, "B"},
    {204, "B"},
    {181, "R"},
    {203, "R"},
    {182, "P"},
    {188, " only move "},
    {201, " only move "},
    {190, "is better "},
    {191, " with compensation "},
    {192, " time pressure "},
    {216, " time pressure "},
    {193, " with the idea "},
    {194, " pair of bishops "},
    {195, " opposite bishops "},
    {196, " same colour bishops "},
    {197, " including "},
    {198, " passed pawn "},
    {220, " passed pawn "},
    {199, " better is "},
    {200, " space advantage "},
    {202, " with idea "},
    {206, "+/-"},
    {207, " with initiative "},
    {208, " with attack "},
    {209, " with counterplay "},
    {210, " diag. "},
    {211, " centre "},
    {212, " line "},
    {213, " ending "},
    {214, " weakness "},
    {215, " zugzwang "},
    {219, " double pawns "},
    {221, " with "},
    {222, " without "},
    {254, " without "},
    {223, " development advantage "},
    {236, " unclear "},
    {241, " white is better "},
};

// Export texts for the alternate code page; the same byte can give a different text here than in
// the default table.
constexpr ByteText alternate_page_texts[] = {
    {9, " time pressure "},
    {192, " time pressure "},
    {127, " with the idea "},
    {193, " with the idea "},
    {129, "ue"},
    {130, "e"},
    {132, "ae"},
    {134, "a"},
    {145, "a"},
    {160, "a"},
    {139, "i"},
    {161, "i"},
    {148, "oe"},
    {162, "o"},
    {163, "u"},
    {164, "n"},
    {168, "?"},
    {225, "ss"},
    {169, "+/="},
    {170, "=/+"},
    {171, "="},
    {172, "Q"},
    {174, " queenside "},
    {175, " kingside "},
    {188, " only move "},
    {190, "is better "},
    {194, " including "},
    {195, ".."},
    {197, " double pawns "},
    {254, " "},
    {198, " passed pawn "},
    {199, " zugzwang "},
    {200, " development advantage "},
    {201, "N"},
    {196, "P"},
    {202, "P"},
    {203, "R"},
    {204, "B"},
    {205, "K"},
    {206, "+/-"},
    {207, "-/+"},
    {191, " with compensation "},
    {208, " with compensation "},
    {209, " with initiative "},
    {210, " with attack "},
    {211, " with counterplay "},
    {212, " diag. "},
    {213, " centre "},
    {214, " line "},
    {215, " ending "},
    {216, " weakness "},
    {217, " pair of bishops "},
    {218, " space advantage "},
    {219, " opposite bishops "},
    {220, " same colour bishops "},
    {222, " without "},
    {223, " unclear "},
    {246, "RR"},
};

}  // namespace

std::string decode_symbol_escapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    // Scans once: ordinary characters are copied one by one, and each "#" consumes itself plus the
    // two characters after it.
    while (i < text.size()) {
        if (text[i] != '#') {
            out.push_back(text[i]);
            ++i;
            continue;
        }
        if (i + 2 >= text.size()) {
            // "#" with fewer than two characters after it: copied unchanged.
            out.append(text.substr(i));
            break;
        }
        const int high = upper_hex_digit(text[i + 1]);
        const int low = upper_hex_digit(text[i + 2]);
        bool replaced = false;
        // Both digits are valid, so the value lies in 0..255; for "#3C" this is 3 * 16 + 12 = 60,
        // which is then looked up.
        if (high >= 0 && low >= 0) {
            const int number = high * 16 + low;
            for (const auto& escape : symbol_escapes) {
                if (escape.number == number) {
                    out.append(escape.characters);
                    replaced = true;
                    break;
                }
            }
        }
        // An unknown or malformed escape keeps all three characters and is skipped whole, so a "#"
        // among them is not read again: "##3C" comes out as "##3C".
        if (!replaced) out.append(text.substr(i, 3));
        i += 3;
    }
    return out;
}

GlyphCode glyph_code(std::uint64_t n) {
    using Slot = GlyphCode::Slot;
    // Move-mark codes never carry a prefix character.
    auto mark = [](std::uint8_t code) { return GlyphCode{Slot::move_mark, code, 0}; };
    auto eval = [](std::uint8_t code, std::uint8_t prefix = 0) {
        return GlyphCode{Slot::evaluation, code, prefix};
    };
    // The glyphs 24..65 come in groups of six or four per side-prefix: the
    // first two of a group give code 3, the next two code 6, then 2 and 7.
    auto prefixed = [&](std::uint64_t first, std::uint8_t prefix) {
        static constexpr std::array<std::uint8_t, 6> codes{3, 6, 3, 6, 2, 7};
        // Callers pass only n within first..first + 5, so n - first always indexes inside the six
        // codes: $27 gives codes[3] = 6 with prefix 218.
        return eval(codes[n - first], prefix);
    };
    // clang-format off
    switch (n) {
        case 1: return mark(1);
        case 2: return mark(2);
        case 3: return mark(5);
        // Several glyph numbers share one code, and export writes back only one of them: $4 and $9
        // both give move mark 6, and nag_move_mark(6) is "$4".
        case 4: case 9: return mark(6);
        case 5: return mark(3);
        case 6: return mark(4);
        case 22: case 23: return mark(8);
        // Evaluation 15 is written back by nag_evaluation as "$7".
        case 7: case 8: return eval(15);
        case 10: case 11: case 12: return eval(4);
        case 13: return eval(5);
        case 14: return eval(3);
        case 15: return eval(6);
        case 16: return eval(2);
        case 17: return eval(7);
        case 18: case 20: return eval(1);
        case 19: case 21: return eval(8);
        case 36: case 37: return eval(12);
        case 40: case 41: return eval(13);
        case 44: case 45: return eval(10);
        case 138: case 139: return eval(14);
        case 146: return eval(9);
        case 140: return GlyphCode{Slot::extra, 3, 0};
        case 142: return GlyphCode{Slot::extra, 2, 0};
        default: break;
    }
    // clang-format on
    if (n >= 24 && n <= 29) return prefixed(24, 218);
    if (n >= 30 && n <= 35) return prefixed(30, 200);
    if (n >= 48 && n <= 53) return prefixed(48, 213);
    if (n >= 54 && n <= 59) return prefixed(54, 175);
    if (n >= 60 && n <= 65) return prefixed(60, 174);
    // $130..$135 all give evaluation 11 without a prefix; export writes "$130".
    if (n >= 130 && n <= 135) return eval(11);
    // Any other number, including 0 for an absent glyph, gives Slot::none, so it sets nothing.
    return {};
}

namespace {

// The braced comments of an annotation joined into one, with one blank
// between their texts, after the glyphs outside them: "$1 {a}" stays, "{a}
// $1 {b}" becomes "$1 {a b}". Empty when the annotation has fewer than two.
std::string join_comments(std::string_view annotation) {
    std::string outside;
    std::string joined;
    std::size_t groups = 0;
    std::size_t at = 0;
    // Walks the "{...}" groups from left to right, collecting the text between them as the glyph
    // part.
    while (at < annotation.size()) {
        const std::size_t open = annotation.find('{', at);
        const std::size_t close =
            open == std::string_view::npos ? open : annotation.find('}', open + 1);
        // With no further complete group, the rest counts as outside text, including an unmatched
        // "{".
        if (close == std::string_view::npos) {
            outside += annotation.substr(at);
            break;
        }
        outside += annotation.substr(at, open - at);
        const std::string_view body = trim_blanks(annotation.substr(open + 1, close - open - 1));
        // An empty or blank-only comment still counts as a group but adds no text.
        if (!body.empty()) {
            if (!joined.empty()) joined.push_back(' ');
            joined += body;
        }
        ++groups;
        at = close + 1;
    }
    if (groups < 2) return {};
    const std::string_view glyphs = trim_blanks(outside);
    return glyphs.empty() ? "{" + joined + "}" : std::string(glyphs) + " {" + joined + "}";
}

}  // namespace

AnnotationCodes parse_annotation(std::string_view annotation) {
    // Merging puts the text of every comment into the single comment that the steps below read;
    // "{a} $1 {b}" is parsed again as "$1 {a b}".
    if (const std::string joined = join_comments(annotation); !joined.empty()) {
        return parse_annotation(joined);
    }
    AnnotationCodes result;
    std::string_view rest = annotation;
    std::string text;

    // 1. The first comment: a leading "{...}" or everything from the first
    //    "{" to the second-last character.
    const std::size_t open = rest.find('{');
    // A leading comment ends at the first "}", and the glyphs are looked for after it.
    if (open == 0) {
        const std::size_t close = rest.find('}');
        if (close != std::string_view::npos) {
            text = std::string(trim_blanks(rest.substr(1, close - 1)));
            rest = rest.substr(close + 1);
        }
    } else if (open != std::string_view::npos) {
        // Without a leading "{", the comment runs from the "{" up to one character before the end,
        // dropping the closing character: "$1 $14 {good}" gives "good" and leaves "$1 $14 " for
        // the glyphs.
        const std::size_t length = rest.size() >= open + 2 ? rest.size() - open - 2 : 0;
        text = std::string(trim_blanks(rest.substr(open + 1, length)));
        rest = rest.substr(0, open);
    }

    // 2.-4. Up to three glyph numbers.
    std::array<std::uint64_t, 3> glyphs{0, 0, 0};
    if (!rest.empty()) {
        // The first character of the remaining text is skipped unread, whatever it is. After a
        // leading comment the rest starts with a blank, so "{a} $1" leaves glyph one at 0 and
        // finds $1 as glyph two.
        rest.remove_prefix(1);
        glyphs[0] = leading_number(rest);
    }
    for (std::size_t g = 1; g < glyphs.size(); ++g) {
        // Each later glyph is the number after the next "$"; a fourth glyph or later is ignored.
        const std::size_t dollar = rest.find('$');
        if (dollar == std::string_view::npos) break;
        rest = rest.substr(dollar + 1);
        glyphs[g] = leading_number(rest);
    }

    // 5. Apply the codes in order; a later prefix goes in front.
    for (std::uint64_t n : glyphs) {
        const GlyphCode glyph = glyph_code(n);
        switch (glyph.slot) {
            case GlyphCode::Slot::move_mark:
                result.move_mark = glyph.code;
                break;
            case GlyphCode::Slot::evaluation:
                result.evaluation = glyph.code;
                break;
            case GlyphCode::Slot::extra:
                result.extra = glyph.code;
                break;
            case GlyphCode::Slot::none:
                break;
        }
        // Each prefix is inserted at the front, so with two prefixed glyphs the later one's
        // character comes first.
        if (glyph.prefix != 0) text.insert(text.begin(), static_cast<char>(glyph.prefix));
    }
    result.text = std::move(text);
    return result;
}

std::string compose_comment_body(const AnnotationCodes& codes) {
    // The move-mark byte is always written, even when it is 0, so the body is never empty.
    std::string body(1, static_cast<char>(codes.move_mark));
    const bool has_text = !codes.text.empty();
    // Trailing slots are left out only when nothing follows them: {2,0,0,""} gives one byte, and
    // {1,3,0,"good"} gives 1, 3, 0, then the code-page byte and "good".
    if (codes.evaluation != 0 || codes.extra != 0 || has_text) {
        body.push_back(static_cast<char>(codes.evaluation));
    }
    if (codes.extra != 0 || has_text) body.push_back(static_cast<char>(codes.extra));
    if (has_text) {
        body.push_back('\0');  // default code page
        body.append(codes.text);
    }
    return body;
}

std::string nag_to_code(std::string_view annotation) {
    return compose_comment_body(parse_annotation(annotation));
}

// Each code returns a glyph that imports back to the same code: code 3 is "$5" because $5 imports
// as move mark 3, and code 8 is "$22".
std::string nag_move_mark(int code) {
    switch (code) {
        case 1:
            return "$1";
        case 2:
            return "$2";
        case 3:
            return "$5";
        case 4:
            return "$6";
        case 5:
            return "$3";
        case 6:
            return "$4";
        case 8:
            return "$22";
        case 9:
            return "$34";
        default:
            return "";
    }
}

std::string nag_evaluation(int code) {
    // Indexed by code, with entry 0 unused. Each glyph imports back to its own index: code 3 is
    // "$14", and $14 imports as evaluation 3.
    static constexpr std::array<std::string_view, 16> glyphs{
        "",    "$18",  "$16", "$14",  "$10", "$13", "$15",  "$17",
        "$19", "$146", "$44", "$130", "$36", "$40", "$138", "$7"};
    // Codes outside 1..15, including 0 for "not set", give no glyph.
    if (code < 1 || code >= static_cast<int>(glyphs.size())) return "";
    return std::string(glyphs[static_cast<std::size_t>(code)]);
}

// Codes 2 and 3 give the glyphs that import to them ($142 and $140); code 1 is written as a braced
// comment instead.
std::string nag_extra(int code) {
    switch (code) {
        case 1:
            return "{RR}";
        case 2:
            return "$142";
        case 3:
            return "$140";
        default:
            return "";
    }
}

std::string expand_symbols(std::uint8_t byte) {
    return lookup_or_self(default_page_texts, byte);
}

std::string expand_symbols_alt(std::uint8_t byte) {
    return lookup_or_self(alternate_page_texts, byte);
}

}  // namespace korvane::pgn
