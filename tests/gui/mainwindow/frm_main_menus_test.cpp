// The main window's menus, pop-up menus and toolbars: every command in its
// place, the buttons running their commands, and "Stop search" the only
// live command while a long operation runs.
#include <gtest/gtest.h>
#include "shared_data.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QLineEdit>
#include <QTableView>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <filesystem>
#include <string>
#include <vector>

#include "cool_bar.h"
#include "move_text_view.h"
#include "../support/ordinary_user.h"
#include "frm_main.h"
#include "main_window_layout.h"
#include "twips.h"
#include "main_window_fixture.h"
#include "status_panels.h"

namespace korvane::mainwindow {
namespace {

using namespace korvane::mainwindow::test;

// The captions of a menu in order, "-" for a separator, "&" removed.
std::vector<std::string> captions(const QMenu* menu) {
    std::vector<std::string> out;
    for (const QAction* action : menu->actions()) {
        out.push_back(action->isSeparator() ? std::string("-")
                                            : action->text().remove(QLatin1Char('&')).toStdString());
    }
    return out;
}

// The keys of a toolbar in order, "-" for a separator.
std::vector<std::string> keys(const QToolBar* bar) {
    std::vector<std::string> out;
    for (const QAction* action : bar->actions()) {
        if (action->isSeparator()) {
            out.emplace_back("-");
        } else if (!action->objectName().isEmpty()) {
            out.push_back(action->objectName().toStdString());
        }
    }
    return out;
}

TEST(Menus, BarHoldsTheMenusInOrder) {
    Window w;
    std::vector<std::string> titles;
    for (const QAction* action : w.win->menuBar()->actions())
        titles.push_back(action->text().remove(QLatin1Char('&')).toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{"File", "View", "Game", "Technical",
                                                "Export and search", "Book", "Chess engine",
                                                "Help"}));
    EXPECT_EQ(captions(w.win->mnuGame), (std::vector<std::string>{"New game", "Training mode"}));
    EXPECT_EQ(captions(w.win->mnuBook),
              (std::vector<std::string>{"Load book", "-", "Search position from book",
                                        "Refine book keys", "Unrefine book keys",
                                        "Show position from book", "Show opening table", "-",
                                        "Classify all games from CBF file",
                                        "Classify game opening", "-", "Import devudazi.txt"}));
    EXPECT_EQ(captions(w.win->mnuEngine),
              (std::vector<std::string>{
                  "Load engine", "Load second engine", "-", "Time control", "-", "Start", "Stop",
                  "Evaluate possible moves", "Insert variant", "-", "Free analysis",
                  "Main line analysis", "Auto insert", "Play game", "-", "Engine against engine",
                  "Reverse colors", "-", "Play position", "Move now", "Resign"}));
    // "Stop search" is the last item of its menu and is live from the start.
    EXPECT_EQ(w.win->mnuSearch->actions().back(), w.win->mnuStopSearch);
    EXPECT_TRUE(w.win->mnuStopSearch->isEnabled());
    // The File menu: "Set FEN position" stands before the recent files.
    const QList<QAction*> file = w.win->mnuFile->actions();
    const auto fen = file.indexOf(w.win->mnuSetFENPosition);
    EXPECT_EQ(file.at(fen + 1), w.win->mnuFileSeparator5);
}

TEST(Menus, PopupMenusInTheirOrder) {
    Window w;
    EXPECT_EQ(captions(w.win->mnuPopup2),
              (std::vector<std::string>{
                  "Move to game...", "Move to next game in clipboard", "Move to next source",
                  "Move to next opening code", "-", "Delete game", "Delete all marked games", "-",
                  "Mark (clipboard = yes)", "Unmark (clipboard = no)", "Unmark all",
                  "Invert clipboard selecton", "Sort games by clipboard", "-",
                  "Show game header", "Show tournament cross table"}));
    EXPECT_EQ(captions(w.win->mnuPopup3),
              (std::vector<std::string>{"Set position", "End set position", "-",
                                        "Set FEN position", "-", "Clear board", "Clear case", "-",
                                        "White", "Black", "-", "King", "Queen", "Rook", "Bishop",
                                        "Knight", "Pawn", "-", "White to move", "Black to move"}));
    EXPECT_EQ(captions(w.win->mnuPopUp1),
              (std::vector<std::string>{"Text after move", "!, !?, ...", "+-, -+, ...",
                                        "RR, better..., with idea...", "-",
                                        "Delete all game comments", "Delete evaluations",
                                        "Delete all variants", "Delete remaining moves",
                                        "Promote variant"}));
    EXPECT_EQ(captions(w.win->mnuPUadd1).size(), 9U);
    EXPECT_EQ(captions(w.win->mnuPUadd2).size(), 16U);
    EXPECT_EQ(captions(w.win->mnuPUAdd3).size(), 4U);
    EXPECT_TRUE(w.win->mnuWhite->isChecked());
    EXPECT_TRUE(w.win->mnuWhitetomove->isChecked());
    EXPECT_FALSE(w.win->mnuBlack->isChecked());
    EXPECT_FALSE(w.win->mnuBlacktomove->isChecked());
}

TEST(Toolbars, KeysInOrderWithTheirSeparators) {
    Window w;
    const std::vector<std::string> first = keys(w.win->Toolbar1);
    EXPECT_EQ(first, (std::vector<std::string>{"OpenDB", "NewDB", "SaveDB", "-", "NewGame",
                                               "SaveGame", "-", "WhiteTop", "MiniB", "SmallB",
                                               "MediumB", "LargeB", "-", "Refresh",
                                               "ShowAnalysis"}));
    ASSERT_EQ(first.size(), 15U);
    const std::vector<std::string> second = keys(w.win->Toolbar2);
    ASSERT_EQ(second.size(), 17U);
    EXPECT_EQ(second[2], "StopSearch");
    EXPECT_EQ(second[3], "-");
    EXPECT_EQ(second[5], "SSEngine");  // entry 6
    EXPECT_EQ(second.back(), "Exit");
    // Every button has its picture.
    for (QToolBar* bar : {w.win->Toolbar1, w.win->Toolbar2}) {
        for (const QAction* action : bar->actions()) {
            if (action->isSeparator()) continue;
            EXPECT_FALSE(action->icon().isNull()) << action->objectName().toStdString();
        }
    }
}

TEST(Toolbars, ButtonsFollowTheirMenuItems) {
    Window w;
    // The engine commands are live, "LoadBook" with the book commands, "SearchHeader" with the search.
    for (const char* key : {"NewGame", "LoadEngine", "SSEngine", "MoveNow", "Time",
                            "InsertVariant", "ShowAnalysis", "LoadBook", "SearchHeader"}) {
        ASSERT_NE(w.win->toolbarButton(QString::fromLatin1(key)), nullptr) << key;
        EXPECT_TRUE(w.win->toolbarButton(QString::fromLatin1(key))->isEnabled()) << key;
    }
    // Enabling the menu item enables its button.
    w.win->mnuLoadBook->setEnabled(true);
    EXPECT_TRUE(w.win->toolbarButton(QStringLiteral("LoadBook"))->isEnabled());
    w.win->mnuSavedb->setEnabled(false);
    EXPECT_FALSE(w.win->toolbarButton(QStringLiteral("SaveDB"))->isEnabled());
    // A key no toolbar has runs nothing.
    w.win->Toolbar1_ButtonClick(QStringLiteral("NoSuchKey"));
    w.win->Toolbar2_ButtonClick(QStringLiteral("NoSuchKey"));
}

TEST(Toolbars, EnabledButtonsRunTheirCommands) {
    Window w;
    auto press = [&](const char* key) {
        QAction* button = w.win->toolbarButton(QString::fromLatin1(key));
        ASSERT_NE(button, nullptr) << key;
        ASSERT_TRUE(button->isEnabled()) << key;
        button->trigger();
    };
    // "WhiteTop" turns the board and back.
    press("WhiteTop");
    EXPECT_FALSE(w.win->white_at_bottom());
    EXPECT_EQ(w.win->toolbarButton(QStringLiteral("WhiteTop"))->toolTip().toStdString(),
              "White at bottom");
    press("WhiteTop");
    EXPECT_TRUE(w.win->white_at_bottom());
    // The board sizes.
    const char* sizes[] = {"MiniB", "SmallB", "MediumB", "LargeB"};
    for (int i = 0; i < 4; ++i) {
        press(sizes[i]);
        EXPECT_TRUE(w.win->mnuBoard[static_cast<std::size_t>(i)]->isChecked()) << sizes[i];
    }
    // "StopSearch" asks for a stop.
    w.win->clear_stop_request();
    press("StopSearch");
    EXPECT_TRUE(w.win->stop_requested());
    // "NewDB" empties the list.
    press("NewDB");
    EXPECT_EQ(w.win->database_name(), "");
    // "Refresh" with an empty game does nothing; with moves it renders the game again.
    press("Refresh");
    EXPECT_EQ(w.win->StatusBar1->panelText(5).toStdString(), "");
    // "Exit" saves the settings and closes the window.
    press("Exit");
    EXPECT_FALSE(w.win->isVisible());
}

TEST(Toolbars, LeftAndTopPlacement) {
    Window w;
    w.win->mnuToolbarLeft->trigger();
    EXPECT_TRUE(w.win->mnuToolbarLeft->isChecked());
    EXPECT_FALSE(w.win->mnuToolbarTop->isChecked());
    EXPECT_TRUE(w.win->CoolBar1->isVertical());
    // The list starts at the top edge, right of the bar.
    EXPECT_EQ(w.win->ListView1->y(), 0);
    EXPECT_GE(w.win->ListView1->x(), w.win->CoolBar1->width() - 1);
    EXPECT_GT(w.win->Text7->height(), w.win->Text7->width());
    w.win->mnuToolbarTop->trigger();
    EXPECT_TRUE(w.win->mnuToolbarTop->isChecked());
    EXPECT_FALSE(w.win->mnuToolbarLeft->isChecked());
    EXPECT_FALSE(w.win->CoolBar1->isVertical());
    EXPECT_EQ(w.win->ListView1->x(), 0);
    EXPECT_GE(w.win->ListView1->y(), w.win->CoolBar1->height() - 1);
    EXPECT_GT(w.win->Text7->width(), w.win->Text7->height());
}

// The rows the FEN box's one line takes on the screen.
int shownRows(const FenBox* box) {
    QApplication::processEvents();
    const QTextLayout* layout = box->document()->firstBlock().layout();
    return layout == nullptr ? 0 : layout->lineCount();
}

// On the left toolbar the FEN box is a tall box in which the line wraps; on
// top one row. In both shapes the board writes its FEN there, "Set FEN
// position" reads it, and the text stays one line whatever is typed or pasted.
TEST(Toolbars, FenBoxWrapsOnTheLeftAndKeepsOneLine) {
    const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const std::string typed = "4k3/8/8/8/8/8/8/4K2R w K - 0 1";
    Window w;
    FenBox* box = w.win->Text7;
    for (const bool left : {true, false, true}) {
        SCOPED_TRACE(left ? "left" : "top");
        (left ? w.win->mnuToolbarLeft : w.win->mnuToolbarTop)->trigger();
        EXPECT_EQ(box->wrapping(), left);
        box->setText(QString::fromStdString(start));
        w.win->mnuSetFENPosition->trigger();
        EXPECT_EQ(box->text().toStdString(), start);
        if (left) {
            EXPECT_GT(shownRows(box), 1);
        } else {
            EXPECT_EQ(shownRows(box), 1);
        }
        // Typed into the box, Return included, and set.
        box->clear();
        box->setFocus();
        QTest::keyClicks(box, QString::fromStdString(typed));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(box->text().toStdString(), typed);
        w.win->mnuSetFENPosition->trigger();
        EXPECT_TRUE(w.messages.texts.empty());
        EXPECT_EQ(box->text().toStdString(), typed);
        EXPECT_EQ(w.g().ply_count, 0);
        // A pasted line break becomes a blank.
        box->clear();
        QApplication::clipboard()->setText(QStringLiteral("4k3/8/8/8/8/8/8/4K3\nw - - 0 1"));
        box->paste();
        EXPECT_EQ(box->text().toStdString(), "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
        box->setText(QStringLiteral("a\r\nb"));
        EXPECT_EQ(box->text().toStdString(), "a b");
    }
}

// On top, a wide window widens the FEN box beyond its least width, up to the
// longest FEN a position can have, which then shows whole on its one row.
TEST(Toolbars, FenBoxWidensWithTheWindowToTheLongestFen) {
    const QString longest =
        QStringLiteral("rnbqkbnr/pppppppp/pppppppp/pppppppp/PPPPPPPP/PPPPPPPP/PPPPPPPP/RNBQKBNR w KQkq e3 100 200");
    Window w;
    FenBox* box = w.win->Text7;
    w.win->mnuToolbarTop->trigger();
    w.win->resize(1900, 720);
    QApplication::processEvents();
    ASSERT_EQ(w.win->width(), 1900);
    const int least = platform::twipsToPixels(kFenBoxWidth, w.win->logicalDpiX());
    ASSERT_GT(box->fontMetrics().horizontalAdvance(longest), least) << "the longest FEN fits the least width";
    EXPECT_GT(box->width(), least);
    EXPECT_LE(box->mapTo(w.win.get(), QPoint(box->width(), 0)).x(), w.win->width());
    box->setText(longest);
    QApplication::processEvents();
    EXPECT_EQ(shownRows(box), 1);
    EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0) << "box " << box->width() << " px wide";
}

// While a PGN file is converted for "Show initial moves", "Stop search" is
// the one live command, and it stops the conversion.
TEST(Toolbars, OnlyStopSearchIsLiveDuringALongOperationAndStopsIt) {
    SKIP_WITHOUT_SHARED_DATA();
    Window w;
    w.win->mnuShowMoves->trigger();
    ASSERT_TRUE(w.win->mnuShowMoves->isChecked());
    const std::string pgn = std::string(KORVANE_MASTERS_FOLDER) + "/Morphy.pgn";
    struct Seen {
        int polls = 0;
        std::vector<std::string> live;
        std::vector<bool> views_enabled;  // game list, board, move text
    } seen;
    const auto views = [&]() {
        return std::vector<bool>{w.win->ListView1->isEnabled(), w.win->Picture1->isEnabled(),
                                 w.win->Text1->isEnabled()};
    };
    ASSERT_EQ(views(), (std::vector<bool>{true, true, true}));
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&]() {
        if (!w.win->gameDatabase().busy || seen.polls > 0) return;
        ++seen.polls;
        seen.views_enabled = views();
        for (QMenu* menu : w.win->findChildren<QMenu*>()) {
            for (QAction* action : menu->actions()) {
                if (!action->isSeparator() && action->isEnabled() && action->isVisible() &&
                    action->menu() == nullptr)
                    seen.live.push_back(action->text().toStdString());
            }
        }
        for (QToolBar* bar : {w.win->Toolbar1, w.win->Toolbar2}) {
            for (QAction* action : bar->actions()) {
                if (!action->isSeparator() && action->isEnabled())
                    seen.live.push_back(action->objectName().toStdString());
            }
        }
        w.win->toolbarButton(QStringLiteral("StopSearch"))->trigger();
    });
    probe.start();
    w.win->open_database(pgn);
    probe.stop();
    ASSERT_EQ(seen.polls, 1);
    EXPECT_EQ(seen.live, (std::vector<std::string>{"Stop search", "StopSearch"}));
    // The list, the board and the move text take no input meanwhile.
    EXPECT_EQ(seen.views_enabled, (std::vector<bool>{false, false, false}));
    // The conversion stopped early: fewer games than the file's 211.
    EXPECT_LT(w.win->gameDatabase().state.game_count, 211);
    // Afterwards the commands are back.
    EXPECT_TRUE(w.win->mnuFile->actions().first()->isEnabled());
    EXPECT_TRUE(w.win->toolbarButton(QStringLiteral("OpenDB"))->isEnabled());
    EXPECT_TRUE(w.win->toolbarButton(QStringLiteral("SaveDB"))->isEnabled());
    EXPECT_EQ(views(), (std::vector<bool>{true, true, true}));
}

}  // namespace
}  // namespace korvane::mainwindow

