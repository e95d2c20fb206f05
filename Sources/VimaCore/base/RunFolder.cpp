#include "base/RunFolder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <span>
#include <system_error>
#include <utility>

#include "base/FileIO.h"

namespace fs = std::filesystem;

namespace {

// A folder is made under a hidden name and locked before it takes its real
// one, so that a sweep never meets an unlocked folder of a run still alive.
// Only a run killed in between leaves a hidden one, which a sweep removes
// once it is clearly old.
constexpr auto kStagingAge = std::chrono::minutes(1);

std::string stagingPrefix(std::string_view prefix) { return "." + std::string(prefix); }

// The folder when it is this user's and no run holds it.
bool abandoned(const fs::path& folder, bool staging) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || st.st_uid != ::geteuid()) return false;
    if (staging) {
        const auto changed = std::chrono::system_clock::from_time_t(st.st_mtime);
        if (std::chrono::system_clock::now() - changed < kStagingAge) return false;
    }
    return ::flock(fd.fd, LOCK_EX | LOCK_NB) == 0;
}

// Removes this user's folders in `base` named after one of `prefixes`
// whose run is gone, listing the folder once.
void sweepNamed(const fs::path& base, std::span<const std::string_view> prefixes) {
    const auto names = FileIO::names(base);
    if (!names) return;
    for (const auto& name : *names) {
        for (std::string_view prefix : prefixes) {
            const bool staging = name.starts_with(stagingPrefix(prefix));
            if (!staging && !name.starts_with(prefix)) continue;
            const fs::path folder = base / name;
            if (abandoned(folder, staging)) FileIO::removeItem(folder);
            break;
        }
    }
}

}  // namespace

RunFolder::RunFolder(RunFolder&& other) noexcept
    : path_(std::exchange(other.path_, {})), lock_(std::move(other.lock_)) {}

RunFolder& RunFolder::operator=(RunFolder&& other) noexcept {
    if (this != &other) {
        remove();
        path_ = std::exchange(other.path_, {});
        lock_ = std::move(other.lock_);
    }
    return *this;
}

RunFolder::~RunFolder() { remove(); }

fs::path RunFolder::temporary() {
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    return error ? fs::path("/tmp") : base;
}

std::optional<RunFolder> RunFolder::make(std::string_view prefix) { return make(prefix, temporary()); }

std::optional<RunFolder> RunFolder::make(std::string_view prefix, const fs::path& base) {
    sweep(prefix, base);
    const std::string hidden = stagingPrefix(prefix);
    std::string pattern = (base / (hidden + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
    const fs::path staging(pattern);
    UniqueFd lock(::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const fs::path named = base / (std::string(prefix) + staging.filename().string().substr(hidden.size()));
    if (lock.fd < 0 || ::flock(lock.fd, LOCK_EX | LOCK_NB) != 0 || ::rename(staging.c_str(), named.c_str()) != 0) {
        FileIO::removeItem(staging);
        return std::nullopt;
    }
    return RunFolder(named, std::move(lock));
}

void RunFolder::sweep(std::string_view prefix, const fs::path& base) { sweepNamed(base, {&prefix, 1}); }

void RunFolder::sweepEarlierRuns(const fs::path& base) { sweepNamed(base, programPrefixes); }

std::optional<fs::path> RunFolder::put(std::string_view name, std::string_view data) const {
    if (path_.empty() || name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    fs::path file = path_ / name;
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.fd < 0) return std::nullopt;
    while (!data.empty()) {
        const ssize_t wrote = ::write(fd.fd, data.data(), data.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return std::nullopt;
        data.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return file;
}

void RunFolder::remove() {
    if (path_.empty()) return;
    // Removed before the lock goes, so that no sweep races the removal.
    FileIO::removeItem(path_);
    path_.clear();
    lock_ = UniqueFd();
}
