// "Show tournament cross table" in the main window on the offscreen
// platform: both menu items, the grid window in cross-table mode, its result
// clicks before and after sorting the list, and the game shown left alone.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "flex_grid.h"
#include "frm_main.h"
#include "main_window_fixture.h"
#include "statistics/frm_cross_table.h"
#include "status_panels.h"

namespace korvane::mainwindow {
namespace {

using namespace korvane::mainwindow::test;
namespace fs = std::filesystem;

const std::string fixture = std::string(KORVANE_TEST_DIR) + "/../statistics/fixtures/tournaments.pgn";

// The fixture's tournaments imported by the PGN driver into the window's scratch folder.
std::string imported(Window& w)
{
    const fs::path folder = w.dir.path() / "tournaments";
    fs::create_directories(folder);
    const std::string command =
        std::string("\"") + KORVANE_PGN_DRIVER + "\" import \"" + fixture + "\" \"" + folder.string() + "\" > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return (folder / "temp.cbf").string();
}

// The list row (0-based on the page) that shows game.
int row_of(Window& w, std::int64_t game)
{
    const auto& rows = w.win->gameDatabase().model.rows();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].game == game) return static_cast<int>(r);
    }
    return -1;
}

// Every field of a header, to compare two headers.
std::vector<std::string> fields(const chess::GameHeader& h)
{
    return {h.hdr_source, h.hdr_white, h.hdr_white_elo, h.hdr_black, h.hdr_black_elo, h.hdr_year,
            h.hdr_result, h.hdr_eval,  h.hdr_eco,       h.hdr_eco_sub, h.hdr_round, h.hdr_annotator,
            h.hdr_site,   h.hdr_date,  std::to_string(h.hdr_byte12)};
}

std::string cell(statistics::frmCrossTable& table, int row, int col)
{
    const QTableWidgetItem* item = table.MSFlexGrid1->item(row, col);
    return item ? item->text().toStdString() : std::string();
}

TEST(CrossTableWindow, ItemsAreEnabled)
{
    Window w;
    EXPECT_TRUE(w.win->mnuCrossTable->isEnabled());
    EXPECT_TRUE(w.win->mnuShowCrossTable->isEnabled());
}

TEST(CrossTableWindow, PopupItemShowsTheRightClickedGamesTournament)
{
    Window w;
    ASSERT_TRUE(w.win->open_database(imported(w)));
    // Game 3 is shown; game 10 (Double Cup) is right-clicked.
    w.win->ListView1_Click(row_of(w, 3), false);
    ASSERT_EQ(w.g().current_game, 3);
    const chess::GameHeader header = w.g().header;
    w.win->ListView1_Click(row_of(w, 10), true);
    w.win->mnuPopup2->close();
    ASSERT_EQ(w.win->clicked_game(), 10);
    w.win->mnuCrossTable->trigger();

    statistics::frmCrossTable* table = w.win->crossTable();
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->isVisible());
    EXPECT_FALSE(table->tree_grid_mode);
    EXPECT_EQ(table->windowTitle().toStdString(), "Tournament table");
    EXPECT_EQ(table->Command1->text().toStdString(), "Double Cup, Tartu 2004");
    EXPECT_EQ(table->Command2->text().toStdString(), "rounds: 8;  players:4;  games: 12");
    EXPECT_TRUE(table->Command2->isVisible());
    EXPECT_EQ(table->MSFlexGrid1->columnCount(), 12);
    EXPECT_EQ(table->MSFlexGrid1->rowCount(), 9);
    EXPECT_EQ(cell(*table, 1, 1), "Arnold");
    EXPECT_EQ(cell(*table, 1, 11), "5");
    // Nobody has an Elo: the Elo column is hidden.
    EXPECT_TRUE(table->MSFlexGrid1->isColumnHidden(2));
    EXPECT_FALSE(table->MSFlexGrid1->isColumnHidden(3));
    EXPECT_EQ(table->Command1->width(), table->MSFlexGrid1->width());
    EXPECT_GT(table->width(), table->MSFlexGrid1->width());
    // The game shown, its header and the clicked game are as they were.
    EXPECT_EQ(w.g().current_game, 3);
    EXPECT_EQ(fields(w.g().header), fields(header));
    EXPECT_EQ(w.win->clicked_game(), 10);
    EXPECT_TRUE(w.messages.texts.empty());
    EXPECT_EQ(w.win->StatusBar1->panelText(10).toStdString(), "");
}

