#include "gamefiles/cbf_files.h"

#include "gamefiles/cbf_record_reader.h"
#include "gamefiles/file_replacing.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace korvane::gamefiles {

namespace fs = std::filesystem;

namespace {

const std::string crlf = "\r\n";

fs::path with_suffix(const fs::path& base, const char* suffix)
{
    fs::path path = base;
    path += suffix;
    return path;
}

}  // namespace

// The base with the given lower-case extension; when no such file exists but
// the folder holds one whose extension differs only in letter case (a pair
// copied from another system as "WCH.CBF" / "WCH.CBI"), that file instead, so
// that it is read and replaced under its own name.
fs::path existing_with_suffix(const fs::path& base, const char* suffix)
{
    fs::path path = with_suffix(base, suffix);
    std::error_code error;
    if (fs::exists(path, error)) {
        return path;
    }
    const std::string wanted = path.filename().string();
    const fs::path folder = base.has_parent_path() ? base.parent_path() : fs::path(".");
    const auto same_ignoring_case = [](const std::string& a, const std::string& b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
                   return lower(x) == lower(y);
               });
    };
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name != wanted && same_ignoring_case(name, wanted)) {
            return it->path();
        }
    }
    return path;
}

// The message for a file that could not be opened for reading.
std::string open_failure(const fs::path& path, int error)
{
    if (error == EACCES || error == EPERM) {
        return "File is locked - cannot access:" + crlf + path.string();
    }
    return std::string(std::strerror(error)) + ":" + crlf + path.string();
}

fs::path cbf_path(const fs::path& base) { return existing_with_suffix(base, ".cbf"); }
fs::path cbi_path(const fs::path& base) { return existing_with_suffix(base, ".cbi"); }

namespace {

// Whether the data file of base is a link to the data file of another
// pair: one whose own index lies beside the file the link points at.
bool data_borrowed(const fs::path& base, const fs::path& data_target)
{
    std::error_code error;
    const fs::path data = cbf_path(base);
    if (data_target == data) {
        return false;
    }
    const fs::path owner_index = existing_with_suffix(fs::path(data_target).replace_extension(), ".cbi");
    if (!fs::exists(owner_index, error)) {
        return false;
    }
    const bool same = fs::equivalent(owner_index, cbi_path(base), error);
    return !error && !same;
}

}  // namespace

// The data file is written where its link points, unless that is another
// pair's data file: a write then puts a file of its own in place of the link.
fs::path cbf_write_path(const fs::path& base)
{
    const fs::path data = cbf_path(base);
    const fs::path target = link_target(data);
    return data_borrowed(base, target) ? data : target;
}

bool data_has_other_names(const fs::path& base)
{
    const fs::path data = cbf_path(base);
    if (cbf_write_path(base) != link_target(data)) {
        return true;
    }
    struct stat info {};
    return ::stat(data.c_str(), &info) == 0 && info.st_nlink > 1;
}

fs::path cbi_write_path(const fs::path& base) { return link_target(cbi_path(base)); }
fs::path cbf_new_path(const fs::path& base) { return with_suffix(cbf_write_path(base), ".new"); }
fs::path cbi_new_path(const fs::path& base) { return with_suffix(cbi_write_path(base), ".new"); }
fs::path cbi_pending_path(const fs::path& base) { return with_suffix(cbi_write_path(base), ".pending"); }
fs::path pair_lock_path(const fs::path& base) { return with_suffix(cbi_write_path(base), ".lock"); }

namespace {

// ENAMETOOLONG when path, or its last name, is longer than the system takes
// (PATH_MAX with the closing zero; the name limit of the folder's file
// system, NAME_MAX when it cannot be asked); else 0.
int name_length_error(const fs::path& path)
{
    if (path.native().size() + 1 > PATH_MAX) {
        return ENAMETOOLONG;
    }
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    long name_max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (name_max <= 0) {
        name_max = NAME_MAX;
    }
    return path.filename().native().size() > static_cast<std::size_t>(name_max) ? ENAMETOOLONG : 0;
}

std::atomic<std::int64_t> lock_wait_ms{2000};

}  // namespace

std::optional<std::string> pair_name_refusal(const fs::path& base)
{
    if (const int error = name_length_error(cbf_new_path(base)); error != 0) {
        return write_failure(cbf_path(base), error);
    }
    for (const fs::path& companion : {cbi_new_path(base), cbi_pending_path(base), pair_lock_path(base)}) {
        if (const int error = name_length_error(companion); error != 0) {
            return write_failure(cbi_path(base), error);
        }
    }
    return std::nullopt;
}

std::string pair_lock_failure(const fs::path& base, int error)
{
    return "Cannot open the lock file of the database:" + crlf + pair_lock_path(base).string() + crlf +
           std::strerror(error);
}

