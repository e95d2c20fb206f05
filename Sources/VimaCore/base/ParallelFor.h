#pragma once

#include <cstddef>
#include <functional>

// Spreads independent pieces of work over the cores, on the shared pool.
namespace ParallelFor {
// How many workers run(count, ...) uses: one per core, but at most `most`
// when that is given and at least `least` (more than the cores pays where
// the work waits on the disk); never more than `count`, never fewer than 1.
std::size_t workers(std::size_t count, std::size_t most = 0, std::size_t least = 1);

// Calls body(index, worker) once for every index in [0, count), lowest
// indices first, on up to workers() threads (the caller's among them, the
// others from the pool), and returns when all are done. `worker` <
// workers(count) tells the threads apart, so that each can keep its own
// buffers. Fewer threads than asked for, when the pool is busy or the system
// refuses more, only make it slower; a loop inside another's body finishes.
void run(std::size_t count, const std::function<void(std::size_t index, std::size_t worker)>& body,
         std::size_t most = 0, std::size_t least = 1);
}  // namespace ParallelFor
