#include "base/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <system_error>

std::optional<FileLock> FileLock::take(const std::filesystem::path& file, Wait wait, int* error) {
    auto failed = [&](int value) -> std::optional<FileLock> {
        if (error) *error = value;
        return std::nullopt;
    };
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.fd < 0) return failed(errno);
    while (::flock(fd.fd, LOCK_EX | (wait == Wait::no ? LOCK_NB : 0)) != 0) {
        if (errno == EINTR) continue;
        return failed(errno);
    }
    if (error) *error = 0;
    return FileLock(std::move(fd));
}
