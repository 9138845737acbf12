// What the window shows belongs to the game and the operation of now: a new
// game drops the chart, the ply count, the move and ECO panels and the
// analysis lines of the game before, and panel 9 holds no count of an earlier run once another base is
// opened or another game shown. And the controls that did half their job:
// "Same time for both colors", the time-control bars, the game header shown
// for viewing, the file dialogs of the position search, of the engine and
// of the export file in Options.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <cctype>
#include <functional>
#include <memory>

#include "case_names.h"
#include "eval_chart_view.h"
#include "frm_game_header.h"
#include "frm_options.h"
#include "frm_time_control.h"
#include "gamefiles/game_loader.h"
#include "chess/position_key.h"
#include "openings/book_browser.h"
#include "openings/book_file.h"
#include "main_window_fixture.h"
#include "status_panels.h"

namespace korvane::mainwindow::test {
namespace {

std::string morphyBase() {
    return std::string(KORVANE_SOURCE_DATA_DIR) + "/sample/Morphy.cbf";
}

std::string panelText(frmMain& win, int panel) {
    return win.StatusBar1->panelText(panel).toStdString();
}

// --- a new game shows nothing of the game before ----------------------------------------

struct NewGameCase {
    const char* name;
    std::function<void(Window&)> start;  // starts the new game
    bool plays_moves;                    // moves are then entered on the board
    const char* move_panel;              // panel 2 then: the new game's start
};

class NewGameDisplays : public ::testing::TestWithParam<NewGameCase> {};

TEST_P(NewGameDisplays, ShowNothingOfTheGameBefore) {
    const NewGameCase& c = GetParam();
    Window w({QString::fromStdString(morphyBase())});
    frmMain& win = *w.win;
    // A long game of the list shown, with its chart and ply count, and an
    // analysis of it in the output pane.
    win.ListView1_Click(0, false);
    const int plies = win.game().ply_count;
    ASSERT_GT(plies, 20);
    ASSERT_EQ(panelText(win, gamefiles::ply_count_panel), std::to_string(plies));
    ASSERT_GT(win.MSChart1->rowCount(), plies);
    win.output_append("1. e4 e5 2. Nf3 depth 12\r\n");
    win.set_engine_label(6, "score cp:0.35");
    // Three plies stepped: panel 2 names the last of them; panel 9 names
    // an opening (the book's, as engine play shows it).
    for (int step = 0; step < 3; ++step) win.step_forward();
    ASSERT_EQ(win.game().current_ply, 2);
    ASSERT_NE(panelText(win, 2), "");
    win.set_status_panel(gamefiles::eco_panel, "C41 Philidor");
    c.start(w);
    EXPECT_EQ(panelText(win, 2), c.move_panel);
    EXPECT_EQ(panelText(win, gamefiles::eco_panel), "");
    EXPECT_EQ(panelText(win, gamefiles::ply_count_panel), "");
    EXPECT_FALSE(win.MSChart1->isVisible());
    EXPECT_EQ(win.MSChart1->rowCount(), EvalChartView::kStartRows);
    EXPECT_TRUE(win.txtOutput->toPlainText().isEmpty()) << win.txtOutput->toPlainText().toStdString();
    for (const QLabel* label : win.engine_labels) EXPECT_EQ(label->text(), QString());
    if (!c.plays_moves) return;
    // Eight plies entered, then stepped through: the chart that shows is
    // the empty one, the count is never the old game's.
    for (const auto& [from, to] : std::vector<std::pair<const char*, const char*>>{
             {"e2", "e4"}, {"e7", "e5"}, {"g1", "f3"}, {"b8", "c6"},
             {"f1", "b5"}, {"a7", "a6"}, {"b5", "a4"}, {"g8", "f6"}}) {
        w.drag(from, to);
    }
    ASSERT_EQ(win.game().ply_count, 8);
    win.mnuShowGame->trigger();
    EXPECT_EQ(panelText(win, gamefiles::ply_count_panel), "8");
    EXPECT_EQ(win.MSChart1->rowCount(), 8);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, NewGameDisplays,
    ::testing::Values(
        NewGameCase{"NewGame", [](Window& w) { w.win->mnuNewgame->trigger(); }, true, ""},
        // Three plies in: a set-up game with Black to move.
        NewGameCase{"PlayPosition", [](Window& w) { w.win->mnuPlayPosition->trigger(); }, false,
                    "Black to move"},
        NewGameCase{"SetPosition", [](Window& w) { w.win->mnuSetposition->trigger(); }, false, ""},
        NewGameCase{"SetFenPosition",
                    [](Window& w) {
                        w.win->Text7->setText(QStringLiteral("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"));
                        w.win->mnuSetFENPosition->trigger();
                    },
                    false, "White to move"}),
    korvane::testing::NamedCase{});

// --- panel 2 after a move in the book browser ---------------------------------------

// A move played in the browser away from the game's end: panel 2 names it
// with the number its button showed ("1...e6" for the button "1...e7-e6").
struct BrowserMoveCase {
    const char* name;
    std::vector<int> walk;  // the browser's answers: move slots, Back; Exit ends it
};

class BrowserMovePanel : public ::testing::TestWithParam<BrowserMoveCase> {};

// The move number that starts a text such as "12...Nf6" or "3.e4": "12..." or "3.".
std::string moveNumberOf(const std::string& text) {
    std::size_t end = 0;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) != 0)) ++end;
    while (end < text.size() && text[end] == '.') ++end;
    return text.substr(0, end);
}

