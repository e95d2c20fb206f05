#include "base/FileLock.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

#include "base/FileIO.h"

namespace {

// Why what stands at a lock's place is no lock file.
int notPlain(mode_t mode) {
    if (S_ISDIR(mode)) return EISDIR;
    if (S_ISLNK(mode)) return ELOOP;
    return ENXIO;
}

UniqueFd openLockFile(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // Looked at before it is opened: a pipe or a device standing there is
    // none of ours, and opening one may wait or act on it.
    struct stat there {};
    if (::lstat(file.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
        errno = notPlain(there.st_mode);
        return UniqueFd();
    }
    UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
    struct stat opened {};
    if (fd.fd >= 0 && ::fstat(fd.fd, &opened) == 0 && !S_ISREG(opened.st_mode)) {
        errno = notPlain(opened.st_mode);
        return UniqueFd();
    }
    return fd;
}

}  // namespace

std::optional<FileLock> FileLock::take(const std::filesystem::path& file, Wait wait, int* error) {
    return takeWithin(file, wait == Wait::no ? std::optional(std::chrono::milliseconds(0)) : std::nullopt, error);
}

std::optional<FileLock> FileLock::take(const std::filesystem::path& file, std::chrono::milliseconds patience,
                                       int* error) {
    return takeWithin(file, patience, error);
}

std::optional<FileLock> FileLock::takeWithin(const std::filesystem::path& file,
                                             std::optional<std::chrono::milliseconds> patience, int* error) {
    auto failed = [&](int value) -> std::optional<FileLock> {
        if (error) *error = value;
        return std::nullopt;
    };
    // The system's lock has no time limit of its own: a bounded wait asks
    // again, less often the longer it stays taken.
    const auto deadline = std::chrono::steady_clock::now() + patience.value_or(std::chrono::milliseconds(0));
    std::chrono::milliseconds pause{1};
    const auto waitMore = [&] {
        const auto now = std::chrono::steady_clock::now();
        if (patience && now >= deadline) return false;
        std::this_thread::sleep_for(
            patience ? std::min<std::chrono::steady_clock::duration>(pause, deadline - now) : pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
        return true;
    };
    UniqueFd fd = openLockFile(file);
    // A file its user may not open, left by another user's run, is still
    // another's lock while a process holds one on it.
    while (fd.fd < 0 && (errno == EACCES || errno == EPERM)) {
        const int refused = errno;
        if (!lockedByAny(file)) return failed(refused);
        if (!waitMore()) return failed(EWOULDBLOCK);
        fd = openLockFile(file);
    }
    if (fd.fd < 0) return failed(errno);
    while (::flock(fd.fd, LOCK_EX | (patience ? LOCK_NB : 0)) != 0) {
        if (errno == EINTR) continue;
        if (!patience || errno != EWOULDBLOCK) return failed(errno);
        if (!waitMore()) return failed(EWOULDBLOCK);
    }
    if (error) *error = 0;
    return FileLock(std::move(fd));
}

std::optional<FileLock> FileLock::claim(const std::filesystem::path& file, std::chrono::milliseconds patience,
                                        int* error, std::optional<std::filesystem::path>& keptAside) {
    int why = 0;
    std::optional<FileLock> taken = take(file, patience, &why);
    struct stat there {};
    const bool misfit = !taken && why != EWOULDBLOCK && ::lstat(file.c_str(), &there) == 0 &&
                        (!S_ISREG(there.st_mode) || why == EACCES || why == EPERM);
    if (misfit) {
        int asideError = 0;
        std::optional<std::filesystem::path> aside = FileIO::keepAside(file, asideError);
        // A holder that took it between the look and the rename keeps it,
        // under its own name.
        if (aside && S_ISREG(there.st_mode) && lockedByAny(*aside)) {
            ::renameat2(AT_FDCWD, aside->c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE);
            why = EWOULDBLOCK;
        } else if (aside || asideError == ENOENT) {
            // Gone already: another set it aside meanwhile.
            if (aside) keptAside = std::move(aside);
            taken = take(file, patience, &why);
        } else {
            why = asideError;
        }
    }
    if (error) *error = taken ? 0 : why;
    return taken;
}
