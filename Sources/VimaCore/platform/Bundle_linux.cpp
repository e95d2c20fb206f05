#include "platform/Bundle.h"

#include <mutex>

namespace {
std::mutex lock;
std::optional<std::filesystem::path> chosen;
}  // namespace

namespace Bundle {

std::filesystem::path resourceDirectory() {
    std::lock_guard guard(lock);
    if (chosen) return *chosen;
    return VIMA_RESOURCE_DIR;
}

void setResourceDirectory(std::optional<std::filesystem::path> directory) {
    std::lock_guard guard(lock);
    chosen = std::move(directory);
}

}  // namespace Bundle