TEST_P(BrowserMovePanel, NamesTheMoveWithItsButtonsNumber) {
    Window w;
    frmMain& win = *w.win;
    const std::string book = std::string(KORVANE_SOURCE_DATA_DIR) + "/books/ECOMast";
    win.set_book_name(book);
    // The start position's record; then a game of two moves, at its end.
    w.startFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    chess::make_position_key(win.game());
    openings::BookMoves moves{};
    std::string eco;
    chess::HeadlessWindow quiet;
    const std::int32_t record = openings::probe_book(book, win.game().current_cbk_entry, moves, eco, quiet);
    ASSERT_GT(record, 0);
    w.drag("e2", "e4");
    w.drag("e7", "e5");
    ASSERT_EQ(win.game().ply_count, 2);
    std::vector<int> answers = GetParam().walk;
    answers.push_back(openings::browse_exit);
    std::vector<std::string> clicked;  // the number of each move button pressed
    std::vector<std::string> shown;    // panel 2 when the next record shows
    win.browse_presenter = [&](const openings::BrowseView& view) {
        if (clicked.size() > shown.size()) shown.push_back(moveNumberOf(panelText(win, 2)));
        const int answer = answers.front();
        answers.erase(answers.begin());
        if (answer >= 1 && answer <= 8)
            clicked.push_back(moveNumberOf(view.buttons[static_cast<std::size_t>(answer - 1)]));
        return answer;
    };
    // The browser shows the start with the board set to it: away from the game.
    win.show_book_position(record, true);
    ASSERT_FALSE(clicked.empty());
    EXPECT_EQ(shown, clicked);
    EXPECT_EQ(win.game().ply_count, 2);  // the game is left as it was
}

INSTANTIATE_TEST_SUITE_P(Displays, BrowserMovePanel,
                         ::testing::Values(BrowserMoveCase{"ThreeMoves", {1, 1, 1}},
                                           BrowserMoveCase{"SecondChoices", {2, 2, 1, 2}},
                                           BrowserMoveCase{"MoveBackMove", {1, 1, openings::browse_back, 2}}),
                         korvane::testing::NamedCase{});

// --- panel 9: the count of a run is that run's -------------------------------------------

struct CountCase {
    const char* name;
    std::function<void(Window&)> next;  // what follows the run that left the count
    bool game_eco;                      // panel 9 then shows the shown game's ECO code, else ""
};

