// The main window's engine commands: free analysis with vlek from the menu,
// Exit ending the engine with no child process left, "New game", and the
// time-control dialog.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <functional>

#include "engine_process.h"
#include "engineplay/engine_play.h"
#include "frm_time_control.h"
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

}  // namespace
}  // namespace korvane::mainwindow::test
