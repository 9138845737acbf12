// The writers' lock: it nests within a thread, bars another thread (as it
// bars another process) until the holder lets go, leaves no lock file
// behind, and goes with a holder that is killed.

#include "gamefiles/writer_lock.h"

#include "test_folder.h"

#include <gtest/gtest.h>

#include <csignal>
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
    auto waiter = std::async(std::launch::async, [&] {
        WriterLock lock;
        const auto outcome = lock.take(file, 60s);
        // The lock file the waiter holds is the one under the name.
        return std::pair(outcome, fs::exists(file));
    });
    std::this_thread::sleep_for(50ms);
    holder.release();
    EXPECT_EQ(waiter.get(), std::pair(WriterLock::Outcome::taken, true));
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

}  // namespace
}  // namespace korvane::gamefiles
