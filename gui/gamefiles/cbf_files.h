#pragma once

// Reading and safely replacing a CBF/CBI pair on disk.
//
// A pair is replaced in an order that a reader can always finish: the new
// data and index are written beside the targets under temporary names and
// flushed; the new index is renamed to a "pending" name, the new data over
// the old data, then the pending index over the old index. Every open first
// finishes a replacement it finds pending and removes leftovers.
//
// One writer at a time: every command that writes a pair holds the pair's
// writer lock (writer_lock.h) from before it reads what it changes until the
// pair is replaced, so that two windows or programs writing one base never
// mix their files. Readers take no lock; they only wait for it while a
// replacement is pending, and leave the files of a live writer alone: a
// reader that cannot take the lock (held, or a lock file it cannot open)
// never touches them. A reader opens the index and the data file as one pair
// and reads through the files it opened (cbf_record_reader.h), so it sees
// the old pair or the new one whole.

#include "gamefiles/cbf_record.h"
#include "gamefiles/cbi_index.h"
#include "gamefiles/writer_lock.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace korvane::gamefiles {

// File names of a pair and of its replacement files, from the base path
// without extension. A pair whose files are symbolic links is replaced at
// the files the links point at (cbf_write_path, cbi_write_path), so the
// links stay; the replacement files lie beside those files.
std::filesystem::path cbf_path(const std::filesystem::path& base);
std::filesystem::path cbi_path(const std::filesystem::path& base);
// A .cbf that is a link to another pair's data file (one with its own index
// beside it) is the exception: that file belongs to the other pair, so a
// write replaces the link itself with a data file of this pair's own.
std::filesystem::path cbf_write_path(const std::filesystem::path& base);
std::filesystem::path cbi_write_path(const std::filesystem::path& base);
std::filesystem::path cbf_new_path(const std::filesystem::path& base);
std::filesystem::path cbi_new_path(const std::filesystem::path& base);
std::filesystem::path cbi_pending_path(const std::filesystem::path& base);
// Whether the data file of base is also named by another pair: a hard link,
// or a link to another pair's data file. Such a file is never written in
// place (an append of one pair would write over the games the other pair's
// index counts after its end); it is replaced as a whole.
bool data_has_other_names(const std::filesystem::path& base);

// The lock file of the pair's writers, beside the index a write replaces.
std::filesystem::path pair_lock_path(const std::filesystem::path& base);
// The file whose rights and group the lock file gets: the index a write
// replaces, else the data file. Whoever may write the pair may take its lock.
std::filesystem::path pair_rights_source(const std::filesystem::path& base);

// The base with the given lower-case extension; when no such file exists but
// the folder holds one whose extension differs only in letter case, that file.
std::filesystem::path existing_with_suffix(const std::filesystem::path& base, const char* suffix);
// The message for a file that could not be opened: "File is locked - cannot
// access:" CRLF path for a permission failure, else the system's description.
std::string open_failure(const std::filesystem::path& path, int error);

// Nothing when the existing files of the pair may be written; else the
// "File is read-only - cannot overwrite:" message for the first that may not.
std::optional<std::string> pair_overwrite_refusal(const std::filesystem::path& base);

// Nothing when every file a write of the pair names beside its files (the
// new files, the pending index and the lock file) has a name and a path that
// the system accepts; else the "Cannot write file:" message ("File name too
// long") for the pair file whose companion cannot be named.
std::optional<std::string> pair_name_refusal(const std::filesystem::path& base);

// The message for a writer refused because another holds the pair:
// "The database is being changed by another program: " and the data file.
std::string pair_busy_failure(const std::filesystem::path& base);

// The message for a lock file that is there but cannot be opened (another
// user's, without rights for this one): "Cannot open the lock file of the
// database:", its path and the system's description.
std::string pair_lock_failure(const std::filesystem::path& base, int error);

// How long a writer waits for another writer of the same pair to finish
// before it gives up (two seconds unless set; tests shorten it).
void set_pair_lock_wait(std::chrono::milliseconds wait);
std::chrono::milliseconds pair_lock_wait();

// One writer wait for a whole command that writes. While one lives in a
// thread, the thread's waits for another writer of a pair (lock_pair taking
// the lock, finish_pending_replacement and CbfRecordReader::open waiting for
// a pending replacement) share one writer wait: each waits for what the
// earlier ones left, and gives up as at the end of its own wait. The time
// between those waits (a dialog the user answers, games being copied) does
// not count. One made while another lives in the thread shares its wait.
class CommandWriterWait {
public:
    CommandWriterWait();
    ~CommandWriterWait();
    CommandWriterWait(const CommandWriterWait&) = delete;
    CommandWriterWait& operator=(const CommandWriterWait&) = delete;
};

