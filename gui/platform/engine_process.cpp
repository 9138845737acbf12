#include "engine_process.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace korvane::platform {

namespace {

// Returns the errno value whose text ends the process's error message
// (Qt reports a failed exec as "execve: " and the system's text), or EIO
// when none matches.
int errnoFromMessage(const QString& message) {
    static constexpr int kCandidates[] = {ENOENT, EACCES,  ENOEXEC,      ENOTDIR, ELOOP,
                                          EPERM,  ETXTBSY, ENAMETOOLONG, ENOMEM,  E2BIG};
    for (const int candidate : kCandidates) {
        const QString text = QString::fromLocal8Bit(std::strerror(candidate));
        if (!text.isEmpty() && message.endsWith(text)) return candidate;
    }
    return EIO;
}

// Returns the errno value that explains why path cannot be run, or 0 when
// it looks runnable.
int checkProgram(const QString& path) {
    if (path.isEmpty()) return ENOENT;
    if (!path.contains(QLatin1Char('/'))) {
        return QStandardPaths::findExecutable(path).isEmpty() ? ENOENT : 0;
    }
    const QFileInfo info(path);
    if (!info.exists()) return ENOENT;
    if (info.isDir() || !info.isExecutable()) return EACCES;
    return 0;
}

}  // namespace

EngineProcess::EngineProcess(QObject* parent) : QObject(parent) {
    // The engine's diagnostics go to Korvane's own error stream; only its
    // standard output is the protocol.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&process_, &QProcess::readyReadStandardOutput, this, &EngineProcess::onReadyRead);
    connect(&process_, &QProcess::finished, this, &EngineProcess::onFinished);
}

EngineProcess::~EngineProcess() {
    process_.disconnect(this);
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(-1);
    }
}

void EngineProcess::setProgramPath(const QString& path) {
    program_path_ = path;
}
QString EngineProcess::ProgramPath() const {
    return program_path_;
}

void EngineProcess::setArguments(const QStringList& arguments) {
    arguments_ = arguments;
}
QStringList EngineProcess::arguments() const {
    return arguments_;
}

void EngineProcess::setWorkingDirectory(const QString& folder) {
    working_directory_ = folder;
}
QString EngineProcess::workingDirectory() const {
    return working_directory_;
}

void EngineProcess::setSetting1(std::int32_t value) {
    setting1_ = value;
}
std::int32_t EngineProcess::Setting1() const {
    return setting1_;
}

void EngineProcess::setSetting2(std::int32_t value) {
    setting2_ = value;
}
std::int32_t EngineProcess::Setting2() const {
    return setting2_;
}

int EngineProcess::ErrorCode() const {
    return error_code_;
}

bool EngineProcess::isRunning() const {
    return process_.state() != QProcess::NotRunning;
}

int EngineProcess::Start() {
    if (isRunning()) return kAlreadyRunning;
    ++run_;
    pending_.clear();
    error_code_ = checkProgram(program_path_);
    if (error_code_ != 0) return kStartFailed;
    process_.setWorkingDirectory(working_directory_);
    process_.start(program_path_, arguments_, QIODevice::ReadWrite);
    if (!process_.waitForStarted(-1)) {
        error_code_ = errnoFromMessage(process_.errorString());
        return kStartFailed;
    }
    return kStarted;
}

void EngineProcess::Stop() {
    if (!isRunning()) return;
    pending_.clear();
    process_.closeWriteChannel();
    process_.terminate();
    if (!process_.waitForFinished(std::max<std::int32_t>(setting2_, 0))) {
        process_.kill();
        process_.waitForFinished(-1);
    }
    // Output that arrived while the program was ending is not wanted.
    pending_.clear();
}

std::int64_t EngineProcess::Send(const QByteArray& text) {
    if (process_.state() != QProcess::Running) return 0;
    const qint64 written = process_.write(text);
    return written < 0 ? 0 : written;
}

void EngineProcess::onReadyRead() {
    pending_.append(process_.readAllStandardOutput());
    if (!pending_.isEmpty()) postDelivery();
}

void EngineProcess::onFinished() {
    // Output that the program wrote just before it ended comes first.
    pending_.append(process_.readAllStandardOutput());
    if (!pending_.isEmpty()) postDelivery();
    const std::uint64_t run = run_;
    QMetaObject::invokeMethod(
        this, [this, run] { deliverEnded(run); }, Qt::QueuedConnection);
}

void EngineProcess::postDelivery() {
    if (delivery_posted_) return;
    delivery_posted_ = true;
    QMetaObject::invokeMethod(this, &EngineProcess::deliverPending, Qt::QueuedConnection);
}

// Emits the pending output, oldest first, in pieces of at most Setting1
// bytes. A handler may let events run and so re-enter here; each piece is
// taken off the front when it is emitted, so the order stays that of
// arrival.
void EngineProcess::deliverPending() {
    delivery_posted_ = false;
    const QPointer<EngineProcess> self(this);
    while (self && !pending_.isEmpty()) {
        const qsizetype size =
            std::min<qsizetype>(pending_.size(), std::max<std::int32_t>(setting1_, 1));
        const QByteArray piece = pending_.left(size);
        pending_.remove(0, size);
        emit DataReceived(piece);
    }
}

void EngineProcess::deliverEnded(std::uint64_t run) {
    // A notice that belongs to an earlier run is dropped once a new program
    // has been started.
    if (run != run_) return;
    // Output still waiting (a handler let events run in the middle of a
    // delivery) goes out before the end notice.
    const QPointer<EngineProcess> self(this);
    deliverPending();
    if (self) emit ProcessEnded();
}

}  // namespace korvane::platform
