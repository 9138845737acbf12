// The main window as a player uses it: Return on a list row, keys that end
// a right press, the recent list after failed and archived opens, a move
// dropped on the board that the line already plays next, and the start
// values of a new window.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <string>

#include "chess/replay.h"
#include "database/gamelist_model.h"
#include "main_window_fixture.h"
#include "move_text_view.h"
#include "open_dialog.h"
#include "recent_files.h"
#include "status_panels.h"

namespace korvane::mainwindow::test {
namespace {

const std::string kSampleBase = std::string(KORVANE_SOURCE_DATA_DIR) + "/sample/Morphy";

std::int64_t rowGame(const Window& w, int row) {
    return w.win->list_model->index(row, 0)
        .data(database::GameListModel::GameNumberRole)
        .toLongLong();
}

TEST(ListKeys, ReturnOnARowDoesWhatAClickDoes) {
    Window w({QString::fromStdString(kSampleBase + ".cbf")});
    ASSERT_GT(w.win->list_model->rowCount(), 3);
    QTableView* list = w.win->ListView1;
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 1));
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->currentIndex().row(), 2);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(w.win->gameDatabase().state.current_game, rowGame(w, 2));
    EXPECT_EQ(w.g().current_game, rowGame(w, 2));
    EXPECT_GT(w.g().ply_count, 0);
    // As a click, it marks the CBF game.
    EXPECT_TRUE(
        w.win->gameDatabase().state.game_marks[static_cast<std::size_t>(rowGame(w, 2) - 1)]);
    // Enter on the keypad too.
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(w.win->gameDatabase().state.current_game, rowGame(w, 1));
}

TEST(ListKeys, AnyKeyInTheListEndsARightPress) {
    Window w({QString::fromStdString(kSampleBase + ".cbf")});
    QTableView* list = w.win->ListView1;
    struct Case {
        const char* name;
        Qt::Key key;
    };
    for (const Case& c : {Case{"Down", Qt::Key_Down}, Case{"PageDown", Qt::Key_PageDown},
                          Case{"Letter", Qt::Key_A}, Case{"Home", Qt::Key_Home}}) {
        SCOPED_TRACE(c.name);
        w.win->navigation().state.right_button_down = true;
        list->setFocus();
        QTest::keyClick(list, c.key);
        EXPECT_FALSE(w.win->navigation().state.right_button_down);
    }
    // Keys with the page-key codes' characters do not page the list.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    const std::int64_t first = rowGame(w, 0);
    QTest::keyClicks(list, "!\"#$");
    EXPECT_EQ(rowGame(w, 0), first);
}

// Answers the open dialog with fixed paths, one per call.
class ChooseFiles {
  public:
    explicit ChooseFiles(std::vector<QString> paths) : paths_(std::move(paths)) {
        previous_ = setOpenDialogPresenter([this](QWidget*, const QString&) {
            if (next_ >= paths_.size()) return std::optional<QString>();
            return std::optional<QString>(paths_[next_++]);
        });
    }
    ~ChooseFiles() { setOpenDialogPresenter(previous_); }

  private:
    std::vector<QString> paths_;
    std::size_t next_ = 0;
    OpenDialogPresenter previous_;
};

TEST(RecentFiles, OnlyOpenedDatabasesEnterAndArchivesUnderTheirOwnPath) {
    Window w;
    const std::filesystem::path src = w.dir / "src";
    std::filesystem::create_directories(src);
    std::filesystem::copy_file(kSampleBase + ".cbf", src / "Morphy.cbf");
    std::filesystem::copy_file(kSampleBase + ".cbi", src / "Morphy.cbi");
    korvane::testing::run_in(src, "zip -q ../collection.zip Morphy.cbf Morphy.cbi");
    const std::string archive = (w.dir / "collection.zip").string();
    const std::string missing = (w.dir / "missing.pgn").string();
    korvane::testing::write_file(w.dir / "empty.zip", std::string());
    const std::string broken = (w.dir / "empty.zip").string();
    ChooseFiles dialog({QString::fromStdString(missing), QString::fromStdString(archive),
                        QString::fromStdString(broken)});
    w.win->mnuOpendb_Click();  // a file that does not exist
    EXPECT_EQ(w.messages.texts.size(), 1u);
    w.win->mnuOpendb_Click();  // the archive
    EXPECT_EQ(w.win->gameDatabase().state.game_count, 211);
    w.win->mnuOpendb_Click();  // an archive that holds nothing
    const auto& names = w.win->recentFiles().recent_file_names;
    EXPECT_EQ(names[0], archive);
    EXPECT_EQ(names[1], "");
    // The entry opens the same games again, after another archive replaced
    // the unpacked files.
    w.win->mnuNewDataBase_Click();
    w.win->mnuFileRecentFileItem_Click(1);
    EXPECT_EQ(w.win->gameDatabase().state.game_count, 211);
    EXPECT_EQ(w.win->recentFiles().recent_file_names[0], archive);
}

