// The main window's engine commands: free analysis with vlek from the menu,
// Exit ending the engine with no child process left, "New game", the
// time-control dialog, the Help topics of the engine modes and "Analyse ICS
// logfile".
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "case_names.h"
#include "engine_process.h"
#include "engineplay/engine_play.h"
#include "frm_options.h"
#include "frm_time_control.h"
#include "help_window.h"
#include "main_window_fixture.h"

namespace korvane::mainwindow::test {
namespace {

bool waitFor(const std::function<bool()>& done, int timeout_ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeout_ms) QTest::qWait(20);
    return done();
}

// The child processes of this program whose name is name.
int childrenNamed(const std::string& name) {
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (!children.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& pid : children.readAll().split(' ')) {
            if (pid.trimmed().isEmpty()) continue;
            QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid.trimmed())));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed().toStdString() == name)
                ++count;
        }
    }
    return count;
}

TEST(EngineCommands, AnalysisFromTheMenuAndExitLeavesNoChild) {
    Window w;
    frmMain& win = *w.win;
    win.enginePlay().load_engine(VLEK);
    win.mnuShowAnalysis->trigger();
    EXPECT_TRUE(win.txtOutput->isVisible());
    EXPECT_TRUE(win.mnuShowAnalysis->isChecked());
    win.mnuStart->trigger();
    ASSERT_TRUE(win.enginePlay().started[0]);
    EXPECT_EQ(childrenNamed("vlek"), 1);
    ASSERT_TRUE(waitFor([&] { return win.txtOutput->toPlainText().contains(QStringLiteral("1.")); }));
    win.mnuExit_Click();
    EXPECT_FALSE(win.enginePlay().started[0]);
    EXPECT_EQ(childrenNamed("vlek"), 0);
}

TEST(EngineCommands, NewGameStartsAnEmptyGame) {
    Window w;
    frmMain& win = *w.win;
    ASSERT_TRUE(win.mnuNewgame->isEnabled());
    w.startFrom("8/8/8/4k3/8/8/4K3/8 w - - 0 1");
    win.game().header.hdr_white = "Someone";
    win.mnuNewgame->trigger();
    EXPECT_EQ(win.game().ply_count, 0);
    EXPECT_EQ(win.game().current_ply, -1);
    EXPECT_TRUE(win.game().header.hdr_white.empty());
    EXPECT_EQ(win.game().current_fen.substr(0, 43), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR");
    EXPECT_NE(win.move_text_plain().find("game1"), std::string::npos);
}

TEST(EngineCommands, TimeControlDialogQuickSetAndOk) {
    Window w;
    frmMain& win = *w.win;
    QTimer::singleShot(0, [&] {
        auto* dialog = win.findChild<frmTimeControl*>();
        ASSERT_NE(dialog, nullptr);
        dialog->cmd1_Click(2);
        EXPECT_EQ(dialog->text(1, 4)->text(), QStringLiteral("2"));
        dialog->chkReset->setChecked(true);
        dialog->cmdOK_Click();
    });
    win.game().engine.clock_used_ms = {5000, 7000};
    win.mnuTimeControl->trigger();
    EXPECT_EQ(win.enginePlay().time_control.time_control_text, "blitz 3+2/3+2");
    EXPECT_EQ(win.game().engine.time_allowance[0], 180);
    EXPECT_EQ(win.game().engine.clock_used_ms[1], 0);
}

// The arrows of a field's bar step its value (up raises, down lowers); a
// double click on a box clears the field and, with "Same time for both
// colors" ticked, its Black twin.
TEST(EngineCommands, TimeControlFieldsStepAndClear) {
    engineplay::TimeControl tc;
    chess::EngineGameState engine;
    frmTimeControl dialog(tc, engine);
    dialog.resize(600, 500);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QLineEdit* white_minutes = dialog.text(1, 0);
    QScrollBar* bar = dialog.bar(1, 0);
    ASSERT_EQ(white_minutes->text(), QStringLiteral("5"));
    EXPECT_EQ(dialog.barField(1, 0), 5);
    struct Step {
        const char* name;
        QPoint at;
        int expected;
    };
    const Step steps[] = {{"up arrow", QPoint(bar->width() / 2, 3), 6},
                          {"up arrow again", QPoint(bar->width() / 2, 3), 7},
                          {"down arrow", QPoint(bar->width() / 2, bar->height() - 3), 6}};
    for (const Step& step : steps) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, step.at);
        EXPECT_EQ(white_minutes->text(), QString::number(step.expected)) << step.name;
    }
    dialog.chkSame[0]->setChecked(true);
    dialog.text(1, 1)->setText(QStringLiteral("6"));
    QTest::mouseDClick(white_minutes, Qt::LeftButton);
    EXPECT_EQ(white_minutes->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog.barField(1, 0), 0);
    EXPECT_EQ(dialog.text(1, 1)->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog.barField(1, 1), 0);
    dialog.cmdOK_Click();
    EXPECT_EQ(tc.blitz_time[0], 0);
}

