// The game list's model under QAbstractItemModelTester: texts, captions,
// check states, mark colour and the check handler.
#include "database/gamelist_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QColor>

namespace korvane::database {
namespace {

// Builds a row for game `game` whose number column shows the game as text and whose White column
// holds the single byte 0xFC. The first test expects it back as U+00FC, so the model decodes row
// texts from that single-byte code page, not as UTF-8.
ListRow row_of(std::int64_t game, bool marked) {
    ListRow row;
    row.game = game;
    row.marked = marked;
    row.texts[col_number] = std::to_string(game);
    row.texts[col_white] = "M\xfcller";  // Windows-1252 u umlaut
    return row;
}

TEST(GameListModel, ShowsRowsColumnsAndCaptions) {
    GameListModel model;
    // The tester is made before set_rows so that it checks the reset that follows. In Fatal mode
    // it ends the test at the first breach of Qt's item-model rules.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.set_rows({row_of(7, false), row_of(9, true)});
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 15);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "N");
    EXPECT_EQ(model.headerData(14, Qt::Horizontal).toString(), "move list");
    EXPECT_EQ(model.headerData(5, Qt::Horizontal).toString(), "source");
    EXPECT_EQ(model.data(model.index(0, col_white)).toString(), QString::fromUtf8("M\u00fcller"));
    // GameNumberRole returns the row's game as a number, apart from the cell's text: row 1 holds
    // game 9.
    EXPECT_EQ(model.data(model.index(1, col_number), GameListModel::GameNumberRole).toLongLong(),
              9);
    EXPECT_EQ(model.data(model.index(0, col_number), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(model.data(model.index(1, col_number), Qt::CheckStateRole).toInt(), Qt::Checked);
    // Only the number column carries a check box. Elsewhere CheckStateRole gives an invalid
    // QVariant and the flags lack ItemIsUserCheckable.
    EXPECT_FALSE(model.data(model.index(1, col_white), Qt::CheckStateRole).isValid());
    EXPECT_TRUE(model.flags(model.index(0, col_number)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.flags(model.index(0, col_white)) & Qt::ItemIsUserCheckable);
}

TEST(GameListModel, MarkedRowsUseTheMarkColour) {
    GameListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.set_rows({row_of(1, false), row_of(2, true)});
    // Green sits in the middle byte in either byte order, so this value gives QColor(0, 255, 0)
    // for the marked row 1, while the unmarked row 0 stays black.
    model.set_mark_colour(0x00FF00);  // green: red in the lowest byte
    EXPECT_EQ(model.data(model.index(1, col_source), Qt::ForegroundRole).value<QColor>(),
              QColor(0, 255, 0));
    EXPECT_EQ(model.data(model.index(0, col_source), Qt::ForegroundRole).value<QColor>(),
              QColor(Qt::black));
    // The first argument is a game number, not a row: game 1 sits in row 0, whose box turns
    // Checked.
    model.set_row_marked(1, true);
    EXPECT_EQ(model.data(model.index(0, col_number), Qt::CheckStateRole).toInt(), Qt::Checked);
    model.clear_rows();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(GameListModel, TickingAsksTheHandler) {
    GameListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.set_rows({row_of(3, false), row_of(4, false)});
    // Without a handler, and with one that refuses, the box stays clear.
    EXPECT_FALSE(model.setData(model.index(0, col_number), Qt::Checked, Qt::CheckStateRole));
    std::vector<std::pair<std::int64_t, bool>> seen;
    bool accept = false;
    // The handler gets the game number and the new state, and its answer decides the change. It
    // captures accept by reference, so setting accept below changes later answers without
    // installing the handler again.
    model.set_check_handler([&](std::int64_t game, bool checked) {
        seen.emplace_back(game, checked);
        return accept;
    });
    EXPECT_FALSE(model.setData(model.index(0, col_number), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model.data(model.index(0, col_number), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    accept = true;
    EXPECT_TRUE(model.setData(model.index(1, col_number), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model.data(model.index(1, col_number), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(model.setData(model.index(1, col_number), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(model.data(model.index(1, col_number), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // Only the box of the first column, and only its check state, can change.
    EXPECT_FALSE(model.setData(model.index(1, col_white), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(model.index(1, col_number), "x", Qt::EditRole));
    // Exactly three calls reach the handler, carrying games 3 and 4 rather than rows 0 and 1. The
    // tick made without a handler, the White column tick and the EditRole write never reach it.
    const std::vector<std::pair<std::int64_t, bool>> expected = {{3, true}, {4, true}, {4, false}};
    EXPECT_EQ(seen, expected);
}

TEST(ListColumns, DefaultAndFilledLayouts) {
    const ColumnLayout wide = default_column_layout(20000);
    EXPECT_EQ(wide.width[col_number], 800);
    EXPECT_EQ(wide.width[col_ending_c], 550);
    // The move list gets what is left of 20000 after 13100, here 6900.
    EXPECT_EQ(wide.width[col_move_list], 20000 - 13100);
    EXPECT_EQ(wide.position[col_move_list], 14);
    // Here 12000 - 13100 is -1100, so the move list falls back to 550.
    EXPECT_EQ(default_column_layout(12000).width[col_move_list], 550);  // negative rest

    // Showing the move list puts it at position 1 with width 14000. Number keeps position 0 and
    // every later column moves one place right, so White goes to 2 and ending_c to 14.
    const ColumnLayout shown = filled_column_layout(wide, true);
    EXPECT_EQ(shown.position[col_move_list], 1);
    EXPECT_EQ(shown.width[col_move_list], 14000);
    EXPECT_EQ(shown.position[col_number], 0);
    EXPECT_EQ(shown.position[col_white], 2);
    EXPECT_EQ(shown.position[col_ending_c], 14);
    // Hiding the move list, even when starting from shown, returns each column to the position of
    // its own index. The move list goes back to width 1200 rather than shown's 14000.
    const ColumnLayout hidden = filled_column_layout(shown, false);
    for (int k = 0; k < list_column_count; ++k)
        EXPECT_EQ(hidden.position[static_cast<std::size_t>(k)], k);
    EXPECT_EQ(hidden.width[col_move_list], 1200);
    EXPECT_EQ(hidden.width[col_source], 2000);
}

}  // namespace
}  // namespace korvane::database
