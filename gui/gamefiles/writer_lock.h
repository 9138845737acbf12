#pragma once

// One writer at a time: an exclusive advisory lock (flock) on a small lock
// file beside the files it guards.
//
// The lock is taken on a file of its own because the guarded files are
// replaced by rename, and a lock on a file that is renamed over goes with
// the old file. flock belongs to the open file, so the system drops it when
// the process dies: a killed writer never leaves a lock that bars the next
// one. The holder removes the lock file when it is done, while it still holds
// the lock, so a folder keeps no clutter; a waiter that took the lock on a
// file removed meanwhile sees that it no longer has that name and tries again.
//
// Within one thread the lock nests: a command that takes it before it checks
// what it is about to rewrite keeps it through the writer, which takes it
// again; the lock is given back when the last of the thread's holders lets
// go. Another thread of the process, like another process, waits.
//
// Whoever may write the guarded files may take their lock: the lock file is
// given the read and write rights and the group of the file it guards
// (whatever the creator's umask), so another user of the group can open it.

#include <chrono>
#include <filesystem>
#include <functional>
#include <sys/types.h>

namespace korvane::gamefiles {

class WriterLock {
public:
    enum class Outcome {
        taken,   // this lock holds the lock file
        nested,  // this thread held it already; the first holder keeps it
        busy,    // another holder kept it for the whole wait
        failed,  // the lock file could not be opened (error() tells why)
    };

    WriterLock() = default;
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    ~WriterLock();

    // Takes the lock of file (created when missing), trying for up to wait
    // while another holder keeps it. Releases what this object held first.
    // A lock file this user owns gets the read and write bits and the group
    // of rights_of when that file exists. A lock file that exists but cannot
    // be opened (its creator may be giving it its rights) is tried again
    // until the wait ends, then fails with EACCES.
    Outcome take(const std::filesystem::path& file, std::chrono::milliseconds wait,
                 const std::filesystem::path& rights_of = {});
    // Lets go; the last holder in the thread gives the lock back and
    // removes the lock file.
    void release();

    bool held() const { return held_; }
    // errno of a failed take.
    int error() const { return error_; }

private:
    bool held_ = false;
    int error_ = 0;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// For tests: a function called by take() between the open of the lock file
// and the attempt to lock it. Empty (the default) calls nothing.
void set_lock_opened_hook(std::function<void()> hook);

}  // namespace korvane::gamefiles