// 1.e4 e5 2.Nf3 Nc6 with the variation 2.Bc4 Nf6 after 1...e5, shown from
// the start.
void enterGameWithVariation(Window& w) {
    w.drag("e2", "e4");
    w.drag("e7", "e5");
    w.drag("g1", "f3");
    w.drag("b8", "c6");
    w.win->cmdIndietro_Click();
    w.win->cmdIndietro_Click();
    ASSERT_EQ(w.g().move_text[w.g().current_ply], "e7-e5");
    w.drag("f1", "c4");
    w.drag("g8", "f6");
    chess::show_game(w.g());
}

TEST(BoardMoveEntry, TheMoveTheLinePlaysNextStepsAlongIt) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> drags;
        const char* expected_move;  // the move of the ply reached
        int expected_level;
    };
    const Case cases[] = {
        {"MainLineFromTheStart", {{"e2", "e4"}, {"e7", "e5"}, {"g1", "f3"}}, "Ng1-f3", 0},
        {"MainLineToItsEnd", {{"e2", "e4"}, {"e7", "e5"}, {"g1", "f3"}, {"b8", "c6"}}, "Nb8-c6", 0},
        {"IntoTheVariation", {{"e2", "e4"}, {"e7", "e5"}, {"f1", "c4"}}, "Bf1-c4", 1},
        {"AlongTheVariation",
         {{"e2", "e4"}, {"e7", "e5"}, {"f1", "c4"}, {"g8", "f6"}},
         "Ng8-f6",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        enterGameWithVariation(w);
        const int plies = w.g().ply_count;
        const std::string text = w.win->move_text_plain();
        w.win->Text1->show();
        int key = 83;  // "S": the start position
        w.win->Text1_KeyDown(key, 0);
        for (const auto& [from, to] : c.drags) w.drag(from, to);
        EXPECT_EQ(w.g().ply_count, plies);
        EXPECT_EQ(w.win->move_text_plain(), text);
        ASSERT_GE(w.g().current_ply, 0);
        EXPECT_EQ(w.g().move_text[w.g().current_ply], c.expected_move);
        EXPECT_EQ(w.g().variation_level[w.g().current_ply], c.expected_level);
        // "<" goes back along the same line.
        const int reached = w.g().current_ply;
        w.win->cmdIndietro_Click();
        EXPECT_LT(w.g().current_ply, reached);
    }
    // Another move still opens a variation.
    Window w;
    enterGameWithVariation(w);
    const int plies = w.g().ply_count;
    w.win->Text1->show();
    int key = 83;
    w.win->Text1_KeyDown(key, 0);
    w.drag("e2", "e4");
    w.drag("e7", "e5");
    w.drag("d2", "d4");
    EXPECT_GT(w.g().ply_count, plies);
    EXPECT_EQ(w.g().move_text[w.g().current_ply], "d2-d4");
    EXPECT_GE(w.g().variation_level[w.g().current_ply], 1);
}

TEST(StartUp, ValuesThatTheSettingsDoNotHold) {
    Window w;
    EXPECT_TRUE(w.g().position_changed);
    EXPECT_EQ(w.win->options().export_file, (w.dir / "export").string());
    EXPECT_EQ(w.g().current_ply, -1);
    EXPECT_EQ(w.g().current_game, 1);
    EXPECT_TRUE(w.g().options.show_eval_chart);
}

}  // namespace
}  // namespace korvane::mainwindow::test