// A value typed into a box after a click on it: the keys go to the box, its
// bar follows, "Same time for both colors" copies a White value to Black,
// a key that would make the value more than the bar's maximum or not a
// number is refused, and OK stores what the boxes show.
struct TypedValue {
    const char* name;
    int tab;
    int index;
    bool same_time;
    bool from_start;     // Home, then the keys; else the keys replace the text
    const char* keys;    // "\b" is Backspace
    const char* shown;   // the box afterwards
    int twin;            // the Black twin's index, or -1
    const char* twin_shown;
    const char* description;  // time_control_text after OK
};

class TimeControlTyping : public ::testing::TestWithParam<TypedValue> {};

TEST_P(TimeControlTyping, TheBoxTakesTheValue) {
    const TypedValue& c = GetParam();
    engineplay::TimeControl tc;
    chess::EngineGameState engine;
    frmTimeControl dialog(tc, engine);
    dialog.resize(600, 500);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.TabStrip1->setCurrentIndex(c.tab - 1);
    dialog.chkSame[static_cast<std::size_t>(c.tab - 1)]->setChecked(c.same_time);
    QLineEdit* box = dialog.text(c.tab, c.index);
    QTest::mouseClick(box, Qt::LeftButton);
    // The keys go where the focus is, as the keyboard's do.
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    if (c.from_start) {
        QTest::keyClick(target, Qt::Key_Home);
    } else {
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    }
    QTest::keyClicks(target, QString::fromLatin1(c.keys));
    EXPECT_EQ(box->text().toStdString(), c.shown);
    EXPECT_EQ(dialog.barField(c.tab, c.index), QString::fromLatin1(c.shown).toInt());
    if (c.twin >= 0) {
        EXPECT_EQ(dialog.text(c.tab, c.twin)->text().toStdString(), c.twin_shown);
        EXPECT_EQ(dialog.barField(c.tab, c.twin), QString::fromLatin1(c.twin_shown).toInt());
    }
    dialog.cmdOK_Click();
    EXPECT_EQ(tc.time_control_text, c.description);
}

INSTANTIATE_TEST_SUITE_P(
    EngineCommands, TimeControlTyping,
    ::testing::Values(
        TypedValue{"BlitzMinutes", 1, 0, false, false, "12", "12", 1, "5", "blitz 12/5"},
        TypedValue{"HomeMovesInTheBox", 1, 0, false, true, "1", "15", 1, "5", "blitz 15/5"},
        TypedValue{"SameTimeCopiesToBlack", 1, 0, true, false, "7", "7", 1, "7", "blitz 7/7"},
        TypedValue{"BlackAloneWithSameTime", 1, 1, true, false, "9", "9", -1, "", "blitz 5/9"},
        TypedValue{"AboveTheMaximumRefused", 1, 2, false, false, "75", "7", 3, "0", "blitz 5.7/5"},
        TypedValue{"LettersRefused", 1, 4, false, false, "x2", "2", 5, "0", "blitz 5+2/5"},
        TypedValue{"EmptiedBoxIsZero", 1, 0, true, false, "\b", "", 1, "0", "blitz 0/0"},
        TypedValue{"LongGameBlackHours", 2, 3, false, false, "3", "3", -1, "",
                   "controls 2(40)+1(20)/3(40)+1(20)"},
        TypedValue{"MoveTimeSeconds", 3, 2, true, false, "40", "40", 5, "40", "time per move 0:40/0:40"}),
    korvane::testing::NamedCase{});

// What the options dialog sets reaches engine play at once.
TEST(EngineCommands, OptionsReachEnginePlay) {
    Window w;
    frmMain& win = *w.win;
    const OptionsPresenter previous = setOptionsPresenter([](frmOptions& d) {
        d.chkUseBook->setChecked(true);
        d.Text8->setText(QStringLiteral("7"));
        d.Text24->setText(QStringLiteral("/tmp/client.log"));
        d.cmdOK->click();
    });
    win.mnuOptions->trigger();
    setOptionsPresenter(previous);
    EXPECT_TRUE(win.enginePlay().options.use_book);
    EXPECT_EQ(win.enginePlay().options.movetime_seconds, 7);
    EXPECT_EQ(win.enginePlay().ics.ics_log_file, "/tmp/client.log");
}

