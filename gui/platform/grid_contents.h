// What a table writes into the grid control (the stand-in for MSFlexGrid):
// sizes, the fixed row and column, merging, column widths and row heights
// in twips, and the cells with their text, font and colour. The tables of
// the program (the opening table, the tournament cross table) fill one of
// these without any widget; the grid window applies it to its FlexGrid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::platform {

// Merge modes of the grid: cells of equal text in a column whose merging is
// on join upward. Mode 3: in any row of the column. Mode 2: only where the
// cell's left neighbour joined upward too (the first merging column joins
// freely).
inline constexpr int kMergeNever = 0;
inline constexpr int kMergeRestrictRows = 2;
inline constexpr int kMergeRestrictColumns = 3;

struct GridCell {
    int row = 0;
    int col = 0;
    std::string text;       // Windows-1252 bytes; chess-font codes in a cell with a font name
    std::string font_name;  // "" = the grid's own font
    int font_size = 0;      // points; 0 = the grid's own size
    std::uint32_t colour = 0;  // RGB, red in the lowest byte
    bool operator==(const GridCell&) const = default;
};

struct GridContents {
    int cols = 0;
    int rows = 0;
    int fixed_rows = 1;
    int fixed_cols = 1;
    int merge_cells = kMergeNever;
    std::vector<std::uint8_t> merge_col;  // per column: 1 = cells merge
    std::vector<int> col_width;    // twips per column, 0 = the default
    std::vector<int> row_height;   // twips per row, 0 = the default
    std::vector<GridCell> cells;   // cells not listed are empty

    // The cell at (row, col), or nullptr when none was written.
    const GridCell* cell(int row, int col) const;
    // The text of a cell ("" when none was written).
    std::string text(int row, int col) const;
};

// For every cell (row-major, rows x cols): true when it joins the cell above
// it under the grid's merge mode. Rows of the fixed header never join.
std::vector<std::uint8_t> merged_upward(const GridContents& grid);

}  // namespace korvane::platform
