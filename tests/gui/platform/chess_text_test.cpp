// Tests of the byte-to-Unicode tables and the QString conversion.
#include "chess_text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <QFile>
#include <QGuiApplication>
#include <QRawFont>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "chess_font_table.h"

namespace {

using korvane::platform::chessGlyphTable;
using korvane::platform::chessTextToQString;
using korvane::platform::kChessGlyphs;
using korvane::platform::windows1252Table;
using korvane::platform::windows1252ToQString;

// The characters of the 40 buttons of the symbol palette, button by button.
const std::vector<std::vector<unsigned char>> kPaletteButtons{
    {162},      {163},
    {164},      {165},
    {166},      {167},
    {130},      {131},
    {132},      {133},
    {134},      {147},
    {137},      {145},
    {146},      {135},
    {148},      {215},
    {153},      {170},
    {186},      {171},
    {187},      {172},
    {173},      {174},
    {175},      {176},
    {177},      {178},
    {247},      {179},
    {181},      {185},
    {189},      {254},
    {149, 149}, {149, '.', '.', 149},
    {222},      {124, 124},
};

// The display characters of the move-mark, evaluation and extra-symbol
// codes that are not plain ASCII.
const std::vector<unsigned char> kCodeTableCharacters{135, 137, 177, 178, 247, 179, 181, 176, 132,
                                                      131, 130, 147, 153, 185, 133, 126, 155, 139};

// The characters that the comment code pages produce for the chess-symbol
// bytes of the default and the alternate page.
const std::vector<unsigned char> kCodePageSymbols{
    178, 179, 189, 163, 171, 187, 153, 185, 176, 147, 133, 254, 177, 186, 162, 164, 165, 166, 167,
    173, 174, 175, 170, 134, 131, 130, 132, 146, 148, 145, 172, 215, 135, 222, 137, 247, 149, 124};

// Decodes one byte with the C library's Windows-1252 converter; nullopt for
// a byte that the code page leaves undefined.
std::optional<char16_t> iconvWindows1252(unsigned char byte) {
    // Opens and closes a fresh converter for each byte.
    iconv_t converter = iconv_open("UTF-16LE", "CP1252");
    EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* inPointer = in;
    char* outPointer = reinterpret_cast<char*>(out);
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    const size_t result = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
    iconv_close(converter);
    // Two bytes left of four means exactly one UTF-16 unit was written; anything else counts as
    // undefined.
    if (result == static_cast<size_t>(-1) || outLeft != 2) {
        return std::nullopt;
    }
    // The output is little-endian, so the low byte comes first.
    return static_cast<char16_t>(out[0] | (out[1] << 8));
}

TEST(Windows1252Table, EveryByteAgreesWithTheCLibrary) {
    // These five bytes are undefined in Windows-1252; the table passes each through as the same
    // code unit.
    const std::set<int> undefined{129, 141, 143, 144, 157};
    for (int byte = 0; byte < 256; ++byte) {
        const auto expected = iconvWindows1252(static_cast<unsigned char>(byte));
        if (undefined.count(byte) != 0) {
            EXPECT_FALSE(expected.has_value()) << byte;
            EXPECT_EQ(windows1252Table[byte], static_cast<char16_t>(byte)) << byte;
        } else {
            ASSERT_TRUE(expected.has_value()) << byte;
            EXPECT_EQ(windows1252Table[byte], *expected) << byte;
        }
    }
}

// Bytes 162 to 167 give the white king, queen, knight, bishop, rook and pawn figurines.
TEST(ChessGlyphTable, FigurinesByPieceType) {
    EXPECT_EQ(chessGlyphTable[162], u'\u2654');
    EXPECT_EQ(chessGlyphTable[163], u'\u2655');
    EXPECT_EQ(chessGlyphTable[164], u'\u2658');
    EXPECT_EQ(chessGlyphTable[165], u'\u2657');
    EXPECT_EQ(chessGlyphTable[166], u'\u2656');
    EXPECT_EQ(chessGlyphTable[167], u'\u2659');
}

TEST(ChessGlyphTable, EvaluationAndMoveSymbols) {
    const std::map<int, char16_t> expected{
        {177, u'\u00B1'}, {178, u'\u2A72'}, {179, u'\u2A71'}, {181, u'\u2213'}, {247, u'\u221E'},
        {130, u'\u2192'}, {131, u'\u2191'}, {132, u'\u21C6'}, {133, u'\u2206'}, {135, u'\u2A00'},
        {147, u'\u2295'}, {153, u'\u25A1'}, {185, u'\u2313'}, {176, u'\u2A73'}, {171, u'\u00AB'},
        {187, u'\u00BB'}, {149, u'\u2022'}, {124, u'|'},
    };
    for (const auto& [byte, glyph] : expected) {
        EXPECT_EQ(chessGlyphTable[byte], glyph) << byte;
    }
}

// Every byte without a kChessGlyphs entry must equal its Windows-1252 character.
TEST(ChessGlyphTable, OrdinaryTextIsWindows1252) {
    for (int byte = 0; byte < 256; ++byte) {
        bool chessCode = false;
        for (const auto& entry : kChessGlyphs) {
            chessCode = chessCode || entry.code == byte;
        }
        if (!chessCode) {
            EXPECT_EQ(chessGlyphTable[byte], windows1252Table[byte]) << byte;
        }
    }
    // Letters, digits and the accented letters of names and comments.
    EXPECT_EQ(chessGlyphTable['N'], u'N');
    EXPECT_EQ(chessGlyphTable[233], u'\u00E9');
    // Byte 128 is the euro sign in Windows-1252.
    EXPECT_EQ(chessGlyphTable[128], u'\u20AC');
}

// Collects every symbol byte of the code tables, code pages and palette, and checks it either has
// a kChessGlyphs entry or keeps its Windows-1252 glyph.
TEST(ChessGlyphTable, EverySymbolOfTheCodeTablesIsAChessGlyph) {
    std::set<unsigned char> symbols(kCodeTableCharacters.begin(), kCodeTableCharacters.end());
    symbols.insert(kCodePageSymbols.begin(), kCodePageSymbols.end());
    for (const auto& button : kPaletteButtons) {
        symbols.insert(button.begin(), button.end());
    }
    // The dots of the palette button with two bullets are plain text, not a symbol.
    symbols.erase('.');
    // Symbols that keep their Windows-1252 glyph.
    const std::set<unsigned char> same{124, 126, 139, 155, 149, 171, 187, 177};
    for (const unsigned char byte : symbols) {
        bool listed = false;
        for (const auto& entry : kChessGlyphs) {
            listed = listed || entry.code == byte;
        }
        EXPECT_TRUE(listed || same.count(byte) != 0)
            << "symbol byte " << int(byte) << " has no glyph";
    }
    // And the list holds nothing but symbols of those tables.
    for (const auto& entry : kChessGlyphs) {
        EXPECT_TRUE(symbols.count(entry.code) != 0) << int(entry.code);
    }
}

// Each byte must give a non-surrogate, non-replacement unit, only byte 0 may give NUL, and seen
// records the first byte giving each unit.
TEST(ChessGlyphTable, EveryByteGivesOneDefinedCharacter) {
    std::map<char16_t, int> seen;
    for (int byte = 0; byte < 256; ++byte) {
        const char16_t unit = chessGlyphTable[byte];
        EXPECT_FALSE(unit >= 0xD800 && unit <= 0xDFFF) << byte;
        EXPECT_NE(unit, u'\uFFFD') << byte;
        EXPECT_EQ(unit == u'\0', byte == 0) << byte;
        const auto [place, fresh] = seen.emplace(unit, byte);
        // Only the "equal" symbol shares its glyph with "=".
        if (!fresh) {
            // '=' (61) comes before 189, so a repeat is allowed only when 189 finds '=' already
            // recorded.
            EXPECT_TRUE((place->second == '=' && byte == 189))
                << byte << " repeats " << place->second;
        }
    }
}

// Each byte becomes exactly one code unit, so 256 bytes give 256 characters in byte order.
TEST(ChessText, ConvertsEveryByteToOneCodeUnit) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all.push_back(static_cast<char>(byte));
    }
    const QString chess = chessTextToQString(all);
    const QString plain = windows1252ToQString(all);
    ASSERT_EQ(chess.size(), 256);
    ASSERT_EQ(plain.size(), 256);
    for (int byte = 0; byte < 256; ++byte) {
        EXPECT_EQ(chess[byte].unicode(), chessGlyphTable[byte]);
        EXPECT_EQ(plain[byte].unicode(), windows1252Table[byte]);
    }
}

