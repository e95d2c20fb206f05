#include "platform/DocumentVersions.h"

#include <mutex>

namespace {

std::mutex overrideLock;
std::optional<DocumentVersions::Store> storeOverride;

std::optional<DocumentVersions::Store> current() {
    std::lock_guard lock(overrideLock);
    return storeOverride;
}

}  // namespace

namespace DocumentVersions {

// Linux file systems keep no versions, so the store is always empty and
// removing what it holds has nothing to do.
std::vector<std::filesystem::path> others(const std::filesystem::path& document) {
    if (auto store = current(); store && store->others) return store->others(document);
    return {};
}

std::optional<std::string> removeOthers(const std::filesystem::path& document) {
    if (auto store = current(); store && store->removeOthers) return store->removeOthers(document);
    return std::nullopt;
}

void setOverride(std::optional<Store> store) {
    std::lock_guard lock(overrideLock);
    storeOverride = std::move(store);
}

}  // namespace DocumentVersions
