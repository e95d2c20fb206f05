#include "base/ProcessLaunch.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ProcessLaunch {

bool makePipe(int fds[2]) { return ::pipe2(fds, O_CLOEXEC) == 0; }

bool inheritOnlyStandardDescriptors(posix_spawn_file_actions_t* actions, posix_spawnattr_t*) {
    const int error = ::posix_spawn_file_actions_addclosefrom_np(actions, 3);
    if (error != 0) errno = error;
    return error == 0;
}

void widenPipe(int fd, int bytes) {
    // An unprivileged process may not go past the system's pipe-max-size;
    // the pipe then keeps its size.
    (void)::fcntl(fd, F_SETPIPE_SZ, bytes);
}

int exitDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    // The kernel marks a pidfd close-on-exec itself.
    if (fd >= 0) return static_cast<int>(fd);
#else
    (void)pid;
#endif
    return -1;
}

}  // namespace ProcessLaunch
