#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/UniqueFd.h"

// An exclusive lock on a file, held for as long as the value lives, between
// processes and between threads of one process alike (each lock opens the
// file anew). The system lets it go when the process ends, however it ends.
// The lock is the file its path names once it is held: one set aside or
// replaced before it was locked is let go, and the path's file taken.
class FileLock {
public:
    enum class Wait { no, yes };

    // Takes the lock on `file`, made (with its folder) when missing; with
    // Wait::no, nothing when another holds it. Nothing, and `error` set,
    // when the file cannot be made or opened, or what stands there is no
    // plain file (ELOOP for a link, EISDIR for a folder, ENXIO for any
    // other), which is never opened. A plain file its user may not open
    // counts as held (EWOULDBLOCK) while another process holds a lock on it.
    static std::optional<FileLock> take(const std::filesystem::path& file, Wait wait, int* error = nullptr);
    // The same, waiting at most `patience` for another to let it go; then
    // nothing, with `error` EWOULDBLOCK.
    static std::optional<FileLock> take(const std::filesystem::path& file, std::chrono::milliseconds patience,
                                        int* error = nullptr);

    // Takes the lock on a file of a folder that is its user's own, as take()
    // does; what stands there and can never serve as a lock (no plain file,
    // or one its user may not open that no process holds a lock on, as a run
    // of another user may leave) is first renamed aside (FileIO::keepAside),
    // its new path put in `keptAside`. Left in place, it would refuse every
    // later try. However many processes meet it at once, it is set aside
    // once, and only one of them holds the lock at a time; each waits its
    // turn within `patience`.
    static std::optional<FileLock> claim(const std::filesystem::path& file, std::chrono::milliseconds patience,
                                         int* error, std::optional<std::filesystem::path>& keptAside);

    // The processes that hold a lock on the file at `file`, as the system's
    // table of locks names them; none when it cannot be told.
    static std::vector<pid_t> holders(const std::filesystem::path& file);

private:
    // Without `patience`, waits for as long as another holds the lock.
    static std::optional<FileLock> takeWithin(const std::filesystem::path& file,
                                              std::optional<std::chrono::milliseconds> patience, int* error);
    // Under the lock of the file's folder, exchanges what stands at `file`,
    // a misfit, for a new lock it holds: that lock, with `keptAside` set;
    // nothing, with `error` EWOULDBLOCK where another holds the misfit or
    // the place changed meanwhile (to be tried again), else the reason.
    static std::optional<FileLock> setAside(const std::filesystem::path& file,
                                            std::chrono::steady_clock::time_point deadline, int* error,
                                            std::optional<std::filesystem::path>& keptAside);
    // Whether any process holds a lock on the file at `file`, told from the
    // system's table of locks without opening it; true when that cannot be
    // told, so that no lock is ever taken from a holder.
    static bool lockedByAny(const std::filesystem::path& file);

    explicit FileLock(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;
};
