#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

// A copy of /bin/sleep written at `path` (its folders made) with `tail`
// after its last byte, which it still runs with, started and running from
// that path until the value goes: what the system lists as running is then a
// program of the test's own making.
class RunningCopy {
public:
    explicit RunningCopy(const std::filesystem::path& path, std::string_view tail = {});
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;
    ~RunningCopy();

    // False when it could not be written or started.
    explicit operator bool() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};
