#pragma once

#include <cstddef>
#include <functional>

// The engine's one set of worker threads. Scans that run side by side share
// it, so together they never run many more threads than there are cores.
// Workers start when first needed and then live as long as the process.
namespace ThreadPool {
// How many workers the pool holds at most: two per core, and at least a few,
// since much of the engine's work waits on the disk (a walk over folders not
// yet read keeps more reads in flight with more walkers). Work bound by the
// processor asks for no more helpers than there are cores.
std::size_t capacity();

// Queues `task` to run on a worker after the tasks queued before it. False
// when no worker exists and none could be started; the task then never runs.
// A task that waits long (for a reply, a listing the system holds) keeps its
// worker for that long: queue only work that ends by itself.
bool post(std::function<void()> task);

// Queues a share of work that the caller also does itself, such as a
// helper of a loop: it runs only while it leaves a worker free for the tasks
// of post(), and is dropped otherwise, so that a long scan never holds back a
// reply that someone waits for. `share` must cope with never running.
bool offer(std::function<void()> share);

// Calls body(index, worker) once for every index in [0, count), lowest
// indices first, on the calling thread and on up to `helpers` pool workers,
// and returns when all are done. `worker` is 0 on the calling thread and
// below helpers + 1 on the others. Helpers that the busy pool does not start
// before the calling thread has claimed the last index are not waited for, so
// a loop inside another loop's body always finishes.
void loop(std::size_t count, std::size_t helpers,
          const std::function<void(std::size_t index, std::size_t worker)>& body);
}  // namespace ThreadPool
