#include "base/FileLock.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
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

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `file` still names the file open at `fd`: another may have set it
// aside, or put another in its place, since it was opened.
bool namesOpenFile(const std::filesystem::path& file, int fd) {
    struct stat opened {}, there {};
    return ::fstat(fd, &opened) == 0 && ::lstat(file.c_str(), &there) == 0 && sameFile(opened, there);
}

// Whether what stands at a lock's place, refused for `why`, can never serve
// as the lock: no plain file, or one its user may not open.
bool misfit(const struct stat& there, int why) { return !S_ISREG(there.st_mode) || why == EACCES || why == EPERM; }

// The pauses between tries of a lock, which has no time limit of its own:
// less often the longer it stays taken, and none past the deadline.
class Pauses {
public:
    explicit Pauses(std::optional<std::chrono::steady_clock::time_point> deadline) : deadline_(deadline) {}
    // False, at once, when the deadline has passed.
    bool wait() {
        const auto now = std::chrono::steady_clock::now();
        if (deadline_ && now >= *deadline_) return false;
        std::this_thread::sleep_for(
            deadline_ ? std::min<std::chrono::steady_clock::duration>(pause_, *deadline_ - now) : pause_);
        pause_ = std::min(pause_ * 2, std::chrono::milliseconds(50));
        return true;
    }

private:
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    std::chrono::milliseconds pause_{1};
};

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
    Pauses pauses(patience ? std::optional(std::chrono::steady_clock::now() + *patience) : std::nullopt);
    for (;;) {
        UniqueFd fd = openLockFile(file);
        if (fd.fd < 0) {
            const int refused = errno;
            // A file its user may not open, left by another user's run, is
            // still another's lock while a process holds one on it.
            if ((refused != EACCES && refused != EPERM) || !lockedByAny(file)) return failed(refused);
            if (!pauses.wait()) return failed(EWOULDBLOCK);
            continue;
        }
        int locked;
        while ((locked = ::flock(fd.fd, LOCK_EX | (patience ? LOCK_NB : 0))) != 0 && errno == EINTR) {
        }
        if (locked != 0) {
            if (!patience || errno != EWOULDBLOCK) return failed(errno);
            if (!pauses.wait()) return failed(EWOULDBLOCK);
            continue;
        }
        // Only the file its place names is the lock: one set aside (or
        // replaced) since it was opened is no longer anyone's lock, and
        // holding it would let another hold the lock at once.
        if (namesOpenFile(file, fd.fd)) {
            if (error) *error = 0;
            return FileLock(std::move(fd));
        }
    }
}

std::optional<FileLock> FileLock::claim(const std::filesystem::path& file, std::chrono::milliseconds patience,
                                        int* error, std::optional<std::filesystem::path>& keptAside) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    const auto left = [&] {
        return std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                          deadline - std::chrono::steady_clock::now()));
    };
    int why = 0;
    std::optional<FileLock> taken;
    for (;;) {
        taken = take(file, left(), &why);
        if (taken || why == EWOULDBLOCK) break;
        struct stat there {};
        if (::lstat(file.c_str(), &there) != 0) {
            // Gone since: another set it aside meanwhile.
            if (errno == ENOENT) continue;
            break;
        }
        if (!misfit(there, why)) break;
        taken = setAside(file, deadline, &why, keptAside);
        // Held by another, or changed meanwhile: waited for, or taken, as any.
        if (taken || why != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) break;
    }
    if (error) *error = taken ? 0 : why;
    return taken;
}

std::optional<FileLock> FileLock::setAside(const std::filesystem::path& file,
                                           std::chrono::steady_clock::time_point deadline, int* error,
                                           std::optional<std::filesystem::path>& keptAside) {
    // One set-aside at a time, among all processes, under the lock of the
    // folder itself: several that meet the same misfit set it aside once,
    // and none sets aside the good lock another has just put there.
    UniqueFd folder(::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0) {
        *error = errno;
        return std::nullopt;
    }
    Pauses pauses(deadline);
    while (::flock(folder.fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        *error = errno;
        if (errno != EWOULDBLOCK || !pauses.wait()) return std::nullopt;
    }
    // Judged again: another set-aside may have ended just now.
    std::optional<FileLock> taken = take(file, Wait::no, error);
    struct stat there {};
    if (taken || *error == EWOULDBLOCK) return taken;
    if (::lstat(file.c_str(), &there) != 0) {
        // Gone since: taken anew as any.
        *error = errno == ENOENT ? EWOULDBLOCK : errno;
        return std::nullopt;
    }
    if (!misfit(there, *error)) return std::nullopt;
    // A new lock, already held, is exchanged with the misfit in one step:
    // the place is never empty, and no other takes the new lock first.
    UniqueFd fresh;
    int asideError = 0;
    std::optional<std::filesystem::path> aside =
        FileIO::keepAside(file, asideError, [&](const std::filesystem::path& name) {
            UniqueFd made(::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (made.fd < 0) return errno;
            if (::flock(made.fd, LOCK_EX | LOCK_NB) == 0 &&
                ::renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE) == 0) {
                fresh = std::move(made);
                return 0;
            }
            const int failed = errno;
            ::unlink(name.c_str());
            // A file system without the exchange: renamed aside alone.
            if (failed == EINVAL || failed == ENOSYS) return FileIO::renameNoReplace(file, name);
            return failed == EEXIST ? EIO : failed;
        });
    if (!aside) {
        *error = asideError == ENOENT ? EWOULDBLOCK : asideError;
        return std::nullopt;
    }
    struct stat kept {};
    // A holder that took it before the exchange holds it still: it goes
    // back, untouched, and is waited for.
    if (::lstat(aside->c_str(), &kept) != 0 || !sameFile(kept, there) ||
        (S_ISREG(there.st_mode) && lockedByAny(*aside))) {
        if (fresh.fd >= 0) {
            if (::renameat2(AT_FDCWD, aside->c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE) == 0 &&
                namesOpenFile(*aside, fresh.fd))
                ::unlink(aside->c_str());
        } else {
            FileIO::renameNoReplace(*aside, file);
        }
        *error = EWOULDBLOCK;
        return std::nullopt;
    }
    keptAside = std::move(aside);
    if (fresh.fd >= 0 && namesOpenFile(file, fresh.fd)) {
        *error = 0;
        return FileLock(std::move(fresh));
    }
    return take(file, Wait::no, error);
}
