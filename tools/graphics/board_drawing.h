// Draws the empty board bitmaps: a frame half a square wide around the
// 64 squares, in one of three styles.
#pragma once

#include <QImage>

namespace korvane::graphics {

// Returns the board of the given style (index into kBoardStyles) for the
// given square size, nine squares wide and high, with a1 at the bottom left.
QImage drawBoard(int style, int square);

}  // namespace korvane::graphics
