// The grid control of the grid window (the stand-in for MSFlexGrid): a
// table of text cells with one fixed header row and column, column widths
// and row heights in twips, per-cell font, size and colour, and cells of
// equal text merged upward in the columns that merge. It takes what a table
// wrote into a GridContents and reports clicks by row and column.
#pragma once

#include "grid_contents.h"

#include <QTableWidget>

namespace korvane::platform {

class FlexGrid : public QTableWidget {
    Q_OBJECT

  public:
    explicit FlexGrid(QWidget* parent = nullptr);

    // Clears the grid and shows contents (sizes, widths, heights, cells, merging).
    void apply(const GridContents& contents);
    const GridContents& contents() const { return contents_; }

    // Column width and row height in twips.
    void setColWidthTwips(int col, int twips);
    int colWidthTwips(int col) const;
    void setRowHeightTwips(int row, int twips);
    int rowHeightTwips(int row) const;
    // Widens column col to its widest cell text (in the cell's own font,
    // plus padding pixels) where its width now is less; the width in twips
    // stays the one asked for. Returns the pixels added.
    int widenColumnToText(int col, int padding);

  signals:
    // A click and a double click on the cell at (row, col), header cells included.
    void gridClicked(int row, int col);
    void gridDoubleClicked(int row, int col);

  private:
    int dpi() const;
    GridContents contents_;
};

}  // namespace korvane::platform
