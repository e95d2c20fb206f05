#pragma once

#include <sys/types.h>

#include <filesystem>

// The exclusive lock on a file, or on a folder that is there, held by a
// child process of the test's own, as another copy of the program would
// hold it, until release() or the end of the value. Made only once the
// child holds it.
class HeldLock {
public:
    explicit HeldLock(const std::filesystem::path& file);
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    ~HeldLock();

    // False when the child could not be started or could not take the lock.
    explicit operator bool() const { return child_ > 0; }
    // Lets the lock go and waits for the child to end.
    void release();

private:
    pid_t child_ = -1;
    int release_ = -1;
};