TEST(ChessText, FigurineMoveAndPlainName) {
    // The literal is split because "\xA4f3" would read f as another hex digit; 0xA4 (164) is the
    // knight and 0xB1 (177) the plus-minus sign.
    EXPECT_EQ(chessTextToQString("\xA4"
                                 "f3+ \xB1"),
              QStringLiteral(u"\u2658f3+ \u00B1"));
    EXPECT_EQ(chessTextToQString("0-0-0 \xA3xd7"), QStringLiteral(u"0-0-0 \u2655xd7"));
    // The plain conversion keeps 0xA3 as the pound sign, where chess text makes it a queen.
    EXPECT_EQ(windows1252ToQString("M\xFCller \xA3"), QStringLiteral(u"M\u00FCller \u00A3"));
    EXPECT_EQ(chessTextToQString(""), QString());
}

// The glyphs exist in Symbola, the font the setup script installs for them.
TEST(ChessFont, SymbolaDrawsEveryChessGlyph) {
    const QString path =
        QStringLiteral("/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf");
    // The font path is fixed, so the test is skipped rather than failed on a machine without
    // Symbola.
    if (!QFile::exists(path)) {
        GTEST_SKIP() << "Symbola is not installed";
    }
    const QRawFont font(path, 12);
    ASSERT_TRUE(font.isValid());
    for (const auto& entry : kChessGlyphs) {
        EXPECT_TRUE(font.supportsCharacter(QChar(entry.glyph)))
            << int(entry.code) << " " << entry.meaning;
    }
    // Every byte of every palette button, plain ASCII included, must be drawable.
    for (const auto& button : kPaletteButtons) {
        for (const unsigned char byte : button) {
            EXPECT_TRUE(font.supportsCharacter(QChar(chessGlyphTable[byte]))) << int(byte);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform is set before QGuiApplication exists so the font tests run without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
