// A writer of another program holding a CBF pair, in a thread of this
// process (the writer lock nests within a thread, so another thread is
// another writer), stopped at a known point of its write until the test lets
// it finish; and the count of the writer waits a command takes.
#pragma once

#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "gamefiles/cbf_files.h"
#include "gamefiles/writer_lock.h"
#include "scratch_dir.h"

namespace korvane::testing {

// Where a writer of another program stands while it holds a pair.
enum class WriterPhase {
    copying,  // still writing its new data file: no index pending yet
    pending,  // at its last steps: its index pending
    killed,   // none: a writer killed while copying left its lock file and new data file
};

// Fulfilled at the first try of a writer lock in this process once it is
// armed (after the writers took theirs): the command has begun to look at a
// writer's lock. The hook goes with it.
class FirstLockTry {
public:
    FirstLockTry() = default;
    ~FirstLockTry() { gamefiles::set_lock_opened_hook({}); }
    void arm() {
        gamefiles::set_lock_opened_hook([this] { std::call_once(once_, [this] { tried_.set_value(); }); });
    }
    FirstLockTry(const FirstLockTry&) = delete;
    FirstLockTry& operator=(const FirstLockTry&) = delete;
    std::shared_future<void> tried() const { return tried_future_; }

private:
    std::once_flag once_;
    std::promise<void> tried_;
    std::shared_future<void> tried_future_ = tried_.get_future().share();
};

// A writer of another program holding the pair at base, in a thread of its
// own (the lock nests within a thread), at the given phase of its write:
// the new data file it is writing (copying), or its index pending. It
// finishes, leaving the pair as it was, `after` once finish is fulfilled,
// or once end() lets it.
class LiveWriter {
public:
    LiveWriter(const std::filesystem::path& base, WriterPhase phase,
               std::optional<std::shared_future<void>> finish = std::nullopt,
               std::chrono::milliseconds after = std::chrono::milliseconds(0))
        : file_(phase == WriterPhase::pending ? gamefiles::cbi_pending_path(base)
                                              : gamefiles::cbf_new_path(base)) {
        writer_ = std::async(std::launch::async, [this, base, phase, finish, after] {
            gamefiles::WriterLock lock;
            const auto outcome = lock.take(gamefiles::pair_lock_path(base), std::chrono::milliseconds(0));
            if (phase == WriterPhase::pending) {
                std::filesystem::copy_file(gamefiles::cbi_path(base), file_);
            } else {
                write_file(file_, copied_games);
            }
            holding_.set_value();
            auto done = done_.get_future();
            for (;;) {
                if (finish && finish->wait_for(std::chrono::milliseconds(1)) == std::future_status::ready) {
                    std::this_thread::sleep_for(after);
                    break;
                }
                if (done.wait_for(std::chrono::milliseconds(finish ? 0 : 100)) == std::future_status::ready) break;
            }
            std::filesystem::remove(file_);
            return outcome;
        });
        holding_.get_future().wait();
    }
    ~LiveWriter() {
        if (writer_.valid()) end();
    }
    LiveWriter(const LiveWriter&) = delete;
    LiveWriter& operator=(const LiveWriter&) = delete;

    // Whether the file the writer is at (its pending index or new data) is still as it made it.
    bool own_file_whole() const {
        if (!std::filesystem::exists(file_)) return false;
        if (file_.extension() == ".pending") return true;
        return read_file(file_) == copied_games;
    }

    // Lets the writer finish and returns how it took the lock.
    gamefiles::WriterLock::Outcome end() {
        done_.set_value();
        return writer_.get();
    }

private:
    static constexpr const char* copied_games = "games being copied";
    std::filesystem::path file_;
    std::promise<void> holding_;
    std::promise<void> done_;
    std::future<gamefiles::WriterLock::Outcome> writer_;
};

// The writer waits of this thread that a run of command took in all.
template <typename Command>
std::chrono::steady_clock::duration writer_waits_of(Command&& command) {
    const auto before = gamefiles::thread_writer_waits_taken();
    command();
    return gamefiles::thread_writer_waits_taken() - before;
}

}  // namespace korvane::testing
