#include "platform/CloudFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace fs = std::filesystem;

namespace {

std::mutex overrideLock;
std::optional<CloudFiles::Service> overrideService;

std::optional<CloudFiles::Service> current() {
    std::lock_guard<std::mutex> guard(overrideLock);
    return overrideService;
}

}  // namespace

namespace CloudFiles {

std::optional<State> state(const fs::path& file) {
    if (auto service = current(); service && service->state) return service->state(file);
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return std::nullopt;
    // No cloud service here: every file is an ordinary local file.
    return State{};
}

std::optional<EvictFailure> evict(const fs::path& file) {
    if (auto service = current(); service && service->evict) return service->evict(file);
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return EvictFailure{EvictFailure::Kind::refused, std::strerror(errno)};
    return EvictFailure{EvictFailure::Kind::noCloudService, {}};
}

void setOverride(std::optional<Service> service) {
    std::lock_guard<std::mutex> guard(overrideLock);
    overrideService = std::move(service);
}

}  // namespace CloudFiles
