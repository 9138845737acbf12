// The game list's sorting, marks and moves in the main window: header
// clicks, the pop-up menu's commands, the input box of "Move to game...",
// and the dialog of "Mark doubles" and "Mark blitz, rapid, blindfold etc.".
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "database/gamelist_model.h"
#include "database/list_paging.h"
#include "frm_doubles.h"
#include "input_box.h"
#include "main_window_fixture.h"
#include "status_panels.h"

namespace korvane::mainwindow::test {
namespace {

const std::string kMorphy = std::string(KORVANE_SOURCE_DATA_DIR) + "/sample/Morphy";

// Reads a cell's display text through the list model, so the test sees what the list shows for
// that row and column.
std::string listCell(const Window& w, int row, int column) {
    return w.win->list_model->index(row, column).data().toString().toStdString();
}

void clickHeader(Window& w, int column) {
    QHeaderView* header = w.win->ListView1->horizontalHeader();
    // Clicks the middle of the section. sectionViewportPosition gives the position inside the
    // header's viewport, so a scrolled header still gets the click on the right column.
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

// Answers every input box with one text and records what it was asked.
class AnswerInputBox {
  public:
    explicit AnswerInputBox(std::optional<QString> answer) : answer_(std::move(answer)) {
        // Installs this object's answer for every input box and keeps the presenter it replaced.
        // The destructor puts that presenter back, so any input box opened after this object is
        // gone does not reach a dead `this`.
        previous_ = setInputBoxPresenter(
            [this](QWidget*, const QString& prompt, const QString& title, const QString& text) {
                // Title, prompt and default text are joined with "|" into one string per request.
                // MoveToGameAsksForTheNumber compares that string whole.
                asked.push_back((title + "|" + prompt + "|" + text).toStdString());
                return answer_;
            });
    }
    ~AnswerInputBox() { setInputBoxPresenter(previous_); }
    std::vector<std::string> asked;

  private:
    std::optional<QString> answer_;
    InputBoxPresenter previous_;
};

// Runs every doubles dialog through a function.
class AnswerDoubles {
  public:
    explicit AnswerDoubles(std::function<void(frmDoubles&)> answer) {
        // The dialog's frame visibility is read before the answer runs, because the answer may
        // close the dialog. The recorded values reflect the dialog as it was first shown.
        previous_ = setDoublesPresenter([this, answer](frmDoubles& dialog) {
            ++shown;
            frame1_visible = !dialog.Frame1->isHidden();
            frame2_visible = !dialog.Frame2->isHidden();
            answer(dialog);
        });
    }
    ~AnswerDoubles() { setDoublesPresenter(previous_); }
    int shown = 0;
    bool frame1_visible = false;
    bool frame2_visible = false;

  private:
    DoublesPresenter previous_;
};

TEST(ListCommands, HeaderClicksSortTheListBothWays) {
    Window w({QString::fromStdString(kMorphy + ".cbf")});
    ASSERT_GT(w.win->list_model->rowCount(), 2);
    clickHeader(w, 3);  // black
    const std::string first = listCell(w, 0, 3);
    const std::string second = listCell(w, 1, 3);
    EXPECT_LE(first, second);
    // Sorting puts the list back at the top, with the scroll bar at 0.
    EXPECT_EQ(w.win->VScroll1->value(), 0);
    clickHeader(w, 3);
    // The second click on the same header reverses the order. The new top row is at least the
    // previous ascending first row.
    EXPECT_GE(listCell(w, 0, 3), listCell(w, 1, 3));
    EXPECT_GE(listCell(w, 0, 3), first);
    clickHeader(w, 0);  // N: the natural order again
    // Column 0 holds zero-padded game numbers, so game 1 reads "001".
    EXPECT_EQ(listCell(w, 0, 0), "001");
}

TEST(ListCommands, PopupItemsAreEnabledAndMarkTheClickedGame) {
    Window w({QString::fromStdString(kMorphy + ".cbf")});
    for (QAction* item : {w.win->mnuMoveToGame, w.win->mnuMoveToClipboard, w.win->mnuMoveToNextSource,
                          w.win->mnuMoveToNextOpening, w.win->mnuMark, w.win->mnuUnmark,
                          w.win->mnuUnmarkAll, w.win->mnuInvert, w.win->mnuSortClipboard,
                          w.win->mnuMarkDoubles, w.win->mnuMarkblitz}) {
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
    }
    // Row 4 is zero-based, and the game number is one-based. Clicking row index 4 therefore
    // selects game 5, as checked just below.
    w.win->ListView1_Click(4, true);
    // The pop-up that the click may open is closed, so the commands below are triggered directly
    // without it.
    w.win->mnuPopup2->close();
    EXPECT_EQ(w.win->clicked_game(), 5);
    w.win->mnuMark->trigger();
    auto& state = w.win->gameDatabase().state;
    // game_marks is indexed by game number minus one, so game 5's mark is at index 4.
    EXPECT_TRUE(state.game_marks[4]);
    EXPECT_TRUE(w.win->gameDatabase().model.rows()[4].marked);
    w.win->mnuSortClipboard->trigger();
    // Sorting by clipboard brings the only marked game, 5, to the top.
    EXPECT_EQ(listCell(w, 0, 0), "005");
    w.win->mnuInvert->trigger();
    EXPECT_FALSE(state.game_marks[4]);
    // Invert flips every mark: game 5 is cleared and game 1 becomes marked.
    EXPECT_TRUE(state.game_marks[0]);
    w.win->mnuUnmarkAll->trigger();
    EXPECT_EQ(std::count(state.game_marks.begin(), state.game_marks.end(), true), 0);
}

TEST(ListCommands, MoveToGameAsksForTheNumber) {
    Window w({QString::fromStdString(kMorphy + ".cbf")});
    const std::int64_t rows = w.win->gameDatabase().state.list_page_rows;
    // The page must hold fewer than 150 rows, so reaching game 150 needs the list to scroll.
    ASSERT_LT(rows, 150);
    // Row index 2 is game 3, which the input box offers as its default text ("...|3").
    w.win->ListView1_Click(2, true);
    w.win->mnuPopup2->close();
    AnswerInputBox box(QStringLiteral("150"));
    w.win->mnuMoveToGame->trigger();
    ASSERT_EQ(box.asked.size(), 1u);
    EXPECT_EQ(box.asked[0], "Move to game...|Enter the game number|3");
    // The scroll position comes from value_for_row with the requested game 150, the base's 211
    // games and the page size.
    EXPECT_EQ(w.win->VScroll1->value(), database::value_for_row(150, 211, rows));
    bool shown = false;
    // Whatever row the page starts at, game 150 must be among the rows shown.
    for (int r = 0; r < w.win->list_model->rowCount(); ++r) shown |= listCell(w, r, 0) == "150";
    EXPECT_TRUE(shown);
}

TEST(ListCommands, MarkDoublesNeedsACbfBase) {
    // A window with no base loaded, so both marking commands must refuse to run.
    Window w;
    AnswerDoubles dialog([](frmDoubles& d) { d.cmdOK_Click(); });
    w.win->mnuMarkDoubles->trigger();
    w.win->mnuMarkblitz->trigger();
    EXPECT_EQ(dialog.shown, 0);
    EXPECT_EQ(w.messages.texts, (std::vector<std::string>{"Load a CBF file first", "Load a CBF file first"}));
}

TEST(ListCommands, DoublesDialogStoresItsFieldsOnOkOnly) {
    Window w({QString::fromStdString(kMorphy + ".cbf")});
    {
        AnswerDoubles dialog([](frmDoubles& d) {
            d.Text1->setText(QStringLiteral("0"));
            d.Text2->setText(QStringLiteral("999"));
            d.Check1->setChecked(true);
            d.cmdOK_Click();
        });
        w.win->mnuMarkDoubles->trigger();
        EXPECT_EQ(dialog.shown, 1);
        EXPECT_TRUE(dialog.frame1_visible);
        EXPECT_FALSE(dialog.frame2_visible);
    }
    // The entered values are kept within range: start "0" is stored as 1, and window "999" as 211.
    EXPECT_EQ(w.win->options().doubles_start_game, 1);
    EXPECT_EQ(w.win->options().doubles_window, 211);
    EXPECT_TRUE(w.win->options().doubles_ignore_year);
    EXPECT_EQ(w.win->StatusBar1->panelText(10).toStdString(), "");
    {
        // Cancel: nothing is stored and nothing runs.
        AnswerDoubles dialog([](frmDoubles& d) {
            d.Check1->setChecked(false);
            // Check1 is cleared before Cancel, so the stored ignore-year flag below proves Cancel
            // discarded the change.
            d.cmdCancel_Click();
        });
        w.win->mnuMarkDoubles->trigger();
    }
    EXPECT_TRUE(w.win->options().doubles_ignore_year);
    {
        // The close box: the command runs with the criteria stored before.
        AnswerDoubles dialog([](frmDoubles& d) {
            // The dialog opens with the criteria stored by the earlier OK.
            EXPECT_TRUE(d.Check1->isChecked());
            d.Check1->setChecked(false);
            d.reject();
        });
        w.win->mnuMarkDoubles->trigger();
    }
    EXPECT_TRUE(w.win->options().doubles_ignore_year);
    {
        AnswerDoubles dialog([](frmDoubles& d) {
            d.Check2[6]->setChecked(true);  // "Mark empty games"
            d.cmdOK_Click();
        });
        w.win->mnuMarkblitz->trigger();
        // The blitz command shows the second frame instead of the first. The same dialog serves
        // both commands.
        EXPECT_FALSE(dialog.frame1_visible);
        EXPECT_TRUE(dialog.frame2_visible);
    }
    EXPECT_FALSE(w.win->StatusBar1->panelText(9).isEmpty());
    // The database is no longer busy once the marking run has ended.
    EXPECT_FALSE(w.win->gameDatabase().busy);
}

// A press on a row's check box only ticks or clears it, marking or
// unmarking the game; a press elsewhere on the row loads the game.
TEST(ListCommands, CheckBoxOnlyMarks) {
    Window w({QString::fromStdString(kMorphy + ".cbf")});
    QTableView* list = w.win->ListView1;
    const database::DatabaseState& state = w.win->gameDatabase().state;
    const QModelIndex cell = w.win->list_model->index(1, 0);
    const std::int64_t game = cell.data(database::GameListModel::GameNumberRole).toLongLong();
    const QRect rect = list->visualRect(cell);
    QPoint box(-1, -1);
    // Scans the row's first cell from left to right for the first pixel inside the check box.
    // Adding 2 moves the click safely inside it.
    for (int x = rect.left(); x <= rect.right(); ++x) {
        if (w.win->onListCheckBox(QPoint(x, rect.center().y()))) {
            box = QPoint(x + 2, rect.center().y());
            break;
        }
    }
    ASSERT_GE(box.x(), 0);
    const std::int64_t shown = state.current_game;
    // The chosen game must not already be loaded, so an unwanted load would show in current_game.
    ASSERT_NE(shown, game);
    const int text_length = w.win->move_text_length();
    struct Step {
        const char* name;
        bool marked;
    };
    // Two presses on the same spot: the first ticks the box and the second clears it.
    for (const Step& step : {Step{"ticked", true}, Step{"cleared", false}}) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box);
        EXPECT_EQ(state.game_marks[static_cast<std::size_t>(game - 1)], step.marked) << step.name;
        EXPECT_EQ(cell.data(Qt::CheckStateRole).toInt(), step.marked ? Qt::Checked : Qt::Unchecked) << step.name;
        EXPECT_EQ(state.current_game, shown) << step.name;
        // An unchanged move text length is further sign that no game was loaded.
        EXPECT_EQ(w.win->move_text_length(), text_length) << step.name;
    }
    // Beside the box the row's game is loaded (and marked).
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 2, rect.center().y()));
    // The press outside the box loads the row's game and also marks it, with no message shown.
    EXPECT_EQ(state.current_game, game);
    EXPECT_TRUE(state.game_marks[static_cast<std::size_t>(game - 1)]);
    EXPECT_TRUE(w.messages.texts.empty());
}

}  // namespace
}  // namespace korvane::mainwindow::test
