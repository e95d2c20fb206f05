#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "base/UniqueFd.h"

// An exclusive lock on a file, held for as long as the value lives, between
// processes and between threads of one process alike (each lock opens the
// file anew). The system lets it go when the process ends, however it ends.
class FileLock {
public:
    enum class Wait { no, yes };

    // Takes the lock on `file`, made (with its folder) when missing; with
    // Wait::no, nothing when another holds it. Nothing, and `error` set,
    // when the file cannot be made or opened, or what stands there is no
    // plain file (ELOOP for a link, EISDIR for a folder, ENXIO for any
    // other), which is never opened.
    static std::optional<FileLock> take(const std::filesystem::path& file, Wait wait, int* error = nullptr);
    // The same, waiting at most `patience` for another to let it go; then
    // nothing, with `error` EWOULDBLOCK.
    static std::optional<FileLock> take(const std::filesystem::path& file, std::chrono::milliseconds patience,
                                        int* error = nullptr);

private:
    // Without `patience`, waits for as long as another holds the lock.
    static std::optional<FileLock> takeWithin(const std::filesystem::path& file,
                                              std::optional<std::chrono::milliseconds> patience, int* error);

    explicit FileLock(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;
};