fs::path pair_rights_source(const fs::path& base)
{
    std::error_code error;
    const fs::path index = cbi_write_path(base);
    return fs::exists(index, error) ? index : cbf_write_path(base);
}

std::string pair_busy_failure(const fs::path& base)
{
    return "The database is being changed by another program: " + cbf_path(base).string();
}

void set_pair_lock_wait(std::chrono::milliseconds wait) { lock_wait_ms = wait.count(); }

std::chrono::milliseconds pair_lock_wait() { return std::chrono::milliseconds(lock_wait_ms.load()); }

namespace {

// The writer wait of the command running in this thread.
struct ThreadWriterWait {
    int commands = 0;  // CommandWriterWaits alive
    int steps = 0;     // WriterWaitSteps counting
    std::chrono::steady_clock::duration left{};
    std::chrono::steady_clock::duration taken{};  // by the outermost steps, in all
};

ThreadWriterWait& thread_writer_wait()
{
    thread_local ThreadWriterWait wait;
    return wait;
}

}  // namespace

CommandWriterWait::CommandWriterWait()
{
    ThreadWriterWait& thread = thread_writer_wait();
    if (thread.commands++ == 0) {
        thread.left = pair_lock_wait();
    }
}

CommandWriterWait::~CommandWriterWait() { --thread_writer_wait().commands; }

WriterWaitStep::WriterWaitStep() : start_(std::chrono::steady_clock::now()), wait_(pair_lock_wait())
{
    ThreadWriterWait& thread = thread_writer_wait();
    if (thread.commands > 0) {
        wait_ = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(thread.left),
                         std::chrono::milliseconds(0));
    }
    ++thread.steps;
}

void WriterWaitStep::done()
{
    if (!counting_) {
        return;
    }
    counting_ = false;
    ThreadWriterWait& thread = thread_writer_wait();
    if (--thread.steps != 0) {
        return;
    }
    const auto taken = std::chrono::steady_clock::now() - start_;
    thread.taken += taken;
    if (thread.commands > 0) {
        thread.left -= taken;
    }
}

std::chrono::steady_clock::duration thread_writer_waits_taken() { return thread_writer_wait().taken; }

std::optional<std::string> pair_overwrite_refusal(const fs::path& base)
{
    if (auto refusal = overwrite_refusal(cbf_path(base))) {
        return refusal;
    }
    return overwrite_refusal(cbi_path(base));
}

void sync_pair_folders(const fs::path& base)
{
    const fs::path data_folder = cbf_write_path(base).parent_path();
    const fs::path index_folder = cbi_write_path(base).parent_path();
    sync_folder(data_folder);
    if (index_folder != data_folder) {
        sync_folder(index_folder);
    }
}

namespace {

// Completes a replacement that a killed writer left (see
// finish_pending_replacement); the caller holds the pair's lock or no
// writer can work in the folder.
void complete_interrupted_replacement(const fs::path& base)
{
    std::error_code error;
    if (fs::exists(cbi_pending_path(base), error)) {
        // The new data was complete before its index became pending.
        if (fs::exists(cbf_new_path(base), error)) {
            fs::rename(cbf_new_path(base), cbf_write_path(base), error);
            if (error) {
                return;
            }
        }
        fs::rename(cbi_pending_path(base), cbi_write_path(base), error);
        if (error) {
            return;
        }
        sync_pair_folders(base);
    }
    remove_quietly(cbf_new_path(base));
    remove_quietly(cbi_new_path(base));
}

}  // namespace

PendingReplacement finish_pending_replacement(const fs::path& base)
{
    WriterWaitStep step;
    return finish_pending_replacement(base, step.wait());
}

PendingReplacement finish_pending_replacement(const fs::path& base, std::chrono::milliseconds wait)
{
    std::error_code error;
    const bool pending = fs::exists(cbi_pending_path(base), error);
    if (!pending && !fs::exists(cbf_new_path(base), error) && !fs::exists(cbi_new_path(base), error)) {
        return PendingReplacement::none;
    }
    // Only a holder of the lock touches these files. A writer that is
    // installing its pending index is done within moments, so that is
    // waited for; new files without one are a live writer's work in
    // progress while it holds the lock, and are left to it.
    WriterLock lock;
    const fs::path lock_file = pair_lock_path(base);
    bool writer_seen = true;
    switch (lock.take(lock_file, pending ? wait : std::chrono::milliseconds(0), pair_rights_source(base))) {
    case WriterLock::Outcome::taken:
        complete_interrupted_replacement(base);
        writer_seen = false;
        break;
    // A lock file this user cannot open may be held by a live writer; where
    // there is none, no writer holds the pair (and none can be made here).
    case WriterLock::Outcome::failed:
        writer_seen = fs::exists(fs::symlink_status(lock_file, error));
        break;
    case WriterLock::Outcome::nested:  // this thread's own write, which began with the cleanup
    case WriterLock::Outcome::busy:
        break;
    }
    if (!fs::exists(cbi_pending_path(base), error)) {
        return PendingReplacement::none;
    }
    return writer_seen ? PendingReplacement::writer_busy : PendingReplacement::unfinished;
}

