#pragma once

#include <QFuture>
#include <QFutureInterface>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

// The workers that run the model's engine calls. Not Qt's shared pool: Qt's
// own drawing splits large image work over that pool and waits for it on the
// main thread, so engine calls that run for minutes there (a threat scan, a
// password prompt) would freeze the window. Engine calls mostly wait on disks
// and programs, so there are at least four whatever the cores. Never
// destroyed: work under way must not hold up the end of the process, which
// waits for it a short while only.
QThreadPool& engineWorkers();

// The engine work of one model under way on those workers. The model closes
// it when it goes and waits for what runs; work that had not begun by then
// never does, so the model waits only for its own, not for the other work
// the shared workers hold.
class WorkGate {
public:
    // False once closed: the work is not to begin.
    bool enter() {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        ++running_;
        return true;
    }
    void leave() {
        std::lock_guard lock(mutex_);
        --running_;
        ended_.notify_all();
    }
    void closeAndWait() {
        std::unique_lock lock(mutex_);
        closed_ = true;
        ended_.wait(lock, [this] { return running_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    int running_ = 0;
    bool closed_ = false;
};

// Runs `work` on the engine's workers within `gate`; work the gate keeps out
// gives an empty result, which no one reads since its model is gone.
template <typename F>
auto runGated(const std::shared_ptr<WorkGate>& gate, F work) {
    using Result = std::invoke_result_t<F&>;
    return QtConcurrent::run(&engineWorkers(), [gate, work = std::move(work)]() mutable -> Result {
        if (!gate->enter()) {
            if constexpr (std::is_void_v<Result>)
                return;
            else
                return Result{};
        }
        struct Leave {
            WorkGate& gate;
            ~Leave() { gate.leave(); }
        } leave{*gate};
        return work();
    });
}

// Lets a main-thread coroutine await an engine future. A thread of its own
// waits for the answer, so no worker of a shared pool is held while the
// network is slow.
template <typename T>
QFuture<T> awaitable(std::future<T> future) {
    QFutureInterface<T> promise;
    promise.reportStarted();
    QFuture<T> result = promise.future();
    std::thread([promise, future = std::move(future)]() mutable {
        promise.reportResult(future.get());
        promise.reportFinished();
    }).detach();
    return result;
}
