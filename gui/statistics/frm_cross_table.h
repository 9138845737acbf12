// The grid window shared by the tournament cross table and the opening
// table (frmCrossTable). It is not modal; its clicks act on the main window
// through the callbacks that its owner sets.
#pragma once

#include "grid_contents.h"
#include "statistics/cross_table_state.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QPushButton;

namespace korvane::platform {
class FlexGrid;
}

namespace korvane::statistics {

class frmCrossTable : public QWidget {
    Q_OBJECT

  public:
    explicit frmCrossTable(QWidget* parent = nullptr);

    // tree_grid_mode: True while the window shows the opening table.
    bool tree_grid_mode = false;
    // Cross-table mode: the table the result clicks read, and the database open now.
    CrossTableState cross_table;
    std::function<std::string()> open_database_name;
    // Opens a game of the open database in the main window (pages the list to it and loads it).
    std::function<void(std::int64_t game)> open_game;
    // Tree mode: the book record of each grid row (index 0 unused) and the
    // walk to a book position for a click at (row, col).
    std::vector<std::int32_t> opening_table_records;
    std::function<void(std::int32_t record, int col)> show_tree_position;

    // Shows contents in the grid.
    void setGrid(const platform::GridContents& contents);

    void Form_Load();
    void Form_Resize();
    void MSFlexGrid1_Click(int row, int col);
    void MSFlexGrid1_fold_columns(int row, int col);

    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    platform::FlexGrid* MSFlexGrid1 = nullptr;

  protected:
    void resizeEvent(QResizeEvent* event) override;
};

// The record a tree-mode click shows: from the row's record, parents are
// followed while the record read has a ply of at least twice the column,
// at most max_steps times (a parent loop of a damaged book ends there).
// read(record, ply, parent) reads one record and returns false on failure.
std::int32_t tree_click_record(std::int32_t record, int col, std::int32_t max_steps,
                               const std::function<bool(std::int32_t, int&, std::int32_t&)>& read);

}  // namespace korvane::statistics
