#include "base/StopFlag.h"

#include <utility>
#include <vector>

bool StopFlag::stopped() const {
    std::lock_guard guard(lock_);
    return flag_;
}

void StopFlag::stop() {
    std::vector<std::function<void()>> terminators;
    {
        std::lock_guard guard(lock_);
        flag_ = true;
        terminators.reserve(running_.size());
        for (const auto& [key, terminate] : running_) terminators.push_back(terminate);
    }
    // A terminator may take a lock of its own run; calling it under ours
    // could deadlock against a run that is removing itself.
    for (auto& terminate : terminators) terminate();
}

StopFlag::Registration StopFlag::add(std::function<void()> terminate) {
    std::lock_guard guard(lock_);
    const std::uint64_t key = nextKey_++;
    running_.emplace(key, std::move(terminate));
    return {key, flag_};
}

void StopFlag::remove(std::uint64_t key) {
    std::lock_guard guard(lock_);
    running_.erase(key);
}
