#include "chess_text.h"

#include <array>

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

}  // namespace

QString chessTextToQString(std::string_view bytes) {
    return convert(bytes, chessGlyphTable);
}

QString windows1252ToQString(std::string_view bytes) {
    return convert(bytes, windows1252Table);
}

}  // namespace korvane::platform
