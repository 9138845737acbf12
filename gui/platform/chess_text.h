// Conversion of the program's byte texts to QString at the edge of the
// window.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace korvane::platform {

// Returns a text that holds chess codes (move text, comments, the symbol
// palette, the moves column, the status-bar move line) with each chess code
// as its Unicode glyph and every other byte by Windows-1252.
QString chessTextToQString(std::string_view bytes);

// The inverse of chessTextToQString for text the user typed or chose: each
// character becomes the byte that shows it (a plain Windows-1252 character
// its own byte, a chess glyph its chess code); a character that no byte
// shows becomes "?".
std::string qStringToChessText(const QString& text);

// Returns a plain Windows-1252 text (player names, sources, file names
// stored in databases) as a QString.
QString windows1252ToQString(std::string_view bytes);

}  // namespace korvane::platform