TEST(CrossTableWindow, ClicksOpenTheirGamesAlsoAfterSorting)
{
    Window w;
    ASSERT_TRUE(w.win->open_database(imported(w)));
    w.win->openListedGame(29);
    ASSERT_EQ(w.g().current_game, 29);
    w.win->mnuShowCrossTable->trigger();  // the game shown: Swiss Open
    statistics::frmCrossTable* table = w.win->crossTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(cell(*table, 1, 1), "Eve");
    ASSERT_EQ(cell(*table, 3, 1), "Hal");
    const chess::GameHeader shown = w.g().header;

    // Header, name, Elo, total and "-" cells open nothing.
    table->MSFlexGrid1_Click(0, 3);
    table->MSFlexGrid1_Click(1, 1);
    table->MSFlexGrid1_Click(1, 2);
    table->MSFlexGrid1_Click(1, 6);
    EXPECT_EQ(w.g().current_game, 29);
    EXPECT_EQ(fields(w.g().header), fields(shown));
    int ivy = 0;
    for (int r = 1; r < table->MSFlexGrid1->rowCount(); r += 2) {
        if (cell(*table, r, 1) == "Ivy") ivy = r;
    }
    ASSERT_GT(ivy, 0);
    EXPECT_EQ(cell(*table, ivy, 3), "-");
    table->MSFlexGrid1_Click(ivy, 3);
    EXPECT_EQ(w.g().current_game, 29);

    // Eve's round 2 (drawn with Hal) is game 30; Hal's round 3 game 33.
    table->MSFlexGrid1_Click(1, 4);
    EXPECT_EQ(w.g().current_game, 30);
    EXPECT_EQ(w.g().header.hdr_white, "Hal");
    // After sorting the list by White, the games are found at their new rows.
    w.win->ListView1_ColumnClick(2);
    ASSERT_NE(w.win->gameDatabase().state.list_columns.front(), 1);
    table->MSFlexGrid1_Click(4, 5);
    EXPECT_EQ(w.g().current_game, 33);
    EXPECT_EQ(w.g().header.hdr_white, "Finn");
    const auto& rows = w.win->gameDatabase().model.rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().game, 33);
    table->MSFlexGrid1_Click(2, 3);  // Eve - Finn, round 1, from the lower cell
    EXPECT_EQ(w.g().current_game, 28);
}

TEST(CrossTableWindow, ANewTableClosesTheOldOneAndPgnAsksForConversion)
{
    Window w;
    ASSERT_TRUE(w.win->open_database(imported(w)));
    w.win->ListView1_Click(row_of(w, 2), false);
    w.win->mnuShowCrossTable->trigger();
    ASSERT_NE(w.win->crossTable(), nullptr);
    EXPECT_EQ(w.win->crossTable()->Command2->text().toStdString(), "rounds: 4;  players:4;  games: 6");
    EXPECT_EQ(w.win->crossTable()->Command1->text().toStdString(),
              "Spring Cup, Riga 2003 (average elo: 2288  II cat.)");
    EXPECT_FALSE(w.win->crossTable()->MSFlexGrid1->isColumnHidden(2));
    EXPECT_EQ(cell(*w.win->crossTable(), 1, 5), "\u00BD");
    // A PGN database: the message, and the table shown stays.
    ASSERT_TRUE(w.win->open_database(fixture));
    w.win->mnuShowCrossTable->trigger();
    ASSERT_EQ(w.messages.texts.size(), 1U);
    EXPECT_EQ(w.messages.texts[0], "Convert to CBF first");
    EXPECT_NE(w.win->crossTable(), nullptr);
}

// A match of 120 rounds is far wider than the screen: the window keeps to
// the screen and the grid scrolls sideways to the last rounds and the total.
TEST(CrossTableWindow, ATableWiderThanTheScreenScrolls)
{
    Window w;
    const fs::path folder = w.dir.path() / "match";
    fs::create_directories(folder);
    {
        std::ofstream pgn(folder / "match.pgn", std::ios::binary);
        for (int round = 1; round <= 120; ++round) {
            const bool even = round % 2 == 0;
            pgn << "[Event \"Long Match\"]\n[Site \"Here\"]\n[Date \"2001.01.01\"]\n[Round \"" << round
                << "\"]\n[White \"" << (even ? "Bruns" : "Adler") << "\"]\n[Black \""
                << (even ? "Adler" : "Bruns") << "\"]\n[Result \"1/2-1/2\"]\n\n1. e4 e5 1/2-1/2\n\n";
        }
    }
    const std::string command = std::string("\"") + KORVANE_PGN_DRIVER + "\" import \"" +
                                (folder / "match.pgn").string() + "\" \"" + folder.string() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(w.win->open_database((folder / "temp.cbf").string()));
    w.win->ListView1_Click(row_of(w, 1), false);
    w.win->mnuShowCrossTable->trigger();
    statistics::frmCrossTable* table = w.win->crossTable();
    ASSERT_NE(table, nullptr);
    ASSERT_GT(table->MSFlexGrid1->columnCount(), 120);
    const QRect area = table->screen()->availableGeometry();
    EXPECT_LE(table->frameGeometry().width(), area.width());
    EXPECT_LE(table->MSFlexGrid1->width(), area.width());
    EXPECT_EQ(table->Command1->width(), table->MSFlexGrid1->width());
    EXPECT_GT(table->MSFlexGrid1->horizontalScrollBar()->maximum(), 0);
}

}  // namespace
}  // namespace korvane::mainwindow
