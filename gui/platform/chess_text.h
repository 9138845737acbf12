// Conversion of the program's byte texts to QString at the edge of the
// window.
#pragma once

#include <QString>
#include <string_view>

namespace korvane::platform {

// Returns a text that holds chess codes (move text, comments, the symbol
// palette, the moves column, the status-bar move line) with each chess code
// as its Unicode glyph and every other byte by Windows-1252.
QString chessTextToQString(std::string_view bytes);

// Returns a plain Windows-1252 text (player names, sources, file names
// stored in databases) as a QString.
QString windows1252ToQString(std::string_view bytes);

}  // namespace korvane::platform
