#pragma once

#include <QFuture>
#include <QFutureInterface>
#include <QThreadPool>
#include <future>
#include <thread>
#include <utility>

// The workers that run the model's engine calls. Not Qt's shared pool: Qt's
// own drawing splits large image work over that pool and waits for it on the
// main thread, so engine calls that run for minutes there (a threat scan, a
// password prompt) would freeze the window. Engine calls mostly wait on disks
// and programs, so there are at least four whatever the cores. Never
// destroyed: work under way must not hold up the end of the process, which
// waits for it a short while only.
QThreadPool& engineWorkers();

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
