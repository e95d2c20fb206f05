#pragma once

#include <QFuture>
#include <QFutureInterface>
#include <future>
#include <thread>
#include <utility>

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
