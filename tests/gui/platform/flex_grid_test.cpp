// The grid control on the offscreen platform: its fixed rows and columns
// stay in place while the other cells scroll under them, with the grid's
// widths, hidden columns and merged cells, and report their clicks.
#include "flex_grid.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <QSignalSpy>
#include <QTest>

#include <string>

namespace korvane::platform {
namespace {

struct FixedCase {
    const char* name;
    int fixed_rows;
    int fixed_cols;
};

void PrintTo(const FixedCase& c, std::ostream* os) { *os << c.name; }

// A table of rows x cols cells: the header row holds the column numbers,
// the first columns the row numbers and names, the others "r:c"; column 2
// is merged in pairs of rows, as the cross table's name column.
GridContents table(int rows, int cols, int fixed_rows, int fixed_cols)
{
    GridContents g;
    g.rows = rows;
    g.cols = cols;
    g.fixed_rows = fixed_rows;
    g.fixed_cols = fixed_cols;
    g.merge_cells = kMergeRestrictColumns;
    g.merge_col.assign(static_cast<std::size_t>(cols), 0);
    g.merge_col[1] = 1;
    g.col_width.assign(static_cast<std::size_t>(cols), 900);
    g.row_height.assign(static_cast<std::size_t>(rows), 300);
    for (int c = 0; c < cols; ++c) g.cells.push_back(GridCell{0, c, std::to_string(c), {}, 0, 0});
    for (int r = 1; r < rows; ++r) {
        g.cells.push_back(GridCell{r, 0, std::to_string(r), {}, 0, 0});
        g.cells.push_back(GridCell{r, 1, "player " + std::to_string((r + 1) / 2), {}, 0, 0});
        for (int c = 2; c < cols; ++c) g.cells.push_back(GridCell{r, c, std::to_string(r) + ":" + std::to_string(c), {}, 0, 0});
    }
    return g;
}

// The cell drawn on top at point p of the grid: that of a view laid over
// it where there is one, else the grid's own.
QModelIndex shown_at(FlexGrid& grid, QPoint p)
{
    QWidget* w = grid.childAt(p);
    while (w != nullptr && qobject_cast<QAbstractItemView*>(w) == nullptr) w = w->parentWidget();
    auto* view = qobject_cast<QAbstractItemView*>(w);
    if (view == nullptr) return {};
    return view->indexAt(view->viewport()->mapFrom(&grid, p));
}

// The cell of the grid's own view at p (what lies under anything laid over it).
QModelIndex under(FlexGrid& grid, QPoint p) { return grid.indexAt(grid.viewport()->mapFrom(&grid, p)); }

class FixedCells : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedCells, StayInPlaceWhileTheGridScrolls)
{
    const FixedCase& c = GetParam();
    FlexGrid grid;
    grid.resize(420, 260);
    grid.apply(table(150, 40, c.fixed_rows, c.fixed_cols));
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    ASSERT_GT(grid.verticalScrollBar()->maximum(), 0);
    ASSERT_GT(grid.horizontalScrollBar()->maximum(), 0);
    const QRect area = grid.viewport()->geometry();
    const int header_y = area.top() + grid.fixedHeight() / 2;
    const int number_x = area.left() + grid.fixedWidth() - 3;
    const int middle_x = area.left() + area.width() * 2 / 3;
    const int middle_y = area.top() + area.height() * 2 / 3;

    // Down and right to the end, then halfway back: the header row shows row
    // 0 above the columns in view, the fixed columns the rows in view.
    for (const double part : {1.0, 0.5}) {
        grid.verticalScrollBar()->setValue(static_cast<int>(grid.verticalScrollBar()->maximum() * part));
        grid.horizontalScrollBar()->setValue(static_cast<int>(grid.horizontalScrollBar()->maximum() * part));
        QApplication::processEvents();
        SCOPED_TRACE("scrolled " + std::to_string(part));
        const QModelIndex below_header = under(grid, QPoint(middle_x, middle_y));
        ASSERT_TRUE(below_header.isValid());
        ASSERT_GE(below_header.row(), c.fixed_rows);
        ASSERT_GE(below_header.column(), c.fixed_cols);
        if (c.fixed_rows > 0) {
            const QModelIndex header = shown_at(grid, QPoint(middle_x, header_y));
            EXPECT_EQ(header.row(), 0);
            EXPECT_EQ(header.column(), below_header.column());
        }
        if (c.fixed_cols > 0) {
            const QModelIndex number = shown_at(grid, QPoint(number_x, middle_y));
            EXPECT_EQ(number.column(), c.fixed_cols - 1);
            EXPECT_EQ(number.row(), below_header.row());
        }
        if (c.fixed_rows > 0 && c.fixed_cols > 0) {
            const QModelIndex corner = shown_at(grid, QPoint(number_x, header_y));
            EXPECT_EQ(corner.row(), 0);
            EXPECT_EQ(corner.column(), c.fixed_cols - 1);
        }
    }

