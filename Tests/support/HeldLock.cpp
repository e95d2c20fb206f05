#include "support/HeldLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

HeldLock::HeldLock(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::string path = file.string();
    int ready[2], letGo[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    if (::pipe2(letGo, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // Only system calls from here: the test's other threads may have
        // held any lock of the C library when it forked.
        ::close(ready[0]);
        ::close(letGo[1]);
        // A lock the test process held as it forked would be held here too,
        // and this child would wait for itself: only its pipes stay open.
        const unsigned low = static_cast<unsigned>(std::min(ready[1], letGo[0]));
        const unsigned high = static_cast<unsigned>(std::max(ready[1], letGo[0]));
        ::close_range(3, low - 1, 0);
        ::close_range(low + 1, high - 1, 0);
        ::close_range(high + 1, ~0U, 0);
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EISDIR) fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(1);
        const char held = 'h';
        if (::write(ready[1], &held, 1) != 1) _exit(1);
        // Until the test closes its end, or ends.
        char byte;
        while (::read(letGo[0], &byte, 1) > 0) {
        }
        _exit(0);
    }
    ::close(ready[1]);
    ::close(letGo[0]);
    release_ = letGo[1];
    char held = 0;
    ssize_t got;
    do {
        got = ::read(ready[0], &held, 1);
    } while (got < 0 && errno == EINTR);
    ::close(ready[0]);
    if (child < 0) return;
    child_ = child;
    if (got != 1) release();
}

void HeldLock::release() {
    if (release_ >= 0) ::close(release_);
    release_ = -1;
    if (child_ > 0) ::waitpid(child_, nullptr, 0);
    child_ = -1;
}

HeldLock::~HeldLock() { release(); }