std::string pair_pending_failure(const fs::path& base, PendingReplacement left)
{
    if (left == PendingReplacement::unfinished) {
        return "The database holds an unfinished change that the next program to write it completes: " +
               cbf_path(base).string();
    }
    return pair_busy_failure(base);
}

std::optional<std::string> pair_writer_refusal(const fs::path& base)
{
    // A live writer keeps its lock file while it holds the lock; without
    // one, no writer is at work and nothing is waited for.
    std::error_code error;
    const fs::path lock_file = pair_lock_path(base);
    if (!fs::exists(fs::symlink_status(lock_file, error))) {
        return std::nullopt;
    }
    WriterWaitStep step;
    WriterLock lock;
    const WriterLock::Outcome taken = lock.take(lock_file, step.wait(), pair_rights_source(base));
    step.done();
    if (taken == WriterLock::Outcome::busy) {
        return pair_busy_failure(base);
    }
    return std::nullopt;
}

std::optional<std::string> lock_pair(WriterLock& lock, const fs::path& base)
{
    if (auto refusal = pair_name_refusal(base)) {
        return refusal;
    }
    if (auto refusal = pair_overwrite_refusal(base)) {
        return refusal;
    }
    WriterWaitStep step;
    const WriterLock::Outcome taken = lock.take(pair_lock_path(base), step.wait(), pair_rights_source(base));
    step.done();
    switch (taken) {
    case WriterLock::Outcome::taken:
        complete_interrupted_replacement(base);
        return std::nullopt;
    case WriterLock::Outcome::nested:
        return std::nullopt;
    case WriterLock::Outcome::busy:
        return pair_busy_failure(base);
    case WriterLock::Outcome::failed:
        break;
    }
    std::error_code error;
    if (fs::exists(fs::symlink_status(pair_lock_path(base), error))) {
        return pair_lock_failure(base, lock.error());
    }
    // The lock file could not be made: the folder cannot be written.
    return write_failure(cbf_path(base), lock.error());
}

std::variant<CbiIndex, std::string> read_cbi_index_file(CbfCodecState& state, const fs::path& base)
{
    CbfRecordReader pair;
    if (auto failure = pair.open(state, base)) {
        return *std::move(failure);
    }
    return pair.take_index();
}

std::variant<CbfRecord, std::string> read_cbf_record_file(CbfCodecState& state, const fs::path& base,
                                                          std::int64_t game)
{
    CbfRecordReader pair;
    if (auto failure = pair.open(state, base)) {
        return *std::move(failure);
    }
    return pair.read(state, game);
}

std::optional<std::string> install_new_pair(const fs::path& base, bool with_data)
{
    if (::rename(cbi_new_path(base).c_str(), cbi_pending_path(base).c_str()) != 0) {
        const int error = errno;
        remove_quietly(cbf_new_path(base));
        remove_quietly(cbi_new_path(base));
        return write_failure(cbi_path(base), error);
    }
    sync_pair_folders(base);
    file_step_done();
    if (with_data) {
        if (::rename(cbf_new_path(base).c_str(), cbf_write_path(base).c_str()) != 0) {
            const int error = errno;
            remove_quietly(cbf_new_path(base));
            remove_quietly(cbi_pending_path(base));
            return write_failure(cbf_path(base), error);
        }
        file_step_done();
    }
    if (::rename(cbi_pending_path(base).c_str(), cbi_write_path(base).c_str()) != 0) {
        // The data is in place; the next open finishes the index.
        return write_failure(cbi_path(base), errno);
    }
    sync_pair_folders(base);
    file_step_done();
    return std::nullopt;
}

std::optional<std::string> write_cbf_pair(const fs::path& base, std::span<const std::uint8_t> cbf_bytes,
                                          std::span<const std::uint8_t> cbi_bytes)
{
    WriterLock lock;
    if (auto refusal = lock_pair(lock, base)) {
        return refusal;
    }
    if (const int error = write_flushed_file(cbf_new_path(base), cbf_bytes, cbf_write_path(base)); error != 0) {
        remove_quietly(cbf_new_path(base));
        return write_failure(cbf_path(base), error);
    }
    file_step_done();
    if (const int error = write_flushed_file(cbi_new_path(base), cbi_bytes, cbi_write_path(base)); error != 0) {
        remove_quietly(cbf_new_path(base));
        remove_quietly(cbi_new_path(base));
        return write_failure(cbi_path(base), error);
    }
    file_step_done();
    return install_new_pair(base, true);
}

}  // namespace korvane::gamefiles
