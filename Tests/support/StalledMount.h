#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

// A FUSE file system mounted over an existing folder and served by a child
// process: it holds one file, `name`, whose contents are never given. A read
// of it waits as a read of a network volume that went away does, answered by
// nothing, not even by an interruption. Needs /dev/fuse and the right to
// mount: make it inside inPrivateMounts, so that nobody else sees it.
class StalledMount {
public:
    StalledMount(const std::filesystem::path& at, const std::string& name);
    StalledMount(const StalledMount&) = delete;
    StalledMount& operator=(const StalledMount&) = delete;
    // Ends the server and unmounts.
    ~StalledMount();

    // Empty once mounted; else why it could not be.
    const std::string& failure() const { return failure_; }

    // Waits up to `bound` for the next read of the file to reach the server;
    // the id of the thread that asked for it, or 0 when none came.
    pid_t awaitRead(std::chrono::milliseconds bound);

    // Ends the server: every read still waiting fails, and so does every
    // later use of the file system.
    void end();

private:
    std::filesystem::path at_;
    std::string failure_;
    pid_t server_ = -1;
    int reads_ = -1;
    bool mounted_ = false;
};
