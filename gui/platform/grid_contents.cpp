/*
 * Answers cell lookups on a GridContents and marks the cells that merge upward; merged_upward lays
 * the texts into a row-major array, then walks the columns left to right so each column can read
 * the marks already set to its left.
 */
#include "grid_contents.h"

#include <algorithm>

namespace korvane::platform {

const GridCell* GridContents::cell(int row, int col) const
{
    const GridCell* found = nullptr;
    for (const GridCell& c : cells) {
        if (c.row == row && c.col == col) found = &c;  // the last write holds
    }
    return found;
}

std::string GridContents::text(int row, int col) const
{
    const GridCell* c = cell(row, col);
    return c != nullptr ? c->text : std::string();
}

std::vector<std::uint8_t> merged_upward(const GridContents& grid)
{
    std::vector<std::string> texts(static_cast<std::size_t>(grid.rows * grid.cols));
    for (const GridCell& c : grid.cells) {
        if (c.row >= 0 && c.row < grid.rows && c.col >= 0 && c.col < grid.cols)
            texts[static_cast<std::size_t>(c.row * grid.cols + c.col)] = c.text;
    }
    std::vector<std::uint8_t> joined(texts.size(), 0);
    // Only modes 2 and 3 merge; any other mode leaves every mark at zero.
    if (grid.merge_cells != kMergeRestrictRows && grid.merge_cells != kMergeRestrictColumns) return joined;
    const auto at = [&](int r, int c) { return static_cast<std::size_t>(r * grid.cols + c); };
    for (int c = 0; c < grid.cols; ++c) {
        if (static_cast<std::size_t>(c) >= grid.merge_col.size() || grid.merge_col[static_cast<std::size_t>(c)] == 0)
            continue;
        // The nearest merging column to the left, for mode 2.
        int left = c - 1;
        while (left >= 0 && (static_cast<std::size_t>(left) >= grid.merge_col.size() ||
                             grid.merge_col[static_cast<std::size_t>(left)] == 0))
            --left;
        // Starts two rows below a single fixed row (fixed_rows 1 gives r = 2), so the first data
        // row never joins the header row above it.
        for (int r = std::max(grid.fixed_rows, 0) + 1; r < grid.rows; ++r) {
            if (texts[at(r, c)].empty() || texts[at(r, c)] != texts[at(r - 1, c)]) continue;
            // Columns to the left are already marked, so joined[at(r, left)] is final here.
            if (grid.merge_cells == kMergeRestrictRows && left >= 0 && joined[at(r, left)] == 0) continue;
            joined[at(r, c)] = 1;
        }
    }
    return joined;
}

}  // namespace korvane::platform
