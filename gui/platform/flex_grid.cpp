#include "flex_grid.h"

#include "chess_text.h"
#include "twips.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace korvane::platform {

namespace {

// A view of the grid's fixed cells: no frame, headers, scroll bars or focus
// of its own; it scrolls only with the grid, and the wheel turned over it
// scrolls the grid.
class FixedCellsView : public QTableView {
  public:
    FixedCellsView(QWidget* grid_viewport, QWidget* parent) : QTableView(parent), grid_viewport_(grid_viewport) {}
    // Lays out its sections at once (the view would do it later) and takes
    // the grid's scroll values.
    void follow(int x, int y)
    {
        updateGeometries();
        horizontalScrollBar()->setValue(x);
        verticalScrollBar()->setValue(y);
    }

  protected:
    // The view lies at the grid's viewport origin: the event's positions hold there too.
    void wheelEvent(QWheelEvent* event) override { QCoreApplication::sendEvent(grid_viewport_, event); }

  private:
    QWidget* grid_viewport_;
};

}  // namespace

FlexGrid::FlexGrid(QWidget* parent) : QTableWidget(parent)
{
    setObjectName(QStringLiteral("MSFlexGrid1"));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    // Scrolled by pixels, so that the cells pass under the fixed cells
    // smoothly and the views' scroll values mean the same.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int col) { emit gridClicked(row, col); });
    connect(this, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int col) { emit gridDoubleClicked(row, col); });
    for (QTableView*& view : fixed_) view = makeFixedView();
    // The fixed rows scroll sideways with the grid, the fixed columns up and down.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, fixed_[fixed_top]->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, fixed_[fixed_left]->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { syncFixedViews(); });
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this] { syncFixedViews(); });
}

QTableView* FlexGrid::makeFixedView()
{
    auto* view = new FixedCellsView(viewport(), this);
    view->setModel(model());
    view->setSelectionModel(selectionModel());
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setFrameShape(QFrame::NoFrame);
    view->setFocusPolicy(Qt::NoFocus);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setAutoScroll(false);
    view->setWordWrap(false);
    connect(view, &QTableView::clicked, this,
            [this](const QModelIndex& index) { emit gridClicked(index.row(), index.column()); });
    connect(view, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { emit gridDoubleClicked(index.row(), index.column()); });
    view->hide();
    return view;
}

int FlexGrid::fixedRows() const { return std::clamp(contents_.fixed_rows, 0, rowCount()); }

int FlexGrid::fixedCols() const { return std::clamp(contents_.fixed_cols, 0, columnCount()); }

int FlexGrid::fixedHeight() const
{
    int height = 0;
    for (int r = 0; r < fixedRows(); ++r) height += rowHeight(r);
    return height;
}

int FlexGrid::fixedWidth() const
{
    int width = 0;
    for (int c = 0; c < fixedCols(); ++c) width += columnWidth(c);
    return width;
}

void FlexGrid::syncFixedViews()
{
    // Also called while the grid is being made, before its views exist.
    if (holding_fixed_views_ || fixed_[fixed_corner] == nullptr) return;
    const int rows = rowCount();
    const int cols = columnCount();
    const int fixed_rows = fixedRows();
    const int fixed_cols = fixedCols();
    const QRect area = viewport()->geometry();
    const int height = std::min(fixedHeight(), area.height());
    const int width = std::min(fixedWidth(), area.width());
    for (int part = fixed_top; part <= fixed_corner; ++part) {
        auto* view = static_cast<FixedCellsView*>(fixed_[static_cast<std::size_t>(part)]);
        // The top and corner views hold only the fixed rows, the left and
        // corner views only the fixed columns.
        const bool rows_only = part != fixed_left;
        const bool cols_only = part != fixed_top;
        if ((rows_only && fixed_rows == 0) || (cols_only && fixed_cols == 0)) {
            view->hide();
            continue;
        }
        for (int c = 0; c < cols; ++c) {
            const bool hidden = isColumnHidden(c) || (cols_only && c >= fixed_cols);
            if (view->isColumnHidden(c) != hidden) view->setColumnHidden(c, hidden);
            if (!hidden && view->columnWidth(c) != columnWidth(c)) view->setColumnWidth(c, columnWidth(c));
        }
        for (int r = 0; r < rows; ++r) {
            const bool hidden = isRowHidden(r) || (rows_only && r >= fixed_rows);
            if (view->isRowHidden(r) != hidden) view->setRowHidden(r, hidden);
            if (!hidden && view->rowHeight(r) != rowHeight(r)) view->setRowHeight(r, rowHeight(r));
        }
        view->setGeometry(area.left(), area.top(), cols_only ? width : area.width(),
                          rows_only ? height : area.height());
        view->show();
        view->raise();
        view->follow(cols_only ? 0 : horizontalScrollBar()->value(), rows_only ? 0 : verticalScrollBar()->value());
    }
}

void FlexGrid::updateGeometries()
{
    QTableWidget::updateGeometries();
    syncFixedViews();
}

void FlexGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    const int x = horizontalScrollBar()->value();
    const int y = verticalScrollBar()->value();
    QTableWidget::scrollTo(index, hint);
    if (!index.isValid()) return;
    // A fixed cell is always in sight: the grid does not scroll for it.
    if (index.row() < fixedRows()) verticalScrollBar()->setValue(y);
    if (index.column() < fixedCols()) horizontalScrollBar()->setValue(x);
    // Any other cell is brought out from under the fixed cells.
    const QRect cell = visualRect(index);
    if (index.row() >= fixedRows() && cell.top() < fixedHeight())
        verticalScrollBar()->setValue(verticalScrollBar()->value() - (fixedHeight() - cell.top()));
    if (index.column() >= fixedCols() && cell.left() < fixedWidth())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (fixedWidth() - cell.left()));
}

int FlexGrid::dpi() const { return logicalDpiX() > 0 ? logicalDpiX() : 96; }

void FlexGrid::setColWidthTwips(int col, int twips)
{
    if (col < 0 || col >= columnCount()) return;
    if (static_cast<std::size_t>(col) < contents_.col_width.size())
        contents_.col_width[static_cast<std::size_t>(col)] = twips;
    setColumnWidth(col, twipsToPixels(twips, dpi()));
}

int FlexGrid::colWidthTwips(int col) const
{
    if (col < 0 || static_cast<std::size_t>(col) >= contents_.col_width.size()) return 0;
    return contents_.col_width[static_cast<std::size_t>(col)];
}

void FlexGrid::setRowHeightTwips(int row, int twips)
{
    if (row < 0 || row >= rowCount()) return;
    if (static_cast<std::size_t>(row) < contents_.row_height.size())
        contents_.row_height[static_cast<std::size_t>(row)] = twips;
    setRowHeight(row, twipsToPixels(twips, dpi()));
}

int FlexGrid::rowHeightTwips(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= contents_.row_height.size()) return 0;
    return contents_.row_height[static_cast<std::size_t>(row)];
}

int FlexGrid::widenColumnToText(int col, int padding)
{
    if (col < 0 || col >= columnCount()) return 0;
    int needed = 0;
    for (int r = 0; r < rowCount(); ++r) {
        if (const QTableWidgetItem* cell = item(r, col))
            needed = std::max(needed, QFontMetrics(cell->font()).horizontalAdvance(cell->text()) + padding);
    }
    const int has = columnWidth(col);
    if (needed <= has) return 0;
    setColumnWidth(col, needed);
    return needed - has;
}

void FlexGrid::apply(const GridContents& contents)
{
    // The fixed views follow once the whole table is in place.
    holding_fixed_views_ = true;
    clear();
    clearSpans();
    for (QTableView* view : fixed_) view->clearSpans();
    contents_ = contents;
    setColumnCount(contents.cols);
    setRowCount(contents.rows);
    // Columns a table before this one hid are shown again.
    for (int c = 0; c < contents.cols; ++c) setColumnHidden(c, false);
    for (int c = 0; c < contents.cols; ++c) {
        const int twips = colWidthTwips(c);
        if (twips > 0) setColumnWidth(c, twipsToPixels(twips, dpi()));
    }
    for (int r = 0; r < contents.rows; ++r) {
        const int twips = rowHeightTwips(r);
        if (twips > 0) setRowHeight(r, twipsToPixels(twips, dpi()));
    }
    for (const GridCell& cell : contents.cells) {
        if (cell.row < 0 || cell.row >= contents.rows || cell.col < 0 || cell.col >= contents.cols) continue;
        // Cells in a font of their own (the chess font of move texts) hold
        // chess codes; the others are plain Windows-1252 (names, "½").
        auto* item = new QTableWidgetItem(cell.font_name.empty() ? windows1252ToQString(cell.text)
                                                                 : chessTextToQString(cell.text));
        QFont font = this->font();
        if (cell.font_size > 0) font.setPointSize(cell.font_size);
        if (cell.row < contents.fixed_rows || cell.col < contents.fixed_cols) font.setBold(true);
        item->setFont(font);
        const std::uint32_t rgb = cell.colour;
        item->setForeground(QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                                   static_cast<int>((rgb >> 16) & 0xFF)));
        if (cell.row < contents.fixed_rows || cell.col < contents.fixed_cols) {
            item->setBackground(palette().button());
        } else {
            // A merged run shows its text at its top, beside the rows it starts.
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        }
        setItem(cell.row, cell.col, item);
    }
    // Runs of cells that join the cell above become one span.
    const std::vector<std::uint8_t> joined = merged_upward(contents);
    for (int c = 0; c < contents.cols; ++c) {
        for (int r = 0; r < contents.rows;) {
            int end = r + 1;
            while (end < contents.rows && joined[static_cast<std::size_t>(end * contents.cols + c)] != 0) ++end;
            if (end - r > 1) {
                setSpan(r, c, end - r, 1);
                for (QTableView* view : fixed_) view->setSpan(r, c, end - r, 1);
            }
            r = end;
        }
    }
    holding_fixed_views_ = false;
    syncFixedViews();
}

}  // namespace korvane::platform
