// Tests of the engine child process with small stand-in engines: cat,
// printf and short shell scripts run as programs with argument lists.
#include "engine_process.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <algorithm>
#include <functional>

namespace {

using korvane::platform::EngineProcess;

// Lets events run until done() holds or ten seconds have passed; returns
// done().
bool waitFor(const std::function<bool()>& done) {
    // Each pass lets events run for at most 20 ms and then sleeps 2 ms, so the loop does not spin
    // while the child process produces output; the ten-second limit keeps a hung test from
    // blocking forever.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    // done() is checked once more here, so a condition that became true during the last pass still
    // counts even though the deadline has passed.
    return done();
}

// Lets pending events run for a short while.
void drainEvents(int milliseconds = 100) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

// Records every signal of one EngineProcess.
struct Recorder {
    explicit Recorder(EngineProcess& process) {
        // Each signal argument is kept twice: pieces keeps the delivery boundaries and text keeps
        // the joined bytes. A line that arrives after an end notice sets data_after_end, which the
        // tests use to show that output never follows the end.
        QObject::connect(&process, &EngineProcess::DataReceived, [this](const QByteArray& piece) {
            pieces.append(piece);
            text.append(piece);
            if (ended > 0) data_after_end = true;
        });
        QObject::connect(&process, &EngineProcess::ProcessEnded, [this] { ++ended; });
    }
    QList<QByteArray> pieces;
    QByteArray text;
    int ended = 0;
    bool data_after_end = false;
};

// Makes an engine process for program with the main window's settings.
void setUp(EngineProcess& process, const QString& program, const QStringList& arguments = {}) {
    // The defaults are set first, so a test can override one of them, as the Setting1 and Setting2
    // calls further down do, without needing another helper.
    process.setSetting1(EngineProcess::kDefaultSetting1);
    process.setSetting2(EngineProcess::kDefaultSetting2);
    process.setProgramPath(program);
    process.setArguments(arguments);
}

TEST(EngineProcess, StartsWritesReceivesAndStops) {
    EngineProcess process;
    Recorder recorder(process);
    setUp(process, QStringLiteral("/bin/cat"));
    ASSERT_EQ(process.Start(), EngineProcess::kStarted);
    EXPECT_EQ(process.ErrorCode(), 0);
    EXPECT_TRUE(process.isRunning());
    EXPECT_EQ(process.ProgramPath(), QStringLiteral("/bin/cat"));

    // Send returns the number of bytes written: 5 for "uci\r\n" and 9 for "isready\r\n". Together
    // that is the 14 bytes the wait below counts before it compares the echoed text.
    EXPECT_EQ(process.Send("uci\r\n"), 5);
    EXPECT_EQ(process.Send("isready\r\n"), 9);
    ASSERT_TRUE(waitFor([&] { return recorder.text.size() >= 14; }));
    EXPECT_EQ(recorder.text, QByteArray("uci\r\nisready\r\n"));

    process.Stop();
    EXPECT_FALSE(process.isRunning());
    // The end notice comes from the event loop, not from inside Stop.
    EXPECT_EQ(recorder.ended, 0);
    ASSERT_TRUE(waitFor([&] { return recorder.ended == 1; }));
    // The extra drain shows that the single end notice is not followed by a second one.
    drainEvents();
    EXPECT_EQ(recorder.ended, 1);
}

TEST(EngineProcess, ArgumentsReachTheProgramUnchangedWithoutAShell) {
    EngineProcess process;
    Recorder recorder(process);
    // The format is applied once per argument, so five arguments give five lines. A shell would
    // split "a b", expand $HOME and "*", and run ";echo x". Getting each one back unchanged shows
    // the arguments went to printf directly.
    setUp(process, QStringLiteral("/usr/bin/printf"),
          {QStringLiteral("%s|\\n"), QStringLiteral("a b"), QStringLiteral("$HOME"),
           QStringLiteral(";echo x"), QStringLiteral("*"), QStringLiteral("\"q\"")});
    ASSERT_EQ(process.Start(), EngineProcess::kStarted);
    ASSERT_TRUE(waitFor([&] { return recorder.ended == 1; }));
    EXPECT_EQ(recorder.text, QByteArray("a b|\n$HOME|\n;echo x|\n*|\n\"q\"|\n"));
    EXPECT_FALSE(recorder.data_after_end);
}

// Output written in bursts, with lines split across them, arrives as whole
// lines in order; an unfinished last line is dropped, and so is a line
// longer than Setting1 bytes.
TEST(EngineProcess, OutputArrivesAsWholeLinesInOrder) {
    struct Case {
        const char* name;
        int setting1;
        QList<QByteArray> lines;
    };
    // Traced with a limit of 14: "id name Fake\r\n" is exactly 14 bytes and "bestmove e2e4\n" is
    // 14, so both are kept. "info depth 1 score cp 12\r\n" is 26 bytes and is dropped. A line
    // equal to the limit therefore survives.
    const Case cases[] = {
        {"AllLines", 8192,
         {"id name Fake\r\n", "uciok\r\n", "info depth 1 score cp 12\r\n",
          "bestmove e2e4\n"}},
        {"LongLinesDropped", 14,
         {"id name Fake\r\n", "uciok\r\n", "bestmove e2e4\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineProcess process;
        Recorder recorder(process);
        // The two sleeps make the shell write in three bursts that cut across "Fake" and "depth".
        // The output ends with "unfinis" and no newline, so that piece must never be delivered.
        setUp(process, QStringLiteral("/bin/sh"),
              {QStringLiteral("-c"),
               QStringLiteral("printf 'id name Fa'; sleep 0.05; printf 'ke\\r\\nuciok\\r\\ninfo de';"
                              "sleep 0.05; printf 'pth 1 score cp 12\\r\\nbestmove e2e4\\nunfinis'")});
        // This call comes after setUp, so it overrides the default that setUp installed.
        process.setSetting1(c.setting1);
        ASSERT_EQ(process.Start(), EngineProcess::kStarted);
        ASSERT_TRUE(waitFor([&] { return recorder.ended == 1; }));
        EXPECT_EQ(recorder.pieces, c.lines);
        EXPECT_FALSE(recorder.data_after_end);
    }
}

TEST(EngineProcess, LargeOutputArrivesCompleteBeforeTheEnd) {
    EngineProcess process;
    Recorder recorder(process);
    setUp(process, QStringLiteral("/bin/sh"),
          {QStringLiteral("-c"), QStringLiteral("i=0; while [ $i -lt 3000 ]; do "
                                                "echo \"info nodes $i\"; i=$((i+1)); done")});
    ASSERT_EQ(process.Start(), EngineProcess::kStarted);
    ASSERT_TRUE(waitFor([&] { return recorder.ended == 1; }));
    QByteArray expected;
    for (int i = 0; i < 3000; ++i) expected += "info nodes " + QByteArray::number(i) + "\n";
    EXPECT_EQ(recorder.text, expected);
    EXPECT_FALSE(recorder.data_after_end);
}

// A handler that lets events run receives nothing inside itself: the next
// line waits until it has returned, so the text arrives in order, line by
// line, and the end comes last.
TEST(EngineProcess, HandlersThatLetEventsRunAreNotReentered) {
    EngineProcess process;
    QByteArray text;
    int ended = 0;
    int depth = 0;
    int deepest = 0;
    bool data_after_end = false;
    // depth rises while this handler runs. If the process delivered the next line from inside the
    // nested processEvents calls, depth would reach 2, and deepest records that.
    QObject::connect(&process, &EngineProcess::DataReceived, [&](const QByteArray& line) {
        ++depth;
        deepest = std::max(deepest, depth);
        text.append(line);
        if (ended > 0) data_after_end = true;
        QCoreApplication::processEvents();
        // The short sleep between the two event passes gives the child time to write more, so the
        // nested passes really do have pending output they could deliver.
        QThread::usleep(200);
        QCoreApplication::processEvents();
        --depth;
    });
    QObject::connect(&process, &EngineProcess::ProcessEnded, [&] { ++ended; });
    setUp(process, QStringLiteral("/bin/sh"),
          {QStringLiteral("-c"), QStringLiteral("i=0; while [ $i -lt 500 ]; do "
                                                "echo \"line $i\"; i=$((i+1)); done")});
    ASSERT_EQ(process.Start(), EngineProcess::kStarted);
    ASSERT_TRUE(waitFor([&] { return ended == 1; }));
    QByteArray expected;
    for (int i = 0; i < 500; ++i) expected += "line " + QByteArray::number(i) + "\n";
    EXPECT_EQ(text, expected);
    // deepest equal to 1 means no call ever began while another call was still running.
    EXPECT_EQ(deepest, 1);
    EXPECT_FALSE(data_after_end);
}

// Lines that arrive while a hold lives (a message box, a long operation)
// wait in the queue and follow in order once the hold has ended.
TEST(EngineProcess, LinesWaitWhileAHoldLives) {
    EngineProcess process;
    Recorder recorder(process);
    setUp(process, QStringLiteral("/bin/cat"));
    ASSERT_EQ(process.Start(), EngineProcess::kStarted);
    {
        // The hold lasts until the end of this block. While it exists, lines are counted in
        // queuedLines() and are not delivered as signals.
        korvane::platform::DeliveryHold hold;
        EXPECT_TRUE(korvane::platform::DeliveryHold::active());
        // A single write that holds two lines is queued as two separate entries.
        process.Send("one\ntwo\n");
        ASSERT_TRUE(waitFor([&] { return process.queuedLines() == 2; }));
        // The extra 50 ms of events shows that the queued lines stay held, not just that they have
        // not arrived yet.
        drainEvents(50);
        EXPECT_TRUE(recorder.pieces.isEmpty());
    }
    EXPECT_FALSE(korvane::platform::DeliveryHold::active());
    // Once the hold is destroyed, the queued lines are delivered with no further Send.
    ASSERT_TRUE(waitFor([&] { return recorder.pieces.size() == 2; }));
    EXPECT_EQ(recorder.pieces, (QList<QByteArray>{"one\n", "two\n"}));
    process.Stop();
    ASSERT_TRUE(waitFor([&] { return recorder.ended == 1; }));
}

TEST(EngineProcess, SecondStartReportsAlreadyRunningAndLeavesTheProgramAlone) {
    EngineProcess process;
    Recorder recorder(process);
    setUp(process, QStringLiteral("/bin/cat"));
    ASSERT_EQ(process.Start(), EngineProcess::kStarted);
    // The second Start returns kAlreadyRunning. The following echo and the zero end count show
    // that the running cat was neither replaced nor stopped.
    EXPECT_EQ(process.Start(), EngineProcess::kAlreadyRunning);
    process.Send("still here\n");
    ASSERT_TRUE(waitFor([&] { return recorder.text == "still here\n"; }));
    EXPECT_EQ(recorder.ended, 0);
    process.Stop();
}

TEST(EngineProcess, FailedStartsGiveStatusTwoAndAnErrorNumber) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString not_executable = folder.filePath(QStringLiteral("engine"));
    {
        // The file is created with no permission change, so it has no execute bit, and starting it
        // gives EACCES.
        QFile file(not_executable);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho hello\n");
    }
    struct Case {
        QString program;
        int error;
    };
    // In order: a path that does not exist, an empty program, a bare name that a PATH search
    // cannot find, a file that is not executable, and a folder. The first three give ENOENT and
    // the last two give EACCES.
    const Case cases[] = {
        {folder.filePath(QStringLiteral("missing")), ENOENT},
        {QString(), ENOENT},
        {QStringLiteral("korvane-no-such-engine-name"), ENOENT},
        {not_executable, EACCES},
        {folder.path(), EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        EngineProcess process;
        Recorder recorder(process);
        setUp(process, c.program);
        EXPECT_EQ(process.Start(), EngineProcess::kStartFailed);
        EXPECT_EQ(process.ErrorCode(), c.error);
        EXPECT_FALSE(process.isRunning());
        // Sending to and stopping an engine that never ran do nothing.
        EXPECT_EQ(process.Send("uci\r\n"), 0);
        process.Stop();
        // The drain gives any end notice a chance to arrive. None must arrive for a process that
        // never started.
        drainEvents(50);
        EXPECT_EQ(recorder.ended, 0);
        EXPECT_TRUE(recorder.text.isEmpty());
    }
}

TEST(EngineProcess, ProgramFoundInPathAndRunInTheGivenFolder) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EngineProcess process;
    Recorder recorder(process);
    // A bare name is looked up through PATH. pwd then prints the working directory the child
    // actually received.
    setUp(process, QStringLiteral("pwd"));
    process.setWorkingDirectory(folder.path());
    ASSERT_EQ(process.Start(), EngineProcess::kStarted);
    ASSERT_TRUE(waitFor([&] { return recorder.ended == 1; }));
    // Both sides are compared in canonical form, so symbolic links in the temporary path do not
    // matter. trimmed() removes the newline that pwd prints.
    EXPECT_EQ(QString::fromLocal8Bit(recorder.text).trimmed(),
              QFileInfo(folder.path()).canonicalFilePath());
}

TEST(EngineProcess, StopKillsAProgramThatIgnoresTermination) {
    EngineProcess process;
    Recorder recorder(process);
    setUp(process, QStringLiteral("/bin/sh"),
          {QStringLiteral("-c"),
           QStringLiteral("trap '' TERM; echo ready; while :; do sleep 1; done")});
    process.setSetting2(100);
    ASSERT_EQ(process.Start(), EngineProcess::kStarted);
    ASSERT_TRUE(waitFor([&] { return recorder.text == "ready\n"; }));
    process.Stop();
    // isRunning is already false when Stop returns, even though the program ignored the
    // termination request.
    EXPECT_FALSE(process.isRunning());
    ASSERT_TRUE(waitFor([&] { return recorder.ended == 1; }));
}

TEST(EngineProcess, EndOfAnEarlierRunIsNotReportedAfterARestart) {
    EngineProcess process;
    Recorder recorder(process);
    setUp(process, QStringLiteral("/bin/cat"));
    ASSERT_EQ(process.Start(), EngineProcess::kStarted);
    // Start is called again right after Stop, while the first run's end notice is still waiting in
    // the event loop. That notice must be discarded rather than reported for the new run.
    process.Stop();
    ASSERT_EQ(process.Start(), EngineProcess::kStarted);
    drainEvents();
    EXPECT_EQ(recorder.ended, 0);
    EXPECT_TRUE(process.isRunning());
    process.Send("again\n");
    ASSERT_TRUE(waitFor([&] { return recorder.text == "again\n"; }));
    process.Stop();
    ASSERT_TRUE(waitFor([&] { return recorder.ended == 1; }));
}

TEST(EngineProcess, ProgramThatEndsByItselfIsReportedOnce) {
    EngineProcess process;
    Recorder recorder(process);
    setUp(process, QStringLiteral("/bin/sh"),
          {QStringLiteral("-c"), QStringLiteral("read line; echo \"got $line\"")});
    ASSERT_EQ(process.Start(), EngineProcess::kStarted);
    process.Send("quit\n");
    ASSERT_TRUE(waitFor([&] { return recorder.ended == 1; }));
    EXPECT_EQ(recorder.text, QByteArray("got quit\n"));
    EXPECT_FALSE(process.isRunning());
    // Stop after the end does nothing.
    process.Stop();
    drainEvents(50);
    EXPECT_EQ(recorder.ended, 1);
    // Once the program has ended, Send writes nothing and returns 0.
    EXPECT_EQ(process.Send("more\n"), 0);
}

TEST(EngineProcess, SettingsKeepTheirValues) {
    EngineProcess process;
    process.setSetting1(8192);
    process.setSetting2(1000);
    EXPECT_EQ(process.Setting1(), 8192);
    EXPECT_EQ(process.Setting2(), 1000);
}

}  // namespace
