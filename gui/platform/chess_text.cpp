#include "chess_text.h"

#include <array>
#include <cstdint>

#include "chess_font_table.h"

namespace korvane::platform {
namespace {

// Converts byte by byte through one of the tables; the result has exactly
// one UTF-16 code unit per byte.
QString convert(std::string_view bytes, const std::array<char16_t, 256>& table) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        *out++ = QChar(table[static_cast<unsigned char>(byte)]);
    }
    return text;
}

// The byte for each UTF-16 code unit that some byte shows, 0 for none (the
// byte 0 itself is looked up apart). A character that both a plain byte and
// a chess code show (such as "=") goes to the plain byte.
const std::array<std::uint8_t, 65536>& chessTextInverse() {
    static const std::array<std::uint8_t, 65536> inverse = [] {
        std::array<std::uint8_t, 65536> table{};
        for (int pass = 0; pass < 3; ++pass) {
            for (int b = 255; b >= 1; --b) {
                const char16_t glyph = chessGlyphTable[static_cast<std::size_t>(b)];
                const char16_t plain = windows1252Table[static_cast<std::size_t>(b)];
                const bool wanted = pass == 0   ? glyph == plain
                                    : pass == 1 ? glyph != plain
                                                : true;
                const char16_t c = pass == 2 ? plain : glyph;
                if (wanted && table[c] == 0) table[c] = static_cast<std::uint8_t>(b);
            }
        }
        return table;
    }();
    return inverse;
}

}  // namespace

std::string qStringToChessText(const QString& text) {
    const auto& inverse = chessTextInverse();
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0) {
            bytes.push_back('\0');
        } else {
            const std::uint8_t b = inverse[u];
            bytes.push_back(b != 0 ? static_cast<char>(b) : '?');
        }
    }
    return bytes;
}

QString chessTextToQString(std::string_view bytes) {
    return convert(bytes, chessGlyphTable);
}

QString windows1252ToQString(std::string_view bytes) {
    return convert(bytes, windows1252Table);
}

}  // namespace korvane::platform