class CountPanel : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountPanel, ALeftCountGoesWithTheNextBaseOrGame) {
    const CountCase& c = GetParam();
    Window w({QString::fromStdString(morphyBase())});
    frmMain& win = *w.win;
    win.ListView1_Click(1, false);
    const std::string eco = win.game().header.hdr_eco + win.game().header.hdr_eco_sub;
    ASSERT_FALSE(eco.empty());
    // What a search over another base left: its last running count.
    win.set_status_panel(9, "3900");
    c.next(w);
    EXPECT_EQ(panelText(win, 9), c.game_eco ? win.game().header.hdr_eco + win.game().header.hdr_eco_sub : "");
}

INSTANTIATE_TEST_SUITE_P(
    Displays, CountPanel,
    ::testing::Values(CountCase{"AnotherBaseOpened", [](Window& w) { ASSERT_TRUE(w.win->open_database(morphyBase())); },
                                true},
                      CountCase{"AnotherGameShown", [](Window& w) { w.win->ListView1_Click(2, false); }, true},
                      CountCase{"NewGame", [](Window& w) { w.win->mnuNewgame->trigger(); }, false}),
    korvane::testing::NamedCase{});

// --- "Same time for both colors" ---------------------------------------------------------

struct SameTimeCase {
    const char* name;
    int tab;
    std::vector<std::pair<int, const char*>> fields;  // typed into the boxes before the tick
    const char* description;                          // time_control_text after OK
};

class SameTimeTicked : public ::testing::TestWithParam<SameTimeCase> {};