// A wait of this thread for another writer of a pair: wait() is how long it
// may take (what the thread's CommandWriterWait has left, else one writer
// wait); the time until done() (or its end) is taken from that command
// wait. A wait within another is counted by the outer one.
class WriterWaitStep {
public:
    WriterWaitStep();
    ~WriterWaitStep() { done(); }
    WriterWaitStep(const WriterWaitStep&) = delete;
    WriterWaitStep& operator=(const WriterWaitStep&) = delete;

    std::chrono::milliseconds wait() const { return wait_; }
    void done();

private:
    std::chrono::steady_clock::time_point start_;
    std::chrono::milliseconds wait_;
    bool counting_ = true;
};

// For tests: how long this thread's waits for another writer took in all
// (the outermost WriterWaitSteps, from their start to done()).
std::chrono::steady_clock::duration thread_writer_waits_taken();

// Readies the pair at base for a write: refuses a base whose companion
// files cannot be named (pair_name_refusal) or whose files the user may not
// write (pair_overwrite_refusal), takes the writer lock (waiting for another
// writer what is left of the thread's writer wait, WriterWaitStep), then
// finishes a replacement that a killed writer left. Returns the message
// (pair_busy_failure, or pair_lock_failure for a lock file that cannot be
// opened) or nothing; on nothing, lock holds the pair until it is released
// or destroyed.
std::optional<std::string> lock_pair(WriterLock& lock, const std::filesystem::path& base);

// Waits what is left of the thread's writer wait (WriterWaitStep) for a live
// writer that holds the pair's lock, with its index pending or still writing
// its new files: nothing when none holds it by the end (no lock file, one that
// no process holds, such as a killed writer's, or this thread's own), else
// pair_busy_failure. Readers take no lock and do not count. A lock file this
// user cannot open is left to the write to report.
std::optional<std::string> pair_writer_refusal(const std::filesystem::path& base);

// Flushes the folders that hold the files of the pair (one, or two when
// links put them apart), so that renames inside them reach the disk.
void sync_pair_folders(const std::filesystem::path& base);

// What is left of a pair's replacement once a reader has tried to finish it.
enum class PendingReplacement {
    none,         // no index pending: the pair is whole
    writer_busy,  // a live writer holds the pair's lock (or may: a lock file this user cannot open)
    unfinished,   // a killed writer's, which no writer holds and this user cannot complete
};

// Completes a pair replacement that was interrupted after its index became
// pending, and removes temporary files of one that was not. The files of a
// writer that is still at work are left to it: a pending replacement is
// waited for (up to wait), the new files of a writer that holds the lock, or
// of one whose lock file this user cannot open, are not touched. Returns
// what is left pending. Without a wait given, it waits what is left of the
// thread's writer wait (WriterWaitStep).
PendingReplacement finish_pending_replacement(const std::filesystem::path& base);
PendingReplacement finish_pending_replacement(const std::filesystem::path& base, std::chrono::milliseconds wait);

// The message for a reader that finds a replacement left pending (a
// writer_busy one: pair_busy_failure). An unfinished one: "The database
// holds an unfinished change that the next program to write it completes: "
// and the data file.
std::string pair_pending_failure(const std::filesystem::path& base, PendingReplacement left);

// Reads and checks the index of a pair (after finishing a pending
// replacement), opening the pair as one (cbf_record_reader.h). Only for
// callers that read no records, or that hold the pair's writer lock: a
// reader of records opens a CbfRecordReader and reads through it. Returns
// the index or the message for the user: "File is locked - cannot access:"
// or the system's description of an open failure, or "Damaged index:" with
// the path and the cause.
std::variant<CbiIndex, std::string> read_cbi_index_file(CbfCodecState& state, const std::filesystem::path& base);

// Opens the pair and reads game `game` (1-based) of it. Returns the record
// or the message for the user (those of read_cbi_index_file, "Game file not
// found", or "Damaged game record:" with the path, game and cause).
std::variant<CbfRecord, std::string> read_cbf_record_file(CbfCodecState& state, const std::filesystem::path& base,
                                                          std::int64_t game);

// Replaces the pair at base with the given data and index bytes in the safe
// order above, holding the pair's writer lock. Returns nothing on success,
// else the message naming the file that could not be written; the old pair
// then stays as it was.
std::optional<std::string> write_cbf_pair(const std::filesystem::path& base, std::span<const std::uint8_t> cbf_bytes,
                                          std::span<const std::uint8_t> cbi_bytes);

// The last steps of a replacement whose new files are complete and flushed
// (base.cbi.new, and base.cbf.new when with_data): the new index becomes
// pending, the new data replaces the old, the pending index replaces the old
// index. An append (with_data false) has written its records after the end
// of the old data and replaces only the index. Returns the failure message
// or nothing.
std::optional<std::string> install_new_pair(const std::filesystem::path& base, bool with_data);

}  // namespace korvane::gamefiles
