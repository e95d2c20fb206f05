#include "platform/CloudFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "foundation/Localization.h"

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

std::string evict(const fs::path& file) {
    if (auto service = current(); service && service->evict) return service->evict(file);
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return std::strerror(errno);
    return T("This computer has no cloud service that can free the local copy.",
             "이 컴퓨터에는 로컬 사본을 비울 수 있는 클라우드 서비스가 없습니다.");
}

void setOverride(std::optional<Service> service) {
    std::lock_guard<std::mutex> guard(overrideLock);
    overrideService = std::move(service);
}

}  // namespace CloudFiles