// The page of the help window the Help command shows.
QString helpPage(frmMain& win) {
    win.mnuHelp->trigger();
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* help = qobject_cast<platform::HelpWindow*>(widget); help != nullptr && help->isVisible())
            return help->currentPage();
    }
    return {};
}

TEST(EngineCommands, HelpShowsTheTopicOfTheEngineMode) {
    Window w;
    frmMain& win = *w.win;
    win.enginePlay().load_engine(VLEK);
    win.mnuStart->trigger();
    ASSERT_TRUE(win.enginePlay().started[0]);
    EXPECT_EQ(win.help_context, 520);
    EXPECT_TRUE(helpPage(win).endsWith(QStringLiteral("topic-520.html")));
    win.mnuStop->trigger();
    EXPECT_EQ(win.help_context, 100);
    EXPECT_TRUE(helpPage(win).endsWith(QStringLiteral("topic-100.html")));
    // "Start" in a game in progress lets the engine move: the game's topic.
    win.mnuPlaygame->trigger();
    win.game().engine.game_running = true;
    win.mnuStart->trigger();
    EXPECT_EQ(win.help_context, 570);
    EXPECT_TRUE(helpPage(win).endsWith(QStringLiteral("topic-570.html")));
    win.mnuStop->trigger();
    EXPECT_TRUE(w.messages.texts.empty());
}

// A game of the list shown after an engine game: the analysis of the game
// before is gone; the clocks of a finished played game go, those of a
// running one stay; the labels name the players of the game shown.
struct BrowseCase {
    const char* name;
    bool game_running;
};

class BrowsingAfterAnEngineGame : public ::testing::TestWithParam<BrowseCase> {};

TEST_P(BrowsingAfterAnEngineGame, ShowsWhatBelongsToTheGameShown) {
    Window w({QString::fromStdString(std::string(KORVANE_SOURCE_DATA_DIR) + "/sample/Morphy.cbf")});
    frmMain& win = *w.win;
    // What a played game leaves: its clocks, players and the last analysis.
    win.set_clocks_visible(true);
    win.set_engine_label(6, "score mate:1");
    win.set_engine_label(7, "depth:245/2");
    win.game().header.hdr_white = "human player";
    win.show_player_labels(win.game().header);
    win.game().engine.game_running = GetParam().game_running;
    win.ListView1_Click(1, false);
    ASSERT_EQ(win.game().header.hdr_white, "Morphy,Paul");
    EXPECT_EQ(win.Label2->text(), QStringLiteral("Morphy,Paul"));
    EXPECT_EQ(win.Label1->text(), QStringLiteral("Morphy,Alonzo"));
    for (const QLabel* label : win.engine_labels) EXPECT_EQ(label->text(), QString());
    EXPECT_EQ(win.Command3->isVisible(), GetParam().game_running);
    EXPECT_EQ(win.Command4->isVisible(), GetParam().game_running);
}

INSTANTIATE_TEST_SUITE_P(EngineCommands, BrowsingAfterAnEngineGame,
                         ::testing::Values(BrowseCase{"FinishedGame", false}, BrowseCase{"RunningGame", true}),
                         [](const ::testing::TestParamInfo<BrowseCase>& param_info) {
                             return std::string(param_info.param.name);
                         });

