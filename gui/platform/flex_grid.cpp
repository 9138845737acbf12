#include "flex_grid.h"

#include "chess_text.h"
#include "twips.h"

#include <QFontMetrics>
#include <QHeaderView>

#include <algorithm>

namespace korvane::platform {

FlexGrid::FlexGrid(QWidget* parent) : QTableWidget(parent)
{
    setObjectName(QStringLiteral("MSFlexGrid1"));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int col) { emit gridClicked(row, col); });
    connect(this, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int col) { emit gridDoubleClicked(row, col); });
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
    clear();
    clearSpans();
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
            if (end - r > 1) setSpan(r, c, end - r, 1);
            r = end;
        }
    }
}

}  // namespace korvane::platform
