// A small set of threads that work through the items of one batch at a
// time: the calling thread hands out a batch and takes part in it, and gets
// control back when every item is done. It may also hand out a batch and go
// on with work of its own (reading the next batch) while the helpers work,
// and take part only when it waits for the batch. Each thread has a fixed
// worker number (0 for the calling thread), so a job can keep scratch
// storage per worker without locking.
#pragma once

#if defined(__linux__)
#include <sched.h>
#endif

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace korvane::pgn {

class BatchWorkers {
public:
    // job(item, worker) for one item of a batch; worker is 0..workers()-1.
    using Job = std::function<void(std::size_t item, std::size_t worker)>;

    // helpers: threads besides the calling one (0: every batch runs in the
    // calling thread).
    explicit BatchWorkers(std::size_t helpers) {
        threads_.reserve(helpers);
        for (std::size_t w = 1; w <= helpers; ++w) threads_.emplace_back([this, w] { serve(w); });
    }

    ~BatchWorkers() {
        wait();  // a batch handed out is finished before its items go away
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    BatchWorkers(const BatchWorkers&) = delete;
    BatchWorkers& operator=(const BatchWorkers&) = delete;

    std::size_t workers() const { return threads_.size() + 1; }

    // The helper threads worth starting for work of up to most_workers
    // threads in all: one thread for each core this process may run on.
    static std::size_t helpers_for(std::size_t most_workers) {
        std::size_t cores = std::thread::hardware_concurrency();
#if defined(__linux__)
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
            cores = static_cast<std::size_t>(CPU_COUNT(&allowed));
        }
#endif
        const std::size_t workers = cores == 0 ? 1 : (cores < most_workers ? cores : most_workers);
        return workers - 1;
    }

    // Runs job on items 0..count-1 and returns when all are done. The job
    // must not throw.
    void run(std::size_t count, const Job& job) {
        start(count, job);
        wait();
    }

    // Hands out items 0..count-1 to the helper threads and returns at once;
    // wait() ends the batch, which must be ended before the next one is
    // handed out. Without helpers (or for one item) the items run here
    // before start returns. job must stay alive until the batch has ended
    // and must not throw.
    void start(std::size_t count, const Job& job) {
        if (threads_.empty() || count <= 1) {
            for (std::size_t k = 0; k < count; ++k) job(k, 0);
            return;
        }
        {
            std::lock_guard lock(mutex_);
            job_ = &job;
            count_ = count;
            next_.store(0);
            busy_ = threads_.size();
            ++generation_;
        }
        running_ = true;
        wake_.notify_all();
    }

    // Takes part in the batch handed out by start (as worker 0) and returns
    // when every item is done; returns at once when no batch is running.
    void wait() {
        if (!running_) return;
        work(0);
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return busy_ == 0; });
        job_ = nullptr;
        running_ = false;
    }

private:
    void work(std::size_t worker) {
        for (std::size_t k = next_.fetch_add(1); k < count_; k = next_.fetch_add(1)) (*job_)(k, worker);
    }

    void serve(std::size_t worker) {
        std::uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
                if (quit_) return;
                seen = generation_;
            }
            work(worker);
            {
                std::lock_guard lock(mutex_);
                --busy_;
            }
            done_.notify_one();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const Job* job_ = nullptr;
    std::size_t count_ = 0;
    std::atomic<std::size_t> next_{0};
    std::size_t busy_ = 0;
    std::uint64_t generation_ = 0;
    bool quit_ = false;
    bool running_ = false;  // a batch was handed out and not yet waited for
};

}  // namespace korvane::pgn
