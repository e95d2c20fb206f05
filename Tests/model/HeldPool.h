#pragma once

#include <condition_variable>
#include <future>
#include <mutex>

#include <QThreadPool>

#include "model/EngineFuture.h"

// Keeps every worker of the model's engine pool busy until released, so that the
// engine work a model operation starts stays queued and the operation is
// still under way when the test acts. Without it, work that ends at once
// lets the operation run to its end before its first wait.
class HeldPool {
public:
    HeldPool() {
        QThreadPool* pool = &engineWorkers();
        const int workers = pool->maxThreadCount();
        std::shared_future<void> released = release_.get_future().share();
        for (int i = 0; i < workers; ++i) {
            pool->start([this, released] {
                {
                    std::lock_guard lock(mutex_);
                    ++holding_;
                }
                started_.notify_all();
                released.wait();
            });
        }
        std::unique_lock lock(mutex_);
        started_.wait(lock, [&] { return holding_ == workers; });
    }
    ~HeldPool() { release(); }
    HeldPool(const HeldPool&) = delete;
    HeldPool& operator=(const HeldPool&) = delete;

    void release() {
        if (released_) return;
        released_ = true;
        release_.set_value();
    }

private:
    std::promise<void> release_;
    bool released_ = false;
    std::mutex mutex_;
    std::condition_variable started_;
    int holding_ = 0;
};
