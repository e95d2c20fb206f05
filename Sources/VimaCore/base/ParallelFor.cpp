/*
 * Bounds the worker count by cores, the caller's limits, the pool's capacity plus the calling
 * thread, and the index count, then runs the loop with that count less one drawn from the pool.
 */
#include "base/ParallelFor.h"

#include <algorithm>
#include <thread>

#include "base/ThreadPool.h"

namespace ParallelFor {

std::size_t workers(std::size_t count, std::size_t most, std::size_t least) {
    std::size_t n = std::max<std::size_t>(std::thread::hardware_concurrency(), least);
    if (most > 0) n = std::min(n, most);
    // The calling thread works too.
    n = std::min(n, ThreadPool::capacity() + 1);
    // With 8 cores and count 3 this gives 3; with count 0 it still gives 1.
    return std::max<std::size_t>(1, std::min(n, count));
}

void run(std::size_t count, const std::function<void(std::size_t, std::size_t)>& body, std::size_t most,
         std::size_t least) {
    ThreadPool::loop(count, workers(count, most, least) - 1, body);
}

}  // namespace ParallelFor
