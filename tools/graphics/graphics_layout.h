// Names, sizes and layout of the shipped board and piece bitmaps.
#pragma once

#include <array>

namespace korvane::graphics {

// The five square sizes in pixels for which bitmaps exist.
inline constexpr std::array<int, 5> kSquareSizes{20, 32, 40, 50, 60};

// The margin around the 64 squares is half a square, so a board bitmap is
// nine squares wide and high.
constexpr int boardBorder(int square) {
    return square / 2;
}
constexpr int boardPixels(int square) {
    return 8 * square + 2 * boardBorder(square);
}

// Board styles in menu order; the file is board_<style>_<n>_<n>.bmp.
inline constexpr std::array<const char*, 3> kBoardStyles{"classic", "wooden", "wooden2"};

// Piece sets in menu order; the file is <set>_<n>_<n>.bmp. At size 20 only
// the first set exists.
inline constexpr std::array<const char*, 5> kPieceSets{"standard", "merida", "kingdom", "staunton",
                                                       "wooden"};
inline constexpr int kSmallestSquareWithAllSets = 32;

// A piece sheet is six cells across (pawn, knight, bishop, rook, queen, king)
// and two down (white, then black), each one square in size.
inline constexpr int kSheetColumns = 6;
inline constexpr int kSheetRows = 2;
inline constexpr std::array<const char*, kSheetColumns> kPieceNames{"Pawn", "Knight", "Bishop",
                                                                    "Rook", "Queen",  "King"};
inline constexpr std::array<const char*, kSheetRows> kColourNames{"White", "Black"};

// Pixels of this colour are transparent when a sprite is drawn.
inline constexpr int kKeyRed = 0;
inline constexpr int kKeyGreen = 0;
inline constexpr int kKeyBlue = 255;

}  // namespace korvane::graphics