namespace korvane::mainwindow {
namespace {

// The open command's messages: a missing file is told for information.
TEST(Messages, OpenMessagesCarryTheirIcons) {
    Window w;
    w.win->open_database((w.dir / "missing.cbf").string());
    ASSERT_EQ(w.messages.icons.size(), 1U);
    EXPECT_EQ(w.messages.icons[0], platform::MessageIcon::Information);
}

// A PGN file that may not be read is a stop: "File is locked - cannot
// access:" and its path with the critical-stop icon. The list stays as it was.
TEST(Messages, ALockedPgnFileIsAStop) {
    Window w;
    const std::filesystem::path file = w.dir / "locked.pgn";
    korvane::testing::write_file(file, "[White \"A\"]\n[Black \"B\"]\n\n1. e4 e5 *\n");
    // The folder may be searched by anyone, the file read by no one.
    std::filesystem::permissions(w.dir.path(),
                                 std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    std::filesystem::permissions(file, std::filesystem::perms::none);
    const std::string name_before = w.win->gameDatabase().state.database_name;
    {
        korvane::testing::OrdinaryUser user;
        if (user.failed()) GTEST_SKIP() << "cannot take the rights of an ordinary user";
        w.win->open_database(file.string());
    }
    ASSERT_EQ(w.messages.icons.size(), 1U);
    EXPECT_EQ(w.messages.icons[0], platform::MessageIcon::Critical);
    ASSERT_EQ(w.messages.texts.size(), 1U);
    EXPECT_EQ(w.messages.texts[0], "File is locked - cannot access:\r\n" + file.string());
    EXPECT_EQ(w.win->gameDatabase().state.database_name, name_before);
}

}  // namespace
}  // namespace korvane::mainwindow
