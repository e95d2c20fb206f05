/*
 * Forks a child that enters a mount namespace of its own, makes every mount below / private, and
 * runs the test's body there. inPrivateMounts carries the body's string back through a pipe;
 * privateMountsStatus reports only the child's exit status. bindMount, mirrorMount and mountMemory
 * are thin calls to mount, meant for inside such a body. separateShm needs no namespace: it
 * compares device numbers.
 */
#include "support/PrivateMounts.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child's exit status when unshare or the private remount fails; like any other nonzero
// status, it makes inPrivateMounts return nothing.
constexpr int noNamespace = 3;

// Goes on after partial writes; stops at the first write that fails or writes nothing, so the
// parent gets only what got through.
void writeAll(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::optional<std::string> inPrivateMounts(const std::function<std::string()>& body) {
    int pipe[2];
    if (::pipe(pipe) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(pipe[0]);
        // Private all the way down, so nothing mounted here reaches the host.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(noNamespace);
        writeAll(pipe[1], body());
        ::_exit(0);
    }
    ::close(pipe[1]);
    // The parent drains the pipe before it waits, so a child with more output than the pipe holds
    // is not left blocked on its write.
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal or exiting nonzero, noNamespace included, loses whatever output
    // arrived.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return output;
}

bool bindMount(const std::filesystem::path& from, const std::filesystem::path& at) {
    return ::mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

bool mirrorMount(const std::filesystem::path& from, const std::filesystem::path& at,
                 const std::filesystem::path& empty) {
    // The leftmost lower layer lies on top, so `from` shows through; with lower layers only and no
    // upper one, overlayfs mounts read-only.
    const std::string layers = "lowerdir=" + from.string() + ":" + empty.string();
    return ::mount("overlay", at.c_str(), "overlay", MS_RDONLY, layers.c_str()) == 0;
}

int privateMountsStatus(const std::function<bool()>& body) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        // As root a mount namespace is enough; otherwise a user namespace
        // brings the right to mount inside it.
        if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(cannotMount);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(cannotMount);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The exit status as is, or 128 plus the signal when the child was killed: SIGKILL gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool mountMemory(const std::filesystem::path& at, const std::string& size, std::optional<unsigned> inodes) {
    std::string options = "size=" + size;
    if (inodes) options += ",nr_inodes=" + std::to_string(*inodes);
    return ::mount("none", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

bool separateShm() {
    struct stat tmp {}, shm {};
    return stat(std::filesystem::temp_directory_path().c_str(), &tmp) == 0 && stat("/dev/shm", &shm) == 0 &&
           tmp.st_dev != shm.st_dev;
}