// The fake engine of the engine tests playing script, as a program of its
// own: a wrapper in the scratch folder, since the window starts its engine
// without arguments.
std::string fakeEngine(const ScratchDir& dir, const std::string& script) {
    const std::filesystem::path script_file = dir / "engine-script.txt";
    const std::filesystem::path program = dir / "fake-engine";
    korvane::testing::write_file(script_file, script);
    korvane::testing::write_file(program, "#!/bin/sh\nexec '" + std::string(FAKE_UCI_ENGINE) + "' '" +
                                              script_file.string() + "'\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    return program.string();
}

// A played game against the human: while the engine is to move, a piece
// dragged on the board goes back and no move is entered for the engine;
// between two engines no drag enters a move at all.
TEST(EngineCommands, APieceDraggedWhileAnEngineIsToMoveGoesBack) {
    Window w;
    frmMain& win = *w.win;
    // A position no book holds: the engine thinks (until it is stopped).
    w.startFrom("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    win.enginePlay().load_engine(fakeEngine(w.dir, "@wait-stop\nbestmove e8d8\n"));
    win.mnuPlaygame->trigger();
    ASSERT_TRUE(win.game().engine.play_game_mode);
    w.drag("e2", "e4");
    ASSERT_EQ(win.game().ply_count, 1);
    ASSERT_TRUE(win.game().engine.game_running);
    w.drag("e8", "f7");
    EXPECT_EQ(win.game().ply_count, 1) << "a move entered for the engine";
    win.game().engine.engine_vs_engine = true;
    win.game().engine.reverse_sides = !win.game().engine.reverse_sides;  // the human's colour is an engine's now
    w.drag("e8", "f7");
    EXPECT_EQ(win.game().ply_count, 1) << "a move entered between two engines";
    win.mnuStop->trigger();
    EXPECT_TRUE(w.messages.texts.empty()) << w.messages.texts.front();
}

// An engine's castling in a played game shows in the move panel as the same
// move stepped to afterwards shows, numbered from the move number set, for
// both sides and both wings, with the chess font's figurines (which write
// castling "0-0").
struct EngineCastlingCase {
    const char* name;
    const char* fen;        // set with "Set FEN position"
    const char* from;       // the human's move
    const char* to;
    const char* bestmove;   // the engine's answer
    const char* shown;      // the move panel's text begins with it
};

void PrintTo(const EngineCastlingCase& c, std::ostream* os) { *os << c.name; }

class EngineCastling : public ::testing::TestWithParam<EngineCastlingCase> {};

TEST_P(EngineCastling, TheMovePanelShowsItAsASteppedToMove) {
    const EngineCastlingCase& c = GetParam();
    Window w;
    frmMain& win = *w.win;
    win.game().options.use_figurines = true;
    win.Text7->setText(QString::fromLatin1(c.fen));
    win.mnuSetFENPosition->trigger();
    win.enginePlay().load_engine(fakeEngine(w.dir, std::string("bestmove ") + c.bestmove + "\n"));
    win.mnuPlaygame->trigger();
    w.drag(c.from, c.to);
    ASSERT_TRUE(waitFor([&] { return win.game().ply_count == 2; }));
    const std::string entered = win.StatusBar1->panelText(2).toStdString();
    EXPECT_EQ(entered.rfind(c.shown, 0), 0U) << entered;
    win.mnuStop->trigger();
    win.cmdIndietro_Click();
    ASSERT_EQ(win.game().current_ply, 0);
    win.cmdAvanti_Click();
    ASSERT_EQ(win.game().current_ply, 1);
    EXPECT_EQ(win.StatusBar1->panelText(2).toStdString(), entered);
    EXPECT_TRUE(w.messages.texts.empty()) << w.messages.texts.front();
}

INSTANTIATE_TEST_SUITE_P(
    EngineCommands, EngineCastling,
    ::testing::Values(
        EngineCastlingCase{"BlackShort", "r3k2r/ppp2ppp/8/8/8/8/PPP2PPP/R3K2R w KQkq - 0 5", "a2", "a3", "e8g8",
                           "5...0-0 "},
        EngineCastlingCase{"BlackLong", "r3k2r/ppp2ppp/8/8/8/8/PPP2PPP/R3K2R w KQkq - 0 5", "a2", "a3", "e8c8",
                           "5...0-0-0 "},
        EngineCastlingCase{"WhiteShort", "r3k2r/ppp2ppp/8/8/8/8/PPP2PPP/R3K2R b KQkq - 0 5", "a7", "a6", "e1g1",
                           "6.0-0 "},
        EngineCastlingCase{"WhiteLong", "r3k2r/ppp2ppp/8/8/8/8/PPP2PPP/R3K2R b KQkq - 0 5", "a7", "a6", "e1c1",
                           "6.0-0-0 "}),
    [](const ::testing::TestParamInfo<EngineCastlingCase>& p) { return std::string(p.param.name); });

struct RowClickCase {
    const char* name;
    bool vlek;  // vlek analyses; else the fake engine
    bool auto_insert;
    bool follows;
};

class AnalysisAndARowClick : public ::testing::TestWithParam<RowClickCase> {};

// An engine analysing a game of the list when another row is clicked: free
// analysis goes on with the game shown, in the analysis window shown again
// at its height; automatic insertion stops, and the move text takes its
// whole height again (no empty band where the pane was).
TEST_P(AnalysisAndARowClick, TheAnalysisFollowsVisiblyOrStops) {
    const RowClickCase& c = GetParam();
    Window w({QString::fromStdString(std::string(KORVANE_SOURCE_DATA_DIR) + "/sample/Morphy.cbf")});
    frmMain& win = *w.win;
    win.ListView1_Click(0, false);
    ASSERT_TRUE(win.Text1->isVisible());
    const int full_height = win.Text1->height();
    // The analysis of the position after three plies of the first game.
    for (int i = 0; i < 3; ++i) win.step_forward();
    ASSERT_EQ(win.game().current_ply, 2);
    std::vector<std::string> sent;
    QObject::connect(&win.enginePlay(), &engineplay::EnginePlay::lineSent,
                     [&](int, const QString& line) { sent.push_back(line.toStdString()); });
    win.enginePlay().load_engine(
        c.vlek ? std::string(VLEK)
               : fakeEngine(w.dir, "info depth 7 seldepth 9 score cp 15 nodes 5000\n@wait-stop\nbestmove a2a3\n"));
    // Automatic insertion enters nothing while the test looks.
    win.enginePlay().options.analysis_depth = 50;
    win.enginePlay().options.movetime_seconds = 3600;
    if (c.auto_insert) win.mnuAutoinsert->trigger();
    win.mnuShowAnalysis->trigger();
    win.mnuStart->trigger();
    auto depth_shown = [&] { return win.engine_labels[1]->text().startsWith(QStringLiteral("depth:")); };
    ASSERT_TRUE(waitFor(depth_shown));
    const int analysis_height = win.Text1->height();
    EXPECT_LT(analysis_height, full_height);
    ASSERT_EQ(std::count(sent.begin(), sent.end(), "go infinite"), 1);
    const int plies_before = win.game().ply_count;
    win.txtOutput->setPlainText(QStringLiteral("a line of the first game"));
    win.ListView1_Click(1, false);
    ASSERT_EQ(win.game().header.hdr_white, "Morphy,Paul");
    ASSERT_NE(win.game().ply_count, plies_before);
    EXPECT_FALSE(win.txtOutput->toPlainText().contains(QStringLiteral("first game")));
    EXPECT_EQ(win.enginePlay().started[0], c.follows);
    EXPECT_EQ(win.txtOutput->isVisible(), c.follows);
    EXPECT_EQ(win.mnuShowAnalysis->isChecked(), c.follows);
    EXPECT_EQ(win.Text1->height(), c.follows ? analysis_height : full_height);
    if (c.follows) {
        // The next tick gives the engine the start of the game shown, whose
        // analysis the window then shows.
        ASSERT_TRUE(waitFor([&] { return std::count(sent.begin(), sent.end(), "go infinite") == 2; }));
        EXPECT_EQ(sent.end()[-2].substr(0, 58),
                  "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w");
        EXPECT_TRUE(waitFor(depth_shown));
        if (c.vlek) {
            // White's first moves, after the book's moves of the start.
            EXPECT_TRUE(waitFor([&] {
                const QString text = win.txtOutput->toPlainText();
                return text.startsWith(QStringLiteral("1.")) || text.contains(QStringLiteral("\n1."));
            })) << win.txtOutput->toPlainText().toStdString();
        }
        win.mnuStop->trigger();
    } else {
        QTest::qWait(700);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "go infinite"), 1);
        EXPECT_FALSE(win.txtOutput->isVisible());
        if (c.vlek) {
            EXPECT_EQ(childrenNamed("vlek"), 0);
        }
    }
    EXPECT_TRUE(w.messages.texts.empty());
}

