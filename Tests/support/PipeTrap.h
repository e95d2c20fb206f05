#pragma once

#include <filesystem>
#include <functional>

// A named pipe that no one writes into, put where a reader expects a file: a
// reader that opens it for reading would wait there for ever. The trap tells
// whether a reading did, and lets it go when it did, so that the test ends
// either way.
class PipeTrap {
public:
    explicit PipeTrap(std::filesystem::path path) : path_(std::move(path)) {}

    // Puts the pipe at the path in place of what stands there; false when it
    // cannot be made.
    bool set() const;

    // Runs `reading` on a thread of its own until it ends or opens the pipe;
    // true when it opened it (or was still going long after any reading
    // would have ended).
    bool catches(const std::function<void()>& reading) const;

private:
    std::filesystem::path path_;
};
