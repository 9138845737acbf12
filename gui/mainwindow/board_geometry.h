// Geometry of the board picture: where a square is drawn and which square
// a pixel falls on, for either orientation; the square sizes chosen by the
// screen width; the names of the board and piece bitmaps.
#pragma once

#include <cmath>
#include <string>

namespace korvane::mainwindow {

// Board indices of a playing square (3..10; 3 is the a-file and rank 1).
struct BoardSquare {
    int rank = 0;
    int file = 0;
    bool operator==(const BoardSquare&) const = default;
};

// A pixel position on the board picture.
struct BoardPixel {
    int x = 0;
    int y = 0;
    bool operator==(const BoardPixel&) const = default;
};

// The drawn board: square size s in pixels, border b = s / 2, orientation.
struct BoardGeometry {
    int square_size = 40;
    int board_border = 20;
    bool white_at_bottom = true;

    // Top-left pixel of the square (rank, file).
    BoardPixel squareOrigin(int rank, int file) const {
        if (white_at_bottom) {
            return {(file - 3) * square_size + board_border,
                    (10 - rank) * square_size + board_border};
        }
        return {(10 - file) * square_size + board_border, (rank - 3) * square_size + board_border};
    }

    // The square under the pixel (x, y). Each offset from the border is
    // rounded to a whole number (halves to even) and divided by the square
    // size, the quotient truncated toward zero; so the left and top margins
    // count as the first column and row, and the right and bottom margins
    // give indices outside 3..10.
    BoardSquare squareAt(double x, double y) const {
        const int col = static_cast<int>(std::nearbyint(x - board_border)) / square_size;
        const int row = static_cast<int>(std::nearbyint(y - board_border)) / square_size;
        if (white_at_bottom) return {10 - row, col + 3};
        return {row + 3, 10 - col};
    }
};

// True when a board index is a playing square's (3..10).
constexpr bool onBoard(int index) {
    return index >= 3 && index <= 10;
}

// The square sizes of the four board-size items (0 Mini .. 3 Large) on the
// scale that fits a screen of the given width in twips: the large scale
// above 13000 twips.
constexpr int squareSizeForItem(int item, int screen_width_twips) {
    constexpr int large[] = {32, 40, 50, 60};
    constexpr int small[] = {20, 32, 40, 50};
    if (item < 0 || item > 3) item = 1;
    return screen_width_twips > 13000 ? large[item] : small[item];
}

// Board styles and piece sets, by menu index.
inline constexpr const char* kBoardStyleWords[] = {"classic", "wooden", "wooden2"};
inline constexpr const char* kPieceSetWords[] = {"standard", "merida", "kingdom", "staunton",
                                                 "wooden"};
inline constexpr int kBoardStyleCount = 3;
inline constexpr int kPieceSetCount = 5;

// File name (inside the graphics folder) of the board bitmap of a style at
// a square size: "board_classic_40_40.bmp".
inline std::string boardBitmapName(int style, int size) {
    const std::string n = std::to_string(size);
    return std::string("board_") + kBoardStyleWords[style] + "_" + n + "_" + n + ".bmp";
}

// File name of the piece bitmap of a set at a square size; at size 20 only
// the standard set exists and is taken whatever the set.
inline std::string pieceBitmapName(int set, int size) {
    const std::string n = std::to_string(size);
    return std::string(kPieceSetWords[size == 20 ? 0 : set]) + "_" + n + "_" + n + ".bmp";
}

}  // namespace korvane::mainwindow
