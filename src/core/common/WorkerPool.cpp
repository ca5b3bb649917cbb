#include "core/common/WorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace calderix {

namespace {

// One call of RunOnWorkers: its work, the helpers that took part, the first
// exception. Lives on the caller's stack; the pool's lock guards every field.
struct Group {
    const std::function<void(unsigned)>* work = nullptr;
    unsigned started = 0, finished = 0;
    std::exception_ptr error;
    std::condition_variable ended;
};

struct Task {
    Group* group;
    unsigned worker;
};

class Pool {
public:
    // Makes sure `count` helpers exist (as many as can be had).
    void Grow(unsigned count) {
        std::lock_guard lock(mutex_);
        while (threads_.size() < count) {
            try {
                threads_.emplace_back([this] { Loop(); });
            } catch (const std::system_error&) {
                break;  // no more threads: the runs share fewer
            }
        }
    }

    void Run(unsigned threads, const std::function<void(unsigned)>& work) {
        Group g;
        g.work = &work;
        if (threads > 1) {
            Grow(threads - 1);
            {
                std::lock_guard lock(mutex_);
                for (unsigned i = 1; i < threads; ++i) tasks_.push_back({&g, i});
            }
            wake_.notify_all();
        }
        std::exception_ptr own;
        try {
            work(0);
        } catch (...) {
            own = std::current_exception();
        }
        std::unique_lock lock(mutex_);
        // Helpers that have not started are not needed any more.
        tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [&](const Task& t) { return t.group == &g; }),
                     tasks_.end());
        g.ended.wait(lock, [&] { return g.finished == g.started; });
        lock.unlock();
        if (own) std::rethrow_exception(own);
        if (g.error) std::rethrow_exception(g.error);
    }

    unsigned Helpers() {
        std::lock_guard lock(mutex_);
        return static_cast<unsigned>(threads_.size());
    }

private:
    void Loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !tasks_.empty(); });
            const Task t = tasks_.front();
            tasks_.pop_front();
            ++t.group->started;
            lock.unlock();
            std::exception_ptr error;
            try {
                (*t.group->work)(t.worker);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            if (error && !t.group->error) t.group->error = error;
            ++t.group->finished;
            t.group->ended.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    std::vector<std::thread> threads_;
};

// Never destroyed: its helpers wait for work until the process ends, and no
// static destructor has to stop threads that a late computation may still use.
Pool& ThePool() {
    static Pool* pool = new Pool;
    return *pool;
}

}  // namespace

void RunOnWorkers(unsigned threads, const std::function<void(unsigned)>& work) {
    ThePool().Run(std::max(1u, threads), work);
}

unsigned WorkerPoolHelpers() { return ThePool().Helpers(); }

unsigned AvailableCores() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<unsigned>(n);
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace calderix
