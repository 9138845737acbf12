// Byte-to-Unicode tables for texts shown in the window.
//
// Texts inside the program are Windows-1252 bytes. Where the program writes
// chess codes (move text, comment box, symbol palette, the moves column,
// the move line of the status bar) some of those bytes are chess glyphs:
// the figurines 162..167 and the annotation symbols of the comment code
// tables. `chessGlyphTable` maps every byte to one UTF-16 code unit that
// shows that glyph (drawn with a font that has it, such as Symbola);
// `windows1252Table` maps every byte by plain Windows-1252, for player
// names, sources and other texts.
//
// Every byte maps to exactly one code unit outside the surrogate range, so
// character offsets in a shown text equal byte offsets in the stored text.
// The five bytes that Windows-1252 leaves undefined (129, 141, 143, 144,
// 157) map to the C1 control characters of the same value, as Windows does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvane::platform {

// One chess code: the byte, the Unicode glyph shown for it and what it means.
struct ChessGlyph {
    std::uint8_t code;
    char16_t glyph;
    const char* meaning;
};

// The chess codes, in byte order. Bytes not listed are shown by Windows-1252.
//
// Figurines: 162 king, 163 queen, 164 knight, 165 bishop, 166 rook,
// 167 pawn (one glyph per piece type; "knight and bishop" is 164 165).
//
// Annotation symbols: the characters of the move-mark, evaluation and
// extra-symbol tables, of the two comment code pages and of the symbol
// palette. Where the usual chess symbol's own code point (U+2BF9..U+2BFE)
// is drawn by neither Symbola nor DejaVu, the nearest look-alike is used: "with compensation" (an
// equals sign over an infinity sign) is U+2A73, "without" (a reversed right angle) is U+231F,
// "passed pawn" is U+21D1, "double pawns" is U+2236. The "equal" symbol 189 is shown as "=" and so
// looks the same as byte 61. The bytes 124 ("|", drawn twice as a symbol), 126, 139 and 155 (extra
// symbols the menus never offer), 149 (the pawn dot of the pawn-structure symbols), 171 and 187
// (queen side, king side) and 177 ("+/-") have the same glyph in Windows-1252 and are not listed.
inline constexpr std::array<ChessGlyph, 34> kChessGlyphs{{
    {130, u'\u2192', "with attack"},
    {131, u'\u2191', "with initiative"},
    {132, u'\u21C6', "with counterplay"},
    {133, u'\u2206', "with the idea"},
    {134, u'\u25CB', "space advantage"},
    {135, u'\u2A00', "zugzwang"},
    {137, u'\u27F3', "development advantage"},
    {145, u'\u21D4', "line"},
    {146, u'\u21D7', "diagonal"},
    {147, u'\u2295', "time pressure"},
    {148, u'\u229E', "centre"},
    {153, u'\u25A1', "only move"},
    {162, u'\u2654', "king"},
    {163, u'\u2655', "queen"},
    {164, u'\u2658', "knight"},
    {165, u'\u2657', "bishop"},
    {166, u'\u2656', "rook"},
    {167, u'\u2659', "pawn"},
    {170, u'\u221F', "with"},
    {172, u'\u22A5', "ending"},
    {173, u'\u25EB', "pair of bishops"},
    {174, u'\u25E8', "opposite bishops"},
    {175, u'\u25A3', "same colour bishops"},
    {176, u'\u2A73', "with compensation"},
    {178, u'\u2A72', "white is slightly better"},
    {179, u'\u2A71', "black is slightly better"},
    {181, u'\u2213', "black is better"},
    {185, u'\u2313', "better is"},
    {186, u'\u231F', "without"},
    {189, u'=', "equal"},
    {215, u'\u2A2F', "weakness"},
    {222, u'\u2236', "double pawns"},
    {247, u'\u221E', "unclear"},
    {254, u'\u21D1', "passed pawn"},
}};

// The list is in rising byte order without repeats.
constexpr bool chessGlyphsAreSorted() {
    for (std::size_t i = 1; i < kChessGlyphs.size(); ++i) {
        if (kChessGlyphs[i - 1].code >= kChessGlyphs[i].code) {
            return false;
        }
    }
    return true;
}
static_assert(chessGlyphsAreSorted());

// Returns the Windows-1252 table: byte i is the code unit at index i.
constexpr std::array<char16_t, 256> makeWindows1252Table() {
    // Bytes 128..159; the rest of the page is Latin-1.
    constexpr char16_t high[32] = {
        u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
        u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
        u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
        u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
    };
    std::array<char16_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        table[static_cast<std::size_t>(i)] =
            (i >= 128 && i < 160) ? high[i - 128] : static_cast<char16_t>(i);
    }
    return table;
}

// Returns the chess-font table: Windows-1252 with the chess codes replaced.
constexpr std::array<char16_t, 256> makeChessGlyphTable() {
    std::array<char16_t, 256> table = makeWindows1252Table();
    for (const ChessGlyph& entry : kChessGlyphs) {
        table[entry.code] = entry.glyph;
    }
    return table;
}

inline constexpr std::array<char16_t, 256> windows1252Table = makeWindows1252Table();
inline constexpr std::array<char16_t, 256> chessGlyphTable = makeChessGlyphTable();

}  // namespace korvane::platform
