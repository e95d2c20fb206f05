#include "base/ThreadPool.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

class Pool {
public:
    // The pool this one replaced in a forked child, kept so that it is never
    // taken for a leak.
    Pool* before = nullptr;

    bool post(std::function<void()> task, bool share) {
        std::unique_lock guard(lock_);
        // A worker counts as idle until it wakes and takes a task, so a burst
        // of tasks (a loop's helpers) finds the same idle workers each time:
        // a new one starts while the queue already holds as many tasks as
        // there are idle workers to take them.
        if (queue_.size() >= idle_ && workers_ < ThreadPool::capacity()) {
            try {
                std::thread([this] { serve(); }).detach();
                ++workers_;
            } catch (const std::system_error&) {
                if (workers_ == 0) return false;
            }
        }
        queue_.push_back({std::move(task), share});
        guard.unlock();
        wake_.notify_one();
        return true;
    }

    // Around a fork: the child gets none of the workers, and a lock held by
    // one of them at that moment would never be released there.
    void lockForFork() { lock_.lock(); }
    void unlockAfterFork() { lock_.unlock(); }

private:
    std::mutex lock_;
    std::condition_variable wake_;
    struct Queued {
        std::function<void()> task;
        bool share = false;
    };
    std::deque<Queued> queue_;
    std::size_t workers_ = 0;
    std::size_t idle_ = 0;
    std::size_t sharing_ = 0;  // workers running shares

    void serve() {
        std::unique_lock guard(lock_);
        for (;;) {
            ++idle_;
            wake_.wait(guard, [&] { return !queue_.empty(); });
            --idle_;
            Queued next = std::move(queue_.front());
            queue_.pop_front();
            if (next.share && sharing_ + 1 >= ThreadPool::capacity()) {
                guard.unlock();
                next.task = nullptr;
                guard.lock();
                continue;
            }
            if (next.share) ++sharing_;
            guard.unlock();
            next.task();
            next.task = nullptr;
            guard.lock();
            if (next.share) --sharing_;
        }
    }
};

// Never destroyed: detached workers may still wait on it while the process
// ends.
std::atomic<Pool*> shared{nullptr};
std::once_flag made;

Pool& pool() {
    std::call_once(made, [] {
        shared = new Pool;
        ::pthread_atfork([] { shared.load()->lockForFork(); }, [] { shared.load()->unlockAfterFork(); },
                         // The parent's pool stays the parent's; the child starts an empty one.
                         [] {
                             Pool* fresh = new Pool;
                             fresh->before = shared.load();
                             shared = fresh;
                         });
    });
    return *shared.load();
}

// One loop's progress, shared with helpers that may start after it ended.
struct Loop {
    std::size_t count = 0;
    const std::function<void(std::size_t, std::size_t)>* body = nullptr;
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::condition_variable idle;
    std::size_t running = 0;
    std::size_t started = 0;
    bool ended = false;

    void work(std::size_t worker) {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) (*body)(i, worker);
    }
};

}  // namespace

namespace ThreadPool {

std::size_t capacity() {
    static const std::size_t workers = std::max<std::size_t>(2 * std::thread::hardware_concurrency(), 4);
    return workers;
}

bool post(std::function<void()> task) { return pool().post(std::move(task), false); }

bool offer(std::function<void()> share) { return pool().post(std::move(share), true); }

void loop(std::size_t count, std::size_t helpers, const std::function<void(std::size_t, std::size_t)>& body) {
    if (count == 0) return;
    auto state = std::make_shared<Loop>();
    state->count = count;
    state->body = &body;
    helpers = std::min({helpers, count - 1, capacity()});
    for (std::size_t h = 0; h < helpers; ++h) {
        const bool queued = offer([state] {
            std::size_t worker = 0;
            {
                std::lock_guard guard(state->lock);
                if (state->ended || state->next.load() >= state->count) return;
                ++state->running;
                worker = ++state->started;
            }
            state->work(worker);
            std::lock_guard guard(state->lock);
            if (--state->running == 0) state->idle.notify_all();
        });
        if (!queued) break;
    }
    state->work(0);
    std::unique_lock guard(state->lock);
    state->idle.wait(guard, [&] { return state->running == 0; });
    state->ended = true;
}

}  // namespace ThreadPool
