/*
 * Tests the PGN annotation tables against expectations written out in full. decode_symbol_escapes
 * turns "#" plus two upper-case hex digits into one to three bytes. glyph_code maps a glyph number
 * to a slot (move mark, evaluation or extra), a code and an optional prefix byte. nag_to_code
 * builds a comment body from "$n" glyphs and "{...}" comments, using compose_comment_body. The
 * nag_* exporters, expand_symbols and expand_symbols_alt turn codes and bytes back into text. Most
 * tests also sweep the whole input range, so an entry added to or dropped from a table fails for
 * that exact number.
 */
#include "pgn/nag_tables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace korvane::pgn {
namespace {

// Builds the expected bytes from plain integers, so table rows can list values above 127 without
// escapes in string literals.
std::string bytes(std::initializer_list<int> list) {
    std::string out;
    // Each int is narrowed to char, so 198 becomes the same char value the library stores for byte
    // 198, and the strings compare equal.
    for (int b : list) out.push_back(static_cast<char>(b));
    return out;
}

// Concatenation by appending (GCC 12 warns falsely on "literal" + string).
std::string cat(std::initializer_list<std::string_view> parts) {
    std::string out;
    // Parts are appended in order, so cat({"#", "3C"}) gives "#3C".
    for (auto part : parts) out.append(part);
    return out;
}

// ---- decode_symbol_escapes ----

struct EscapeCase {
    // The value written as two hex digits after "#" in the escaped text.
    int number;
    // The decoded bytes; most rows give one byte, while 217 gives two and 219 gives three.
    std::string characters;
};

// Every escape of the comment table: the number and the characters.
const std::vector<EscapeCase> escape_table = {
    {60, bytes({198})},  {92, bytes({212})},
    {94, bytes({216})},  {95, bytes({222})},
    {123, bytes({174})}, {124, bytes({211})},
    {125, bytes({175})}, {126, bytes({214})},
    {129, bytes({174})}, {130, bytes({175})},
    {145, bytes({194})}, {162, bytes({169})},
    {163, bytes({170})}, {164, bytes({207})},
    {165, bytes({206})}, {167, bytes({208})},
    {176, bytes({192})}, {180, bytes({194})},
    {182, bytes({200})}, {191, bytes({213})},
    {193, bytes({218})}, {194, bytes({199})},
    {196, bytes({190})}, {197, bytes({193})},
    {200, bytes({205})}, {202, bytes({172})},
    {203, bytes({203})}, {204, bytes({204})},
    {205, bytes({201})}, {206, bytes({202})},
    {207, bytes({215})}, {210, bytes({217})},
    {211, bytes({219})}, {212, bytes({220})},
    {213, bytes({223})}, {217, bytes({196, 196})},
    {218, bytes({197})}, {219, bytes({196, 195, 196})},
    {223, bytes({247})}, {236, bytes({188})},
    {238, bytes({209})}, {239, bytes({210})},
};

// Formats n as exactly two upper-case hex digits, for example 60 gives 60/16 = 3 and 60%16 = 12,
// so "3C". n must lie in 0..255, because n / 16 indexes the 16-character digit table.
std::string hex2(int n) {
    static const char* digits = "0123456789ABCDEF";
    return {digits[n / 16], digits[n % 16]};
}

TEST(DecodeSymbolEscapes, EveryNumberOfTheTableAndNoOther) {
    // Pins the row count, because a dropped row would otherwise just move its number into the
    // pass-through loop below and still pass.
    ASSERT_EQ(escape_table.size(), 42u);
    std::set<int> known;
    for (const auto& row : escape_table) {
        known.insert(row.number);
        // Wrapping each escape in "a" and "b" checks that the text around the escape is kept and
        // that exactly three characters are replaced.
        std::string escaped = "a#";
        escaped += hex2(row.number);
        escaped += 'b';
        std::string expected = "a";
        expected += row.characters;
        expected += 'b';
        EXPECT_EQ(decode_symbol_escapes(escaped), expected) << row.number;
    }
    // Every value not in the table must come back unchanged, "#" included, so no escape decodes
    // outside the table.
    for (int n = 0; n < 256; ++n) {
        if (known.count(n) != 0) continue;
        const std::string escape = cat({"#", hex2(n)});
        EXPECT_EQ(decode_symbol_escapes(escape), escape) << n;
    }
}

TEST(DecodeSymbolEscapes, Cases) {
    struct Case {
        std::string in, out;
    };
    // "{#A2 and #ZZ}" shows that escapes are decoded inside braces while a "#" followed by non-hex
    // characters stays as it is. "#A2#A3" shows that two escapes directly next to each other both
    // decode.
    const std::vector<Case> cases = {
        {"{#A2 and #ZZ}", cat({"{", bytes({169}), " and #ZZ}"})},
        {"#3c", "#3c"},  // lower-case digits are not an escape
        {"#3C", bytes({198})},
        {"ends #", "ends #"},    // "#" with nothing after it
        {"ends #A", "ends #A"},  // "#" with one character
        {"##A2", "##A2"},        // "#A" is no code; reading goes on after "A"
        {"#A2#A3", bytes({169, 170})},
        {"", ""},
        {"no escapes", "no escapes"},
        {"#DB", bytes({196, 195, 196})},
    };
    // The input string is streamed on failure so the failing case can be found in the list.
    for (const auto& c : cases) EXPECT_EQ(decode_symbol_escapes(c.in), c.out) << c.in;
}

// ---- glyph import table ----

using Slot = GlyphCode::Slot;

// The import meaning of every glyph number, written out one by one.
GlyphCode expected_glyph(int n) {
    // Builds a move_mark GlyphCode, which never carries a prefix byte.
    auto m = [](int code) {
        return GlyphCode{Slot::move_mark, static_cast<std::uint8_t>(code), 0};
    };
    // Builds an evaluation GlyphCode; prefix defaults to 0 when the glyph has none.
    auto e = [](int code, int prefix = 0) {
        return GlyphCode{Slot::evaluation, static_cast<std::uint8_t>(code),
                         static_cast<std::uint8_t>(prefix)};
    };
    // Builds an extra-slot GlyphCode, again with no prefix.
    auto x = [](int code) { return GlyphCode{Slot::extra, static_cast<std::uint8_t>(code), 0}; };
    // clang-format off
    switch (n) {
        case 1: return m(1);
        case 2: return m(2);
        case 3: return m(5);
        case 4: return m(6);
        case 9: return m(6);
        case 5: return m(3);
        case 6: return m(4);
        case 22: return m(8);
        case 23: return m(8);
        case 7: return e(15);
        case 8: return e(15);
        case 10: return e(4);
        case 11: return e(4);
        case 12: return e(4);
        case 13: return e(5);
        case 14: return e(3);
        case 15: return e(6);
        case 16: return e(2);
        case 17: return e(7);
        case 18: return e(1);
        case 20: return e(1);
        case 19: return e(8);
        case 21: return e(8);
        // Glyphs 24 to 65 come in blocks of six that reuse evaluation codes 3, 6, 2 and 7 in the
        // same pattern. Each block differs only in its prefix byte: 218, 200, 213, 175 or 174.
        case 24: return e(3, 218);
        case 26: return e(3, 218);
        case 25: return e(6, 218);
        case 27: return e(6, 218);
        case 28: return e(2, 218);
        case 29: return e(7, 218);
        case 30: return e(3, 200);
        case 32: return e(3, 200);
        case 31: return e(6, 200);
        case 33: return e(6, 200);
        case 34: return e(2, 200);
        case 35: return e(7, 200);
        case 36: return e(12);
        case 37: return e(12);
        case 40: return e(13);
        case 41: return e(13);
        case 44: return e(10);
        case 45: return e(10);
        case 48: return e(3, 213);
        case 50: return e(3, 213);
        case 49: return e(6, 213);
        case 51: return e(6, 213);
        case 52: return e(2, 213);
        case 53: return e(7, 213);
        case 54: return e(3, 175);
        case 56: return e(3, 175);
        case 55: return e(6, 175);
        case 57: return e(6, 175);
        case 58: return e(2, 175);
        case 59: return e(7, 175);
        case 60: return e(3, 174);
        case 62: return e(3, 174);
        case 61: return e(6, 174);
        case 63: return e(6, 174);
        case 64: return e(2, 174);
        case 65: return e(7, 174);
        case 130: case 131: case 132: case 133: case 134: case 135: return e(11);
        case 138: return e(14);
        case 139: return e(14);
        case 146: return e(9);
        case 140: return x(3);
        case 142: return x(2);
        default: return {};
    }
    // clang-format on
}

// Compares the full table for 0..300, so numbers between and beyond the listed glyphs are checked
// too.
TEST(GlyphCode, EveryGlyphNumber) {
    for (int n = 0; n <= 300; ++n) {
        const GlyphCode want = expected_glyph(n);
        const GlyphCode got = glyph_code(static_cast<std::uint64_t>(n));
        EXPECT_EQ(got, want) << "$" << n;
    }
    // A value far above every table entry must still give slot none, so glyph_code cannot narrow
    // its 64-bit argument onto a listed number.
    EXPECT_EQ(glyph_code(1'000'000'000'000ULL).slot, Slot::none);
}

// ---- nag_to_code ----

TEST(NagToCode, Cases) {
    struct Case {
        std::string annotation, body;
    };
    // As the rows show, the body starts with a move-mark byte, an evaluation byte and an extra
    // byte. When text or prefixes follow, a zero byte comes next, then the prefix bytes, then the
    // comment text. Trailing zero fields are dropped, but at least one byte always remains. For
    // example, "$32" gives 0, 3, 0, 0, then prefix 200.
    const std::vector<Case> cases = {
        {"$1", bytes({1})},
        {"$14", bytes({0, 3})},
        {"$1 $14", bytes({1, 3})},
        {"$140", bytes({0, 0, 3})},
        {"$142", bytes({0, 0, 2})},
        {"{good} $1", cat({bytes({1, 0, 0, 0}), "good"})},
        {"{a} {b}", bytes({0, 0, 0, 0}) + "a b"},  // comments of one move are joined
        {"{a} $1 {b}", bytes({1, 0, 0, 0}) + "a b"},
        {"$1 {a} { } {b}", bytes({1, 0, 0, 0}) + "a b"},
        {"$1 {a} $14", bytes({1, 0, 0, 0}) + "a} $1"},
        {"$32", bytes({0, 3, 0, 0, 200})},
        {"$1 $2 $3 $4", bytes({5})},      // $1, $2, $3 set the move mark in turn; $4 ignored
        {"$1 $2 $14 $4", bytes({2, 3})},  // the third glyph counts
        {"$2 $1", bytes({1})},            // a later code for the same slot replaces
        {"$0", bytes({0})},
        {"$38", bytes({0})},  // no meaning
        {"{  spaced  }", bytes({0, 0, 0, 0}) + "spaced"},
        {"$1 {good}", cat({bytes({1, 0, 0, 0}), "good"})},
        {"$14 {x}", bytes({0, 3, 0, 0}) + "x"},
        {"$140 $1", bytes({1, 0, 3})},
        {"$24 $60", bytes({0, 3, 0, 0, 174, 218})},  // a later prefix goes in front
        {"{open", bytes({0})},  // "{" without "}" at the start: no text, no glyph
        {"$1 {", bytes({1})},   // "{" as the last character: empty text
        {"", bytes({0})},
        {"$1 4", bytes({0, 3})},  // blanks among the digits are ignored: $14
    };
    // Streams the annotation on failure.
    for (const auto& c : cases) EXPECT_EQ(nag_to_code(c.annotation), c.body) << c.annotation;
}

// An empty body collapses to a single zero byte. Text forces all four leading bytes, even when
// they are zero.
TEST(ComposeCommentBody, FieldsPresentOnlyAsFarAsNeeded) {
    EXPECT_EQ(compose_comment_body({}), bytes({0}));
    // Only the extra field is set, so the body keeps the two zero bytes before it but none after
    // it.
    EXPECT_EQ(compose_comment_body({0, 0, 2, ""}), bytes({0, 0, 2}));
    EXPECT_EQ(compose_comment_body({3, 7, 0, ""}), bytes({3, 7}));
    EXPECT_EQ(compose_comment_body({0, 0, 0, "t"}), bytes({0, 0, 0, 0}) + "t");
}

// ---- export tables ----

TEST(ExportGlyphs, MoveMarkEvaluationExtra) {
    // Export is not the mirror of import for every code: move-mark codes 0, 7 and 10 export
    // nothing, and code 9 exports "$34", a number that imports as an evaluation. Out-of-range
    // codes such as 255 also return an empty string.
    const std::vector<std::pair<int, std::string>> move_marks = {
        {0, ""},   {1, "$1"}, {2, "$2"},  {3, "$5"},  {4, "$6"}, {5, "$3"},
        {6, "$4"}, {7, ""},   {8, "$22"}, {9, "$34"}, {10, ""},  {255, ""}};
    for (const auto& [code, glyph] : move_marks) EXPECT_EQ(nag_move_mark(code), glyph) << code;

    // Evaluation codes 0 and 16, and the negative code -1, export nothing. The others each map to
    // a single glyph, even where several glyph numbers import to that code.
    const std::vector<std::pair<int, std::string>> evaluations = {
        {0, ""},     {1, "$18"},  {2, "$16"},   {3, "$14"},  {4, "$10"},  {5, "$13"},
        {6, "$15"},  {7, "$17"},  {8, "$19"},   {9, "$146"}, {10, "$44"}, {11, "$130"},
        {12, "$36"}, {13, "$40"}, {14, "$138"}, {15, "$7"},  {16, ""},    {-1, ""}};
    for (const auto& [code, glyph] : evaluations) EXPECT_EQ(nag_evaluation(code), glyph) << code;

    // Extra code 1 exports braced comment text instead of a "$" glyph; codes 4 and above export
    // nothing.
    const std::vector<std::pair<int, std::string>> extras = {{0, ""},     {1, "{RR}"}, {2, "$142"},
                                                             {3, "$140"}, {4, ""},     {7, ""}};
    for (const auto& [code, glyph] : extras) EXPECT_EQ(nag_extra(code), glyph) << code;
}

// Export and import agree on the glyphs that the tables name as inverse.
TEST(ExportGlyphs, InverseOfImport) {
    // Lists only glyphs whose code exports the same number again. For example, 9 imports as move
    // mark 6, but 6 exports "$4", so 9 is left out of this list.
    for (int glyph : {1, 2, 3, 4, 5, 6, 22}) {
        const GlyphCode code = glyph_code(static_cast<std::uint64_t>(glyph));
        ASSERT_EQ(code.slot, Slot::move_mark);
        EXPECT_EQ(nag_move_mark(code.code), cat({"$", std::to_string(glyph)}));
    }
    // For the same reason 8, 11 and 12 are absent, because their codes export as "$7" and "$10".
    for (int glyph : {7, 10, 13, 14, 15, 16, 17, 18, 19, 36, 40, 44, 130, 138, 146}) {
        const GlyphCode code = glyph_code(static_cast<std::uint64_t>(glyph));
        ASSERT_EQ(code.slot, Slot::evaluation);
        EXPECT_EQ(nag_evaluation(code.code), cat({"$", std::to_string(glyph)}));
    }
    for (int glyph : {140, 142}) {
        const GlyphCode code = glyph_code(static_cast<std::uint64_t>(glyph));
        ASSERT_EQ(code.slot, Slot::extra);
        EXPECT_EQ(nag_extra(code.code), cat({"$", std::to_string(glyph)}));
    }
}

// Each listed byte expands to its text; some texts belong to two bytes, such as 172 and 178, which
// both give "Q". Every other byte comes back as a one-character string.
TEST(ExpandSymbols, DefaultPage) {
    const std::vector<std::pair<std::vector<int>, std::string>> table = {
        {{169}, "+/="},
        {{170}, "=/+"},
        {{171}, "="},
        {{172, 178}, "Q"},
        {{174}, " queenside "},
        {{175}, " kingside "},
        {{177, 205}, "K"},
        {{179}, "N"},
        {{180, 204}, "B"},
        {{181, 203}, "R"},
        {{182}, "P"},
        {{188, 201}, " only move "},
        {{190}, "is better "},
        {{191}, " with compensation "},
        {{192, 216}, " time pressure "},
        {{193}, " with the idea "},
        {{194}, " pair of bishops "},
        {{195}, " opposite bishops "},
        {{196}, " same colour bishops "},
        {{197}, " including "},
        {{198, 220}, " passed pawn "},
        {{199}, " better is "},
        {{200}, " space advantage "},
        {{202}, " with idea "},
        {{206}, "+/-"},
        {{207}, " with initiative "},
        {{208}, " with attack "},
        {{209}, " with counterplay "},
        {{210}, " diag. "},
        {{211}, " centre "},
        {{212}, " line "},
        {{213}, " ending "},
        {{214}, " weakness "},
        {{215}, " zugzwang "},
        {{219}, " double pawns "},
        {{221}, " with "},
        {{222, 254}, " without "},
        {{223}, " development advantage "},
        {{236}, " unclear "},
        {{241}, " white is better "},
    };
    std::set<int> listed;
    for (const auto& [codes, text] : table) {
        for (int b : codes) {
            listed.insert(b);
            EXPECT_EQ(expand_symbols(static_cast<std::uint8_t>(b)), text) << b;
        }
    }
    // The 48 distinct bytes pin which bytes expand at all; the loop below then requires every
    // other byte to pass through unchanged.
    EXPECT_EQ(listed.size(), 48u);
    for (int b = 0; b < 256; ++b) {
        if (listed.count(b) != 0) continue;
        EXPECT_EQ(expand_symbols(static_cast<std::uint8_t>(b)),
                  std::string(1, static_cast<char>(b)))
            << b;
    }
}

// Same scheme as the default page, but with a separate mapping. It covers 58 bytes, including low
// values such as 9 and 127, and some bytes expand to one or two plain letters.
TEST(ExpandSymbols, AlternatePage) {
    const std::vector<std::pair<std::vector<int>, std::string>> table = {
        {{9, 192}, " time pressure "},
        {{127, 193}, " with the idea "},
        {{129}, "ue"},
        {{130}, "e"},
        {{132}, "ae"},
        {{134, 145, 160}, "a"},
        {{139, 161}, "i"},
        {{148}, "oe"},
        {{162}, "o"},
        {{163}, "u"},
        {{164}, "n"},
        {{168}, "?"},
        {{225}, "ss"},
        {{169}, "+/="},
        {{170}, "=/+"},
        {{171}, "="},
        {{172}, "Q"},
        {{174}, " queenside "},
        {{175}, " kingside "},
        {{188}, " only move "},
        {{190}, "is better "},
        {{194}, " including "},
        {{195}, ".."},
        {{197}, " double pawns "},
        {{254}, " "},
        {{198}, " passed pawn "},
        {{199}, " zugzwang "},
        {{200}, " development advantage "},
        {{201}, "N"},
        {{196, 202}, "P"},
        {{203}, "R"},
        {{204}, "B"},
        {{205}, "K"},
        {{206}, "+/-"},
        {{207}, "-/+"},
        {{191, 208}, " with compensation "},
        {{209}, " with initiative "},
        {{210}, " with attack "},
        {{211}, " with counterplay "},
        {{212}, " diag. "},
        {{213}, " centre "},
        {{214}, " line "},
        {{215}, " ending "},
        {{216}, " weakness "},
        {{217}, " pair of bishops "},
        {{218}, " space advantage "},
        {{219}, " opposite bishops "},
        {{220}, " same colour bishops "},
        {{222}, " without "},
        {{223}, " unclear "},
        {{246}, "RR"},
    };
    std::set<int> listed;
    for (const auto& [codes, text] : table) {
        for (int b : codes) {
            listed.insert(b);
            EXPECT_EQ(expand_symbols_alt(static_cast<std::uint8_t>(b)), text) << b;
        }
    }
    // The count of distinct bytes keeps the table and the pass-through loop in step, as in the
    // default page.
    EXPECT_EQ(listed.size(), 58u);
    for (int b = 0; b < 256; ++b) {
        if (listed.count(b) != 0) continue;
        EXPECT_EQ(expand_symbols_alt(static_cast<std::uint8_t>(b)),
                  std::string(1, static_cast<char>(b)))
            << b;
    }
}

}  // namespace
}  // namespace korvane::pgn
