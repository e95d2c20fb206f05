#pragma once

#include <unistd.h>

// A file descriptor closed when it goes out of scope.
struct UniqueFd {
    int fd = -1;
    explicit UniqueFd(int fd) : fd(fd) {}
    ~UniqueFd() {
        if (fd >= 0) ::close(fd);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
};