    // A click on a fixed cell reports it; the grid does not scroll away
    // along the fixed cells (a header cell keeps the rows in view, a
    // number cell the columns).
    QSignalSpy clicks(&grid, &FlexGrid::gridClicked);
    const int x = grid.horizontalScrollBar()->value();
    const int y = grid.verticalScrollBar()->value();
    const QPoint at = c.fixed_cols > 0 ? QPoint(number_x, middle_y) : QPoint(middle_x, header_y);
    QWidget* target = grid.childAt(at);
    ASSERT_NE(target, nullptr);
    const QModelIndex clicked = shown_at(grid, at);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&grid, at));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks[0][0].toInt(), clicked.row());
    EXPECT_EQ(clicks[0][1].toInt(), clicked.column());
    if (c.fixed_cols > 0) {
        EXPECT_EQ(grid.horizontalScrollBar()->value(), x);
    } else {
        EXPECT_EQ(grid.verticalScrollBar()->value(), y);
    }
}

INSTANTIATE_TEST_SUITE_P(Grid, FixedCells,
                         ::testing::Values(FixedCase{"OpeningTable", 1, 1}, FixedCase{"CrossTable", 1, 3},
                                           FixedCase{"HeaderOnly", 1, 0}),
                         [](const ::testing::TestParamInfo<FixedCase>& param_info) {
                             return std::string(param_info.param.name);
                         });

// A cell made current just above the rows in view (the Up key on the first
// row below the header) is brought out from under the header row: the grid
// scrolls until the cell's top meets the header's bottom, whether the cell
// lay wholly or partly under the header.
TEST(FixedCells, ACurrentCellAboveTheRowsInViewComesOutFromUnderTheHeader)
{
    FlexGrid grid;
    grid.resize(420, 260);
    grid.apply(table(150, 40, 1, 1));
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const int row = 60;
    const int column = 5;
    const int row_top = grid.rowViewportPosition(row) + grid.verticalScrollBar()->value();
    ASSERT_GT(grid.fixedHeight(), 0);
    // Scrolled so that the row lies wholly under the header, all but its
    // last pixel row under it, or its upper half under it.
    for (const int under_by : {0, 1, grid.rowHeight(row) / 2}) {
        SCOPED_TRACE("row top " + std::to_string(under_by) + " px below the header's top");
        grid.verticalScrollBar()->setValue(row_top - under_by);
        QApplication::processEvents();
        grid.setCurrentCell(row + 1, column);
        QApplication::processEvents();
        ASSERT_EQ(grid.verticalScrollBar()->value(), row_top - under_by) << "the row below was in view";
        QTest::keyClick(&grid, Qt::Key_Up);
        QApplication::processEvents();
        ASSERT_EQ(grid.currentRow(), row);
        const QRect cell = grid.visualRect(grid.currentIndex());
        EXPECT_EQ(cell.top(), grid.fixedHeight());
        // Shown at its top edge and its centre, not the header over it.
        for (const int y : {cell.top() + 1, cell.center().y()}) {
            const QModelIndex shown = shown_at(grid, grid.viewport()->mapTo(&grid, QPoint(cell.center().x(), y)));
            EXPECT_EQ(shown.row(), row) << "at y " << y;
            EXPECT_EQ(shown.column(), column) << "at y " << y;
        }
    }
}

// The fixed columns take the grid's later widths and hidden columns (the
// cross table hides its Elo column and widens its names): the first
// scrolling column starts where they end.
TEST(FixedCells, FollowWidthsAndHiddenColumns)
{
    FlexGrid grid;
    grid.resize(420, 260);
    grid.apply(table(60, 30, 1, 3));
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.setColumnHidden(2, true);
    grid.setColumnWidth(1, 140);
    QApplication::processEvents();
    EXPECT_EQ(grid.fixedWidth(), grid.columnWidth(0) + 140);
    const QRect area = grid.viewport()->geometry();
    const int y = area.top() + area.height() / 2;
    EXPECT_EQ(shown_at(grid, QPoint(area.left() + grid.fixedWidth() - 2, y)).column(), 1);
    EXPECT_EQ(shown_at(grid, QPoint(area.left() + grid.fixedWidth() + 2, y)).column(), 3);
    // The merged name cells stay merged in the fixed columns.
    const QPoint at(area.left() + grid.columnWidth(0) + 5, y);
    auto* view = qobject_cast<QTableView*>(grid.childAt(at)->parentWidget());
    ASSERT_NE(view, nullptr);
    EXPECT_NE(view, &grid);
    const QModelIndex name = shown_at(grid, at);
    ASSERT_TRUE(name.isValid());
    const int first = name.row() % 2 == 1 ? name.row() : name.row() - 1;
    EXPECT_EQ(view->rowSpan(first, 1), 2);
}

}  // namespace
}  // namespace korvane::platform