INSTANTIATE_TEST_SUITE_P(EngineCommands, AnalysisAndARowClick,
                         ::testing::Values(RowClickCase{"FreeAnalysisFollows", false, false, true},
                                           RowClickCase{"AutoInsertStops", false, true, false}),
                         [](const ::testing::TestParamInfo<RowClickCase>& param_info) {
                             return std::string(param_info.param.name);
                         });

// The same with vlek analysing (a long check: the build's engine at full speed).
INSTANTIATE_TEST_SUITE_P(WithVlek, AnalysisAndARowClick,
                         ::testing::Values(RowClickCase{"FreeAnalysisFollows", true, false, true},
                                           RowClickCase{"AutoInsertStops", true, true, false}),
                         [](const ::testing::TestParamInfo<RowClickCase>& param_info) {
                             return std::string(param_info.param.name);
                         });

// A command that shows the game anew ("Delete comments") closes the
// analysis window whole: the pane goes, the move text has its whole height
// again and the menu check is cleared, so one "Show analysis window" brings
// the window back.
TEST(EngineCommands, AGameShownAnewClosesTheAnalysisWindowWhole) {
    Window w({QString::fromStdString(std::string(KORVANE_SOURCE_DATA_DIR) + "/sample/Morphy.cbf")});
    frmMain& win = *w.win;
    win.ListView1_Click(0, false);
    const int full_height = win.Text1->height();
    win.mnuShowAnalysis->trigger();
    ASSERT_TRUE(win.txtOutput->isVisible());
    const int analysis_height = win.Text1->height();
    ASSERT_LT(analysis_height, full_height);
    win.mnuDeleteComments->trigger();
    EXPECT_FALSE(win.txtOutput->isVisible());
    EXPECT_FALSE(win.mnuShowAnalysis->isChecked());
    EXPECT_EQ(win.Text1->height(), full_height);
    win.mnuShowAnalysis->trigger();
    EXPECT_TRUE(win.txtOutput->isVisible());
    EXPECT_EQ(win.Text1->height(), analysis_height);
}

