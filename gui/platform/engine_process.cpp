#include "engine_process.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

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

// The holds alive and the engines whose queues wait for them.
int hold_count = 0;
std::vector<EngineProcess*>& liveEngines() {
    static std::vector<EngineProcess*> engines;
    return engines;
}

}  // namespace

DeliveryHold::DeliveryHold() {
    ++hold_count;
}

DeliveryHold::~DeliveryHold() {
    if (--hold_count > 0) return;
    // The last hold has ended: queued output goes out from the event loop.
    for (EngineProcess* engine : liveEngines()) {
        if (!engine->queue_.empty()) engine->postDelivery();
    }
}

bool DeliveryHold::active() {
    return hold_count > 0;
}

EngineProcess::EngineProcess(QObject* parent) : QObject(parent) {
    // The engine's diagnostics go to Korvane's own error stream; only its
    // standard output is the protocol.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&process_, &QProcess::readyReadStandardOutput, this, &EngineProcess::onReadyRead);
    connect(&process_, &QProcess::finished, this, &EngineProcess::onFinished);
    liveEngines().push_back(this);
}

EngineProcess::~EngineProcess() {
    auto& engines = liveEngines();
    engines.erase(std::remove(engines.begin(), engines.end(), this), engines.end());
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

std::size_t EngineProcess::queuedLines() const {
    std::size_t lines = 0;
    for (const QByteArray& entry : queue_) lines += entry.isEmpty() ? 0 : 1;
    return lines;
}

std::size_t EngineProcess::queuedBytes() const {
    return queued_bytes_;
}

bool EngineProcess::outputOverflowed() const {
    return overflowed_;
}

int EngineProcess::Start() {
    if (isRunning()) return kAlreadyRunning;
    // Nothing of an earlier run is delivered after a new start.
    queue_.clear();
    queued_bytes_ = 0;
    overflowed_ = false;
    partial_.clear();
    skipping_ = false;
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
    process_.closeWriteChannel();
    process_.terminate();
    if (!process_.waitForFinished(std::max<std::int32_t>(setting2_, 0))) {
        process_.kill();
        process_.waitForFinished(-1);
    }
    // Output not yet delivered is not wanted; the end notice stays.
    const bool ended = !queue_.empty() && queue_.back().isEmpty();
    queue_.clear();
    queued_bytes_ = 0;
    partial_.clear();
    if (ended) queue_.emplace_back();
}

std::int64_t EngineProcess::Send(const QByteArray& text) {
    if (process_.state() != QProcess::Running) return 0;
    const qint64 written = process_.write(text);
    return written < 0 ? 0 : written;
}

// Moves the whole lines of what the program wrote into the queue; an
// unfinished line waits for its end, and a line longer than Setting1 bytes
// is dropped whole.
void EngineProcess::takeLines() {
    const QByteArray data = process_.readAllStandardOutput();
    // A program killed for flooding has nothing more to say.
    if (overflowed_) return;
    const qsizetype longest = std::max<std::int32_t>(setting1_, 1);
    qsizetype start = 0;
    while (start < data.size()) {
        const qsizetype end = data.indexOf('\n', start);
        if (end < 0) {
            if (!skipping_) partial_.append(data.mid(start));
            if (partial_.size() > longest) {
                partial_.clear();
                skipping_ = true;
            }
            break;
        }
        if (!skipping_) {
            partial_.append(data.mid(start, end + 1 - start));
            if (partial_.size() <= longest) {
                queue_.push_back(partial_);
                queued_bytes_ += static_cast<std::size_t>(partial_.size());
            }
        }
        partial_.clear();
        skipping_ = false;
        start = end + 1;
        if (queued_bytes_ > kQueueLimitBytes || queue_.size() > kQueueLimitLines) {
            overflow();
            return;
        }
    }
}

// The queue has outgrown its limits (the program writes faster than its
// lines can be handled, or without end while a hold lives): its lines are
// dropped and the program is killed; its end is reported as usual.
void EngineProcess::overflow() {
    overflowed_ = true;
    queue_.clear();
    queued_bytes_ = 0;
    partial_.clear();
    skipping_ = false;
    process_.kill();
}

void EngineProcess::onReadyRead() {
    takeLines();
    if (!queue_.empty()) postDelivery();
}

void EngineProcess::onFinished() {
    // Lines that the program wrote just before it ended come first; an
    // unfinished last line is dropped.
    takeLines();
    partial_.clear();
    skipping_ = false;
    queue_.emplace_back();
    postDelivery();
}

void EngineProcess::postDelivery() {
    if (delivery_posted_) return;
    delivery_posted_ = true;
    QMetaObject::invokeMethod(this, &EngineProcess::deliverPending, Qt::QueuedConnection);
}

// Emits the queued lines, oldest first, each under a hold, and the end
// notice after them. While some other hold lives nothing is emitted: the
// end of the last hold posts the delivery again.
void EngineProcess::deliverPending() {
    delivery_posted_ = false;
    const QPointer<EngineProcess> self(this);
    while (self && !DeliveryHold::active() && !queue_.empty()) {
        const QByteArray line = queue_.front();
        queue_.pop_front();
        queued_bytes_ -= static_cast<std::size_t>(line.size());
        DeliveryHold hold;
        if (line.isEmpty()) {
            emit ProcessEnded();
        } else {
            emit DataReceived(line);
        }
    }
}

}  // namespace korvane::platform