TEST_P(SameTimeTicked, BlackTakesWhitesTime) {
    const SameTimeCase& c = GetParam();
    engineplay::TimeControl tc;
    chess::EngineGameState engine;
    frmTimeControl dialog(tc, engine);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.TabStrip1->setCurrentIndex(c.tab - 1);
    for (const auto& [index, value] : c.fields) dialog.text(c.tab, index)->setText(QString::fromLatin1(value));
    QCheckBox* same = dialog.chkSame[static_cast<std::size_t>(c.tab - 1)];
    QTest::mouseClick(same, Qt::LeftButton, {}, QPoint(8, same->height() / 2));
    ASSERT_TRUE(same->isChecked());
    EXPECT_TRUE(tc.same_time_both);
    for (int i = 0; i < engineplay::field_count(c.tab); ++i) {
        const int twin = engineplay::field_twin(c.tab, i);
        if (twin < 0) continue;
        EXPECT_EQ(dialog.text(c.tab, twin)->text(), dialog.text(c.tab, i)->text()) << "field " << i;
        EXPECT_EQ(dialog.barField(c.tab, twin), dialog.text(c.tab, i)->text().toInt()) << "field " << i;
    }
    dialog.cmdOK_Click();
    EXPECT_EQ(tc.time_control_text, c.description);
    EXPECT_EQ(engine.time_allowance[0], engine.time_allowance[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, SameTimeTicked,
    ::testing::Values(
        SameTimeCase{"Blitz", 1, {{0, "2"}, {1, "5"}, {2, "17"}, {3, "17"}, {4, "3"}, {5, "3"}}, "blitz 2.17+3/2.17+3"},
        SameTimeCase{"LongGame", 2, {{0, "2"}, {3, "1"}, {2, "40"}, {5, "30"}}, "controls 2(40)+1(20)/2(40)+1(20)"},
        SameTimeCase{"TimePerMove", 3, {{2, "20"}, {5, "45"}}, "time per move 0:20/0:20"}),
    korvane::testing::NamedCase{});

// Every bar of the time-control dialog is long enough to show its slider
// between its arrows, with room for the slider to move; the dialog still
// fits a screen 768 pixels high.
TEST(Displays, TimeControlBarsShowTheirSlider) {
    engineplay::TimeControl tc;
    chess::EngineGameState engine;
    frmTimeControl dialog(tc, engine);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_LE(dialog.frameGeometry().height(), 740);
    for (int tab = 1; tab <= 3; ++tab) {
        dialog.TabStrip1->setCurrentIndex(tab - 1);
        QTest::qWait(20);
        for (int i = 0; i < engineplay::field_count(tab); ++i) {
            QScrollBar* bar = dialog.bar(tab, i);
            QStyleOptionSlider option;
            option.initFrom(bar);
            option.orientation = bar->orientation();
            option.minimum = bar->minimum();
            option.maximum = bar->maximum();
            option.sliderPosition = bar->sliderPosition();
            option.sliderValue = bar->value();
            option.singleStep = bar->singleStep();
            option.pageStep = bar->pageStep();
            const QRect slider =
                bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
            const QRect groove =
                bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
            const int least = bar->style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, &option, bar);
            SCOPED_TRACE("tab " + std::to_string(tab) + " field " + std::to_string(i));
            EXPECT_GE(slider.height(), least);
            EXPECT_TRUE(groove.contains(slider));
            EXPECT_GE(groove.height(), slider.height() + least / 4);
        }
    }
}

// --- the game header shown for viewing -------------------------------------------------

// "Show game header" (the list's pop-up menu and the View menu) shows the
// header for viewing: its fields take no typing, and the header stays as
// it was; the edit use still takes what is typed.
struct HeaderUseCase {
    const char* name;
    std::function<bool(frmMain&)> show;  // shows the dialog; whether it edits
};

class GameHeaderShown : public ::testing::TestWithParam<HeaderUseCase> {};

TEST_P(GameHeaderShown, TypingReachesOnlyAnEditedHeader) {
    Window w({QString::fromStdString(morphyBase())});
    frmMain& win = *w.win;
    win.ListView1_Click(0, false);
    const chess::GameHeader before = win.game().header;
    bool typed_shown = false;
    bool all_read_only = true;
    const GameHeaderPresenter previous = setGameHeaderPresenter([&](frmGameHeader& dialog) {
        dialog.show();
        for (QLineEdit* field : dialog.findChildren<QLineEdit*>()) {
            if (!field->isReadOnly() && field->isEnabled()) all_read_only = false;
        }
        for (QComboBox* list : dialog.findChildren<QComboBox*>()) {
            if (list->isEnabled()) all_read_only = false;
        }
        dialog.txtWhite->setFocus();
        QTest::keyClick(dialog.txtWhite, Qt::Key_End);
        QTest::keyClicks(dialog.txtWhite, QStringLiteral("X"));
        typed_shown = dialog.txtWhite->text().endsWith(QLatin1Char('X'));
        if (dialog.editing) {
            dialog.cmdOK_Click();
        } else {
            dialog.cmdCancel_Click();
        }
    });
    const bool edits = GetParam().show(win);
    setGameHeaderPresenter(previous);
    EXPECT_EQ(typed_shown, edits);
    EXPECT_EQ(all_read_only, !edits);
    EXPECT_EQ(win.game().header.hdr_white, edits ? before.hdr_white + "X" : before.hdr_white);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, GameHeaderShown,
    ::testing::Values(HeaderUseCase{"ListMenu",
                                    [](frmMain& win) {
                                        win.mnuViewHeader->trigger();
                                        return false;
                                    }},
                      HeaderUseCase{"ViewMenu",
                                    [](frmMain& win) {
                                        win.mnuShowHeader->trigger();
                                        return false;
                                    }},
                      HeaderUseCase{"EditUse",
                                    [](frmMain& win) {
                                        (void)showGameHeader(&win, win.game().header, QString(), true);
                                        return true;
                                    }}),
    korvane::testing::NamedCase{});

// --- file dialogs ----------------------------------------------------------------------

// The file dialog open now, once it shows.
QFileDialog* shownFileDialog() {
    QFileDialog* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(widget);
                if (dialog != nullptr && dialog->isVisible()) found = dialog;
            }
            return found != nullptr;
        },
        5000);
    return found;
}

