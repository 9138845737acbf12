// The writers' lock: it nests within a thread, bars another thread (as it
// bars another process) until the holder lets go, leaves no lock file
// behind, and goes with a holder that is killed.

#include "gamefiles/writer_lock.h"

#include "made_up_user.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <future>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace korvane::gamefiles {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What a take in another thread gives.
WriterLock::Outcome take_elsewhere(const fs::path& file, std::chrono::milliseconds wait)
{
    return std::async(std::launch::async, [&] {
               WriterLock lock;
               return lock.take(file, wait);
           })
        .get();
}

TEST(WriterLock, NestsInItsThreadAndBarsAnotherUntilTheLastHolderLetsGo)
{
    TestFolder folder;
    const fs::path file = folder.path() / "games.cbi.lock";
    WriterLock outer;
    ASSERT_EQ(outer.take(file, 0ms), WriterLock::Outcome::taken);
    EXPECT_TRUE(fs::exists(file));
    {
        WriterLock inner;
        EXPECT_EQ(inner.take(file, 0ms), WriterLock::Outcome::nested);
        EXPECT_EQ(take_elsewhere(file, 20ms), WriterLock::Outcome::busy);
    }
    // The inner holder is gone, the outer one still holds it.
    EXPECT_EQ(take_elsewhere(file, 20ms), WriterLock::Outcome::busy);
    outer.release();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(take_elsewhere(file, 0ms), WriterLock::Outcome::taken);
    EXPECT_FALSE(fs::exists(file));
}

TEST(WriterLock, AWaiterTakesItWhenTheHolderLetsGo)
{
    TestFolder folder;
    const fs::path file = folder.path() / "games.cbi.lock";
    WriterLock holder;
    ASSERT_EQ(holder.take(file, 0ms), WriterLock::Outcome::taken);
    // The waiter's second try: its first found the lock held.
    std::atomic<int> tries{0};
    std::promise<void> waiting;
    set_lock_opened_hook([&] {
        if (++tries == 2) waiting.set_value();
    });
    auto waiter = std::async(std::launch::async, [&] {
        WriterLock lock;
        const auto outcome = lock.take(file, 60s);
        // The lock file the waiter holds is the one under the name.
        return std::pair(outcome, fs::exists(file));
    });
    const bool waited = waiting.get_future().wait_for(60s) == std::future_status::ready;
    holder.release();
    EXPECT_TRUE(waited) << "the waiter did not try again";
    EXPECT_EQ(waiter.get(), std::pair(WriterLock::Outcome::taken, true));
    set_lock_opened_hook({});
    EXPECT_FALSE(fs::exists(file));
}

TEST(WriterLock, AFolderWithoutRoomForTheLockFileFails)
{
    TestFolder folder;
    WriterLock lock;
    EXPECT_EQ(lock.take(folder.path() / "missing" / "games.cbi.lock", 0ms), WriterLock::Outcome::failed);
    EXPECT_EQ(lock.error(), ENOENT);
    EXPECT_FALSE(lock.held());
}

