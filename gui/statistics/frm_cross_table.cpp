#include "statistics/frm_cross_table.h"

#include "flex_grid.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>

namespace korvane::statistics {

namespace {

constexpr int folded_width = 100;
constexpr int unfolded_width = 700;
// Pixels beside a move text in its cell.
constexpr int move_text_padding = 10;
// The least size of the window: the book caption, the header row and a few
// lines of the table with their first moves.
constexpr int minimum_width = 360;
constexpr int minimum_height = 200;

}  // namespace

frmCrossTable::frmCrossTable(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmCrossTable"));
    Command1 = new QPushButton(this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(this);
    Command2->setObjectName(QStringLiteral("Command2"));
    MSFlexGrid1 = new platform::FlexGrid(this);
    setMinimumSize(minimum_width, minimum_height);
    resize(640, 480);
    connect(MSFlexGrid1, &platform::FlexGrid::gridClicked, this, [this](int row, int col) { MSFlexGrid1_Click(row, col); });
    connect(MSFlexGrid1, &platform::FlexGrid::gridDoubleClicked, this,
            [this](int row, int col) { MSFlexGrid1_fold_columns(row, col); });
    Form_Load();
}

void frmCrossTable::Form_Load()
{
    setWindowTitle(QStringLiteral("Cross Table"));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    const int h = Command1->sizeHint().height();
    Command1->setGeometry(0, 0, width(), h);
    Command2->setGeometry(0, h, width(), h);
    MSFlexGrid1->setGeometry(0, 2 * h, width(), std::max(0, height() - 2 * h));
}

void frmCrossTable::setGrid(const platform::GridContents& contents)
{
    MSFlexGrid1->apply(contents);
    // The opening table's row numbers and its move columns (White's move
    // and Black's reply) show in full: the columns are widened to their texts.
    if (tree_grid_mode) {
        for (int c = 0; c < MSFlexGrid1->columnCount(); ++c) MSFlexGrid1->widenColumnToText(c, move_text_padding);
    }
}

void frmCrossTable::Form_Resize()
{
    if (!tree_grid_mode) return;
    const int h = Command1->height();
    MSFlexGrid1->setGeometry(0, h, width(), std::max(0, height() - h));
    Command1->setGeometry(0, 0, MSFlexGrid1->width(), h);
}

void frmCrossTable::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmCrossTable::MSFlexGrid1_Click(int row, int col)
{
    if (tree_grid_mode) {
        // A click on the header row, or on a row without a line, does nothing.
        if (row < 1 || static_cast<std::size_t>(row) >= opening_table_records.size()) return;
        const std::int32_t record = opening_table_records[static_cast<std::size_t>(row)];
        if (record < 1) return;
        if (show_tree_position) show_tree_position(record, col);
        return;
    }
    const std::int64_t game = cross_table_game(cross_table, row, col);
    if (game == 0) return;
    // The table's game numbers belong to its own database.
    if (open_database_name && open_database_name() != cross_table.database_name) return;
    if (open_game) open_game(game);
}

void frmCrossTable::MSFlexGrid1_fold_columns(int /*row*/, int col)
{
    if (!tree_grid_mode) return;
    const int k = MSFlexGrid1->columnCount();
    for (int c = 1; c < col && c < k; ++c) MSFlexGrid1->setColWidthTwips(c, folded_width);
    for (int c = std::max(col, 1); c < k; ++c) {
        MSFlexGrid1->setColWidthTwips(c, unfolded_width);
        MSFlexGrid1->widenColumnToText(c, move_text_padding);
    }
}

std::int32_t tree_click_record(std::int32_t record, int col, std::int32_t max_steps,
                               const std::function<bool(std::int32_t, int&, std::int32_t&)>& read)
{
    std::int32_t rec = record;
    for (std::int32_t step = 0; step <= max_steps; ++step) {
        int ply = 0;
        std::int32_t parent = 0;
        if (!read(rec, ply, parent)) return 0;
        rec = parent;
        if (ply < 2 * col || rec == 0) return rec;
    }
    return rec;
}

}  // namespace korvane::statistics