// The position search's file dialog names no file at first; "*.*" or
// "*.cbf" typed with Return lists the matching files and leaves the dialog
// open; a base typed then is searched.
TEST(Displays, PositionSearchDialogTakesAWildcardAsAFilter) {
    Window w;
    frmMain& win = *w.win;
    const QString folder = QString::fromStdString(w.dir.path().string());
    for (const char* name : {"club.cbf", "club.cbi", "notes.txt"}) {
        QFile file(folder + QLatin1Char('/') + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    win.options().open_dir = w.dir.path().string();
    std::string first_name;
    std::vector<std::string> filters_after;
    std::vector<bool> open_after;
    QTimer::singleShot(0, [&] {
        QFileDialog* dialog = shownFileDialog();
        ASSERT_NE(dialog, nullptr);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        first_name = name->text().toStdString();
        for (const char* pattern : {"*.*", "*.cbf"}) {
            name->setText(QString::fromLatin1(pattern));
            QTest::keyClick(name, Qt::Key_Return);
            QCoreApplication::processEvents();
            open_after.push_back(dialog->isVisible());
            filters_after.push_back(dialog->selectedNameFilter().toStdString());
        }
        dialog->reject();
    });
    win.mnuSearchPosition->trigger();
    EXPECT_EQ(first_name, "");
    EXPECT_EQ(open_after, (std::vector<bool>{true, true}));
    EXPECT_EQ(filters_after, (std::vector<std::string>{"*.*", "*.cbf"}));
    EXPECT_TRUE(w.messages.texts.empty()) << w.messages.texts.front();
}

// The engine and the export-file choosers are the program's prepared file
// dialog: the details view, and a name-completion pop-up that closes when
// Return is given in the name box (left open, it lies over the emptied box,
// "Files of type" and the buttons and takes the next click).
struct ChooserCase {
    const char* name;
    std::function<void(frmMain&)> open;  // opens the chooser
};

class FileChooser : public ::testing::TestWithParam<ChooserCase> {};

TEST_P(FileChooser, ReturnClosesTheCompletionPopup) {
    Window w;
    frmMain& win = *w.win;
    ASSERT_TRUE(QDir(QString::fromStdString(w.dir.path().string())).mkpath(QStringLiteral("engines/old")));
    const QString folder = QString::fromStdString((w.dir / "engines").string());
    bool detail = false;
    bool popup_before = false;
    bool popup_after = true;
    QTimer::singleShot(0, [&] {
        QFileDialog* dialog = shownFileDialog();
        ASSERT_NE(dialog, nullptr);
        // The dialog closes however the checks end.
        const std::unique_ptr<QFileDialog, void (*)(QFileDialog*)> closing(dialog, [](QFileDialog* d) { d->reject(); });
        detail = dialog->viewMode() == QFileDialog::Detail;
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        QCompleter* completer = name->completer();
        ASSERT_NE(completer, nullptr);
        name->setText(folder + QStringLiteral("/"));
        // The pop-up offers the folder's names once they have been read.
        popup_before = QTest::qWaitFor(
            [&] {
                completer->setCompletionPrefix(name->text());
                completer->complete();
                return completer->popup()->isVisible();
            },
            5000);
        emit name->returnPressed();
        popup_after = completer->popup()->isVisible();
        completer->popup()->hide();
    });
    GetParam().open(win);
    EXPECT_TRUE(detail);
    EXPECT_TRUE(popup_before);
    EXPECT_FALSE(popup_after);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, FileChooser,
    ::testing::Values(ChooserCase{"LoadEngine", [](frmMain& win) { win.mnuLoadEngine->trigger(); }},
                      ChooserCase{"ExportFileInOptions",
                                  [](frmMain& win) {
                                      const OptionsPresenter previous = setOptionsPresenter(
                                          [](frmOptions& d) {
                                              d.cmdExportFile_Click();
                                              d.cmdCancel_Click();
                                          });
                                      win.mnuOptions->trigger();
                                      setOptionsPresenter(previous);
                                  }}),
    korvane::testing::NamedCase{});

}  // namespace
}  // namespace korvane::mainwindow::test
