#include "base/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace ParallelFor {

std::size_t workers(std::size_t count, std::size_t most, std::size_t least) {
    std::size_t n = std::max<std::size_t>(std::thread::hardware_concurrency(), least);
    if (most > 0) n = std::min(n, most);
    return std::max<std::size_t>(1, std::min(n, count));
}

void run(std::size_t count, const std::function<void(std::size_t, std::size_t)>& body, std::size_t most,
         std::size_t least) {
    std::atomic<std::size_t> next{0};
    auto work = [&](std::size_t worker) {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) body(i, worker);
    };
    std::vector<std::thread> threads;
    const std::size_t wanted = workers(count, most, least);
    for (std::size_t w = 1; w < wanted; ++w) {
        try {
            threads.emplace_back(work, w);
        } catch (const std::system_error&) {
            break;
        }
    }
    work(0);
    for (auto& t : threads) t.join();
}

}  // namespace ParallelFor
