#include "foundation/Analytics.h"

Analytics& Analytics::shared() {
    // Never destroyed: crash reports may still count while the process ends.
    static Analytics* const instance = new Analytics();
    return *instance;
}

void Analytics::count(const std::string& name) {
    if (!enabled_.load()) return;
    std::lock_guard<std::mutex> guard(lock_);
    ++counts_[name];
}

std::map<std::string, std::int64_t> Analytics::drain() {
    std::map<std::string, std::int64_t> drained;
    std::lock_guard<std::mutex> guard(lock_);
    drained.swap(counts_);
    return drained;
}
