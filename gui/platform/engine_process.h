// Runs one engine program as a child process with its standard input and
// output connected to the program, for the engine connections of the main
// window (one object per engine).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <deque>

namespace korvane::platform {

// Holds the delivery of every engine's output while it lives. A handler of
// DataReceived or ProcessEnded runs under one (the delivery takes it), and
// so do message boxes and long operations of the window: output that
// arrives meanwhile waits in its engine's queue and is delivered, in order,
// once the last hold has ended and the event loop runs again. So no engine
// handler ever runs inside another handler. The holds count, on the one
// thread of the program.
class DeliveryHold {
  public:
    DeliveryHold();
    ~DeliveryHold();
    DeliveryHold(const DeliveryHold&) = delete;
    DeliveryHold& operator=(const DeliveryHold&) = delete;

    // True while at least one hold lives.
    static bool active();
};

// One engine child process. The program is started directly with an
// argument list (never through a shell). Its output reaches the owner as
// DataReceived signals, one whole line each (with its line end) in arrival
// order, and its end as ProcessEnded after the last line; both are always
// delivered by the Qt event loop of the object's thread, never from inside
// Start, Send or Stop, and never while a DeliveryHold lives, so a handler
// never runs inside the call that caused it nor inside another handler.
class EngineProcess : public QObject {
    Q_OBJECT

  public:
    // Results of Start.
    static constexpr int kStarted = 0;
    static constexpr int kAlreadyRunning = 1;
    static constexpr int kStartFailed = 2;

    // The most output that waits for delivery (while a hold lives): past
    // either limit the program is killed, its queued lines are dropped and
    // outputOverflowed() tells the owner why it ended.
    static constexpr std::size_t kQueueLimitBytes = std::size_t{4} << 20;
    static constexpr std::size_t kQueueLimitLines = 65536;

    // Default values of the two settings (the values the main window sets).
    static constexpr std::int32_t kDefaultSetting1 = 8192;
    static constexpr std::int32_t kDefaultSetting2 = 1000;

    explicit EngineProcess(QObject* parent = nullptr);
    // Ends a program that still runs (without raising ProcessEnded).
    ~EngineProcess() override;

    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    // The program that the next Start runs: a path, or a bare name looked
    // up in PATH.
    void setProgramPath(const QString& path);
    QString ProgramPath() const;

    // The arguments that the next Start passes, each as one argument.
    void setArguments(const QStringList& arguments);
    QStringList arguments() const;

    // The folder in which the next Start runs the program; empty keeps the
    // folder of Korvane. Lets an engine find its files beside it without
    // changing Korvane's own current folder.
    void setWorkingDirectory(const QString& folder);
    QString workingDirectory() const;

    // Setting1: the longest line in bytes that is delivered; a longer line
    // is dropped whole (values below 1 count as 1).
    void setSetting1(std::int32_t value);
    std::int32_t Setting1() const;

    // Setting2: milliseconds that Stop gives the program to end after it
    // has been asked to, before it is killed (values below 0 count as 0).
    void setSetting2(std::int32_t value);
    std::int32_t Setting2() const;

    // Starts ProgramPath with the arguments and returns kStarted,
    // kAlreadyRunning (a program of this object still runs; it is left
    // alone) or kStartFailed (ErrorCode then tells why).
    int Start();

    // Ends the running program: closes its input, asks it to terminate and
    // kills it when it has not ended after Setting2 milliseconds. Output not
    // yet delivered is dropped; the end is still reported. Does nothing when
    // no program runs.
    void Stop();

    // Writes text unchanged to the program's standard input and returns the
    // number of bytes queued for writing; does nothing and returns 0 when no
    // program runs.
    std::int64_t Send(const QByteArray& text);

    // The error number (errno value) of the last failed Start: ENOENT when
    // the program does not exist, EACCES when it is not an executable file,
    // EIO when the system refused to run it for another reason; 0 after a
    // successful start.
    int ErrorCode() const;

    // True while the program runs.
    bool isRunning() const;

    // Lines received and not yet delivered, and their bytes (for tests).
    std::size_t queuedLines() const;
    std::size_t queuedBytes() const;

    // True when the running or last program was killed because its output
    // outgrew the queue; false again after the next Start.
    bool outputOverflowed() const;

  signals:
    // The next whole line of the program's standard output, with its end.
    void DataReceived(const QByteArray& text);
    // The program has ended (by itself or through Stop).
    void ProcessEnded();

  private:
    friend class DeliveryHold;
    void onReadyRead();
    void onFinished();
    void takeLines();
    void postDelivery();
    void deliverPending();
    void overflow();

    QProcess process_;
    QString program_path_;
    QStringList arguments_;
    QString working_directory_;
    std::int32_t setting1_ = kDefaultSetting1;
    std::int32_t setting2_ = kDefaultSetting2;
    int error_code_ = 0;
    // The unfinished last line read from the program.
    QByteArray partial_;
    // True while the rest of an over-long line is being skipped.
    bool skipping_ = false;
    // Whole lines read and not yet delivered, oldest first; an empty entry
    // is the end of the program, always last.
    std::deque<QByteArray> queue_;
    // The bytes of the lines in queue_.
    std::size_t queued_bytes_ = 0;
    // Set when the queue outgrew its limits and the program was killed.
    bool overflowed_ = false;
    // True while a delivery of the queue is posted on the event loop.
    bool delivery_posted_ = false;
};

}  // namespace korvane::platform
