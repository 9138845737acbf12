// The grid control of the grid window (the stand-in for MSFlexGrid): a
// table of text cells with fixed header rows and columns, column widths
// and row heights in twips, per-cell font, size and colour, and cells of
// equal text merged upward in the columns that merge. It takes what a table
// wrote into a GridContents and reports clicks by row and column.
//
// The fixed rows and columns stay in place while the other cells scroll:
// three views of the grid's own model lie over its edges, one for the
// fixed rows (it scrolls sideways with the grid), one for the fixed
// columns (it scrolls up and down with the grid) and one for the corner
// where they meet (it never scrolls). They share the grid's selection and
// take its column widths, row heights, hidden columns and merged cells.
#pragma once

#include "grid_contents.h"

#include <QTableWidget>

#include <array>

class QTableView;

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

    // The fixed rows and columns of the grid shown now (those of the
    // contents, as far as the grid has them).
    int fixedRows() const;
    int fixedCols() const;
    // The height of the fixed rows and the width of the fixed columns, in pixels.
    int fixedHeight() const;
    int fixedWidth() const;

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

  signals:
    // A click and a double click on the cell at (row, col), header cells included.
    void gridClicked(int row, int col);
    void gridDoubleClicked(int row, int col);

  protected:
    void updateGeometries() override;

  private:
    enum FixedPart { fixed_top, fixed_left, fixed_corner };
    int dpi() const;
    QTableView* makeFixedView();
    // Gives the fixed views the grid's sizes, hidden columns and spans, and
    // lays them over the grid's edges.
    void syncFixedViews();
    GridContents contents_;
    std::array<QTableView*, 3> fixed_{};  // by FixedPart
    bool holding_fixed_views_ = false;    // while apply fills the grid
};

}  // namespace korvane::platform