TEST(WriterLock, GoesWithAHolderThatIsKilled)
{
    TestFolder folder;
    const fs::path file = folder.path() / "games.cbi.lock";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        WriterLock lock;
        const char taken = lock.take(file, 0ms) == WriterLock::Outcome::taken ? 't' : 'f';
        (void)!::write(ready[1], &taken, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char taken = 0;
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(taken, 't');
    WriterLock lock;
    EXPECT_EQ(lock.take(file, 0ms), WriterLock::Outcome::busy);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The killed holder's lock file is still there, but no longer locked.
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(lock.take(file, 0ms), WriterLock::Outcome::taken);
    lock.release();
    EXPECT_FALSE(fs::exists(file));
}

// A waiter that opened the lock file just before its holder removed it
// locks a file that no longer has the name: it tries again on the new one,
// so it and a third writer never both hold the lock.
TEST(WriterLock, AWaiterWhoseLockFileWasRemovedTakesTheNewOne)
{
    TestFolder folder;
    const fs::path file = folder.path() / "games.cbi.lock";
    auto holder = std::make_unique<std::promise<void>>();
    std::promise<void> held;
    std::promise<void> opened;
    std::promise<void> removed;
    std::promise<void> checked;
    auto removed_signal = removed.get_future().share();
    auto checked_signal = checked.get_future().share();
    // The holder, in a thread of its own: it lets go when told.
    auto let_go = holder->get_future();
    auto holding = std::async(std::launch::async, [&] {
        WriterLock lock;
        const auto outcome = lock.take(file, 0ms);
        held.set_value();
        let_go.wait();
        lock.release();
        return outcome;
    });
    held.get_future().wait();
    std::atomic<bool> first_open{true};
    set_lock_opened_hook([&] {
        if (first_open.exchange(false)) {
            opened.set_value();
            removed_signal.wait();
        }
    });
    std::promise<void> taken;
    auto waiter = std::async(std::launch::async, [&] {
        WriterLock lock;
        const auto outcome = lock.take(file, 60s);
        taken.set_value();
        checked_signal.wait();
        return outcome;
    });
    opened.get_future().wait();
    // The waiter has the old file open: the holder lets go and removes it.
    holder->set_value();
    EXPECT_EQ(holding.get(), WriterLock::Outcome::taken);
    EXPECT_FALSE(fs::exists(file));
    removed.set_value();
    // The waiter's take has ended: it holds the lock of the file under the name.
    taken.get_future().wait();
    set_lock_opened_hook({});
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(take_elsewhere(file, 0ms), WriterLock::Outcome::busy);
    checked.set_value();
    EXPECT_EQ(waiter.get(), WriterLock::Outcome::taken);
}

// A lock file that is there but cannot be opened yet (its creator has not
// given it its rights) is tried again through the wait: once it can be
// opened, the lock is taken.
TEST(WriterLock, ALockFileThatCannotBeOpenedYetIsTakenOnceItCan)
{
    TestFolder folder;
    const fs::path file = folder.path() / "games.cbi.lock";
    // Root opens any file: the test takes the rights of a made-up user, who
    // owns the folder.
    const uid_t user = korvane::testing::free_user_id();
    const gid_t group = korvane::testing::free_group_id();
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(folder.path().c_str(), user, group), 0);
    }
    korvane::testing::MadeUpUser as_user(user, group);
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root opens any file, and the rights of a made-up user cannot be taken";
    }
    { std::ofstream(file) << ""; }
    fs::permissions(file, fs::perms::none);
    const int refused = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (refused >= 0) {
        ::close(refused);
        GTEST_SKIP() << "this user opens a file without rights";
    }
    auto rights_given = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(200ms);
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    });
    WriterLock lock;
    const auto outcome = lock.take(file, 60s);
    rights_given.get();
    EXPECT_EQ(outcome, WriterLock::Outcome::taken) << std::strerror(lock.error());
    lock.release();
    EXPECT_FALSE(fs::exists(file));
}

// Whoever may write the guarded file may take its lock: with a umask of 077
// the lock file still gets the read and write bits and the group of the file
// it guards.
TEST(WriterLock, TheLockFileGetsTheRightsAndGroupOfTheGuardedFile)
{
    TestFolder folder;
    const fs::path guarded = folder.path() / "games.cbi";
    { std::ofstream(guarded) << "x"; }
    fs::permissions(guarded, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                 fs::perms::group_write);
    // A group of the user's other than the folder's, when there is one (root may give any).
    gid_t group = ::getegid();
    if (::geteuid() == 0) {
        group = 4242;
    } else {
        gid_t groups[64];
        const int count = ::getgroups(64, groups);
        for (int k = 0; k < count; ++k) {
            if (groups[k] != ::getegid()) group = groups[k];
        }
    }
    ASSERT_EQ(::chown(guarded.c_str(), static_cast<uid_t>(-1), group), 0);
    const mode_t old_mask = ::umask(077);
    WriterLock lock;
    const auto outcome = lock.take(folder.path() / "games.cbi.lock", 0ms, guarded);
    ::umask(old_mask);
    ASSERT_EQ(outcome, WriterLock::Outcome::taken);
    struct stat made {};
    ASSERT_EQ(::stat((folder.path() / "games.cbi.lock").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0660u);
    EXPECT_EQ(made.st_gid, group);
}

}  // namespace
}  // namespace korvane::gamefiles