// The analysis window shown while the window changes its size: the move
// text keeps above the analysis labels and the pane, and takes its whole
// height again when the window is closed.
TEST(EngineCommands, TheAnalysisWindowKeepsItsRoomWhenTheWindowIsResized) {
    Window w({QString::fromStdString(std::string(KORVANE_SOURCE_DATA_DIR) + "/sample/Morphy.cbf")});
    frmMain& win = *w.win;
    win.ListView1_Click(0, false);
    win.mnuShowAnalysis->trigger();
    ASSERT_TRUE(win.txtOutput->isVisible());
    for (const QSize size : {QSize(1200, 860), QSize(1000, 720)}) {
        win.resize(size);
        QTest::qWait(50);
        EXPECT_LT(win.Text1->geometry().bottom(), win.engine_labels[0]->geometry().top()) << size.width();
        EXPECT_LT(win.Text1->geometry().bottom(), win.txtOutput->geometry().top()) << size.width();
    }
    win.mnuShowAnalysis->trigger();
    win.resize(1200, 860);
    QTest::qWait(50);
    const int full_height = win.Text1->height();
    win.mnuShowAnalysis->trigger();
    win.mnuShowAnalysis->trigger();
    EXPECT_EQ(win.Text1->height(), full_height);
}

// "Analyse ICS logfile" starts a new game from the board as "Set FEN
// position" does while following: the engines stop, the moves go, the board
// stays and becomes the start of a set-up game.
TEST(EngineCommands, AnalyseIcsLogfileStartsANewGameFromTheBoard) {
    Window w;
    frmMain& win = *w.win;
    w.startFrom("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    w.drag("e2", "e4");
    ASSERT_EQ(win.game().ply_count, 1);
    win.Text7->setText(QStringLiteral("8/8/8/4k3/8/8/4K3/8 w - - 0 1"));  // not read while following
    win.game().engine.clock_used_ms = {4000, 9000};
    win.enginePlay().load_engine(VLEK);
    win.mnuStart->trigger();
    ASSERT_TRUE(win.enginePlay().started[0]);
    win.mnuSetSlics->trigger();
    EXPECT_TRUE(win.enginePlay().ics.ics_follow);
    EXPECT_TRUE(win.ics_follow);
    EXPECT_TRUE(win.mnuSetSlics->isChecked());
    EXPECT_FALSE(win.enginePlay().started[0]);
    EXPECT_EQ(childrenNamed("vlek"), 0);
    chess::GameState& g = win.game();
    EXPECT_EQ(g.ply_count, 0);
    EXPECT_EQ(g.current_ply, -1);
    EXPECT_TRUE(g.setup_flag);
    EXPECT_EQ(g.engine.clock_used_ms[0], 0);
    EXPECT_EQ(g.engine.clock_used_ms[1], 0);
    chess::make_fen(g);
    EXPECT_EQ(g.current_fen.substr(0, 23), "4k3/8/8/8/4P3/8/8/4K3 b");
    EXPECT_EQ(win.enginePlay().ics.ics_last_game, 0);
    win.mnuSetSlics->trigger();
    EXPECT_FALSE(win.enginePlay().ics.ics_follow);
    EXPECT_FALSE(win.ics_follow);
    EXPECT_FALSE(win.mnuSetSlics->isChecked());
}

}  // namespace
}  // namespace korvane::mainwindow::test
