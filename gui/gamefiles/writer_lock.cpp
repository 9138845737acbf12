#include "gamefiles/writer_lock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvane::gamefiles {

namespace {

// How often a waiting writer tries again.
constexpr std::chrono::milliseconds retry_pause{10};

// A lock file this process holds, by file identity: the thread that took
// it, how many of its WriterLocks hold it, the open file that carries the
// lock and the name to remove when the last of them lets go.
struct HeldLock {
    dev_t device;
    ino_t inode;
    std::thread::id owner;
    int depth;
    int fd;
    std::filesystem::path file;
};

std::mutex& held_mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<HeldLock>& held_locks()
{
    static std::vector<HeldLock> locks;
    return locks;
}

// The lock this thread holds on the file (device, inode), or nullptr.
// held_mutex() must be locked.
HeldLock* held_by_this_thread(dev_t device, ino_t inode)
{
    const auto self = std::this_thread::get_id();
    for (HeldLock& held : held_locks()) {
        if (held.device == device && held.inode == inode && held.owner == self) {
            return &held;
        }
    }
    return nullptr;
}

std::function<void()>& opened_hook()
{
    static std::function<void()> hook;
    return hook;
}

// Gives the lock file open as fd (owned by this user) the read and write
// bits and the group of the file rights_of, so that every user who may
// write that file may take its lock. A group this user may not give is kept.
void give_rights_of(int fd, const struct stat& opened, const std::filesystem::path& rights_of)
{
    struct stat guarded {};
    if (rights_of.empty() || opened.st_uid != ::geteuid() || ::stat(rights_of.c_str(), &guarded) != 0) {
        return;
    }
    // The owner always keeps read access: flock needs an open file.
    const mode_t wanted = (guarded.st_mode & 0666) | S_IRUSR;
    if ((opened.st_mode & 07777) != wanted) {
        (void)::fchmod(fd, wanted);
    }
    if (opened.st_gid != guarded.st_gid) {
        (void)!::fchown(fd, static_cast<uid_t>(-1), guarded.st_gid);
    }
}

// Whether path still names the file (device, inode).
bool names_file(const std::filesystem::path& path, dev_t device, ino_t inode)
{
    struct stat named {};
    return ::stat(path.c_str(), &named) == 0 && named.st_dev == device && named.st_ino == inode;
}

}  // namespace

WriterLock::~WriterLock() { release(); }

void set_lock_opened_hook(std::function<void()> hook) { opened_hook() = std::move(hook); }

WriterLock::Outcome WriterLock::take(const std::filesystem::path& file, std::chrono::milliseconds wait,
                                     const std::filesystem::path& rights_of)
{
    release();
    error_ = 0;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    const auto pause_or_give_up = [&deadline] {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(retry_pause, deadline - now));
        return true;
    };
    for (;;) {
        // Opened for reading only: flock needs no more, and a lock file left
        // by another user's killed writer can still be opened.
        const int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int error = errno;
            if (error == EINTR) {
                continue;
            }
            struct stat existing {};
            // A lock file that is there but refused: its creator may not
            // have given it its rights yet.
            if ((error == EACCES || error == EPERM) && ::lstat(file.c_str(), &existing) == 0 && pause_or_give_up()) {
                continue;
            }
            error_ = error;
            return Outcome::failed;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0) {
            error_ = errno;
            ::close(fd);
            return Outcome::failed;
        }
        give_rights_of(fd, opened, rights_of);
        {
            std::lock_guard guard(held_mutex());
            if (HeldLock* held = held_by_this_thread(opened.st_dev, opened.st_ino)) {
                ++held->depth;
                ::close(fd);
                held_ = true;
                device_ = opened.st_dev;
                inode_ = opened.st_ino;
                return Outcome::nested;
            }
        }
        if (const auto& hook = opened_hook()) {
            hook();
        }
        const int locked = ::flock(fd, LOCK_EX | LOCK_NB);
        const int error = locked == 0 ? 0 : errno;
        // A file system without such locks (error other than "held") lets
        // the write go on unguarded, as every write went before the lock.
        if (locked == 0 || (error != EWOULDBLOCK && error != EINTR)) {
            if (!names_file(file, opened.st_dev, opened.st_ino)) {
                // Its last holder removed it after it was opened: lock the new one.
                ::close(fd);
                continue;
            }
            std::lock_guard guard(held_mutex());
            held_locks().push_back({opened.st_dev, opened.st_ino, std::this_thread::get_id(), 1, fd, file});
            held_ = true;
            device_ = opened.st_dev;
            inode_ = opened.st_ino;
            return Outcome::taken;
        }
        ::close(fd);
        if (!pause_or_give_up()) {
            return Outcome::busy;
        }
    }
}

void WriterLock::release()
{
    if (!held_) {
        return;
    }
    held_ = false;
    std::lock_guard guard(held_mutex());
    HeldLock* held = held_by_this_thread(device_, inode_);
    if (held == nullptr || --held->depth > 0) {
        return;
    }
    // Removed while still locked: a waiter that opened it meanwhile finds
    // the name gone once it has the lock, and tries again.
    if (names_file(held->file, device_, inode_)) {
        ::unlink(held->file.c_str());
    }
    ::close(held->fd);
    auto& locks = held_locks();
    locks.erase(locks.begin() + (held - locks.data()));
}

}  // namespace korvane::gamefiles
