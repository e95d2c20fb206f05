#include "platform/CloudFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;

namespace CloudFiles {

std::optional<State> state(const fs::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return std::nullopt;
    // No cloud service here: every file is an ordinary local file.
    return State{};
}

std::optional<EvictFailure> evict(const fs::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return EvictFailure{EvictFailure::Kind::refused, std::strerror(errno)};
    return EvictFailure{EvictFailure::Kind::noCloudService, {}};
}

Service system() { return Service{state, evict}; }

}  // namespace CloudFiles
