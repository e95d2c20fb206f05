#include "base/ProcessLaunch.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <linux/close_range.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ProcessLaunch {

namespace {

// The child's side, between vfork and exec: it runs on the parent's memory
// while the parent waits, so system calls only, nothing taken or freed and no
// return to the caller. The errno value of the failing step, or nothing when
// the program took its place.
[[noreturn]] void failTo(int report) {
    const int error = errno;
    ssize_t wrote;
    do {
        wrote = ::write(report, &error, sizeof error);
    } while (wrote < 0 && errno == EINTR);
    ::_exit(127);
}

// The system's own form of a signal's handling, which the C library's
// sigaction takes apart: the default handling, no flags, nothing blocked.
struct SystemSignalAction {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    unsigned long mask;
};

void resetReserved(int signal) {
    const SystemSignalAction plain{SIG_DFL, 0, nullptr, 0};
    ::syscall(SYS_rt_sigaction, signal, &plain, nullptr, sizeof plain.mask);
}

[[noreturn]] void becomeProgram(const Start& program, pid_t parent, int report) {
    const auto fail = [report] { failTo(report); };
    // The parent death signal is tied to the thread that started it, which waits
    // in Shell::exec until this program has ended; once set, a parent that
    // has gone already is noticed by the changed parent id.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail();
    if (::getppid() != parent) ::_exit(127);
    if (::setpgid(0, 0) != 0) fail();
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal == SIGKILL || signal == SIGSTOP) continue;
        // The C library keeps a few signals for itself and refuses to set
        // them; one that this process was started with ignored would stay
        // ignored in every program it starts, so the system sets them.
        if (::sigaction(signal, &plain, nullptr) != 0) resetReserved(signal);
    }
    // Descriptors the standard ones are to become must not be overwritten on
    // the way; moved above them first where they lie among them.
    int out = program.out, err = program.err;
    if (out <= STDERR_FILENO && (out = ::fcntl(out, F_DUPFD_CLOEXEC, STDERR_FILENO + 1)) < 0) fail();
    if (err <= STDERR_FILENO && (err = ::fcntl(err, F_DUPFD_CLOEXEC, STDERR_FILENO + 1)) < 0) fail();
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0) fail();
    if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0) fail();
    // Every other descriptor closes as the program starts; the report pipe
    // with them, which is how the parent learns that it did.
    if (::syscall(SYS_close_range, STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = STDERR_FILENO + 1; fd < report; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        if (::syscall(SYS_close_range, report + 1, ~0U, 0) != 0) fail();
    }
    sigset_t none;
    sigemptyset(&none);
    if (::sigprocmask(SIG_SETMASK, &none, nullptr) != 0) fail();
    ::execve(program.path, program.argv, program.envp);
    failTo(report);
}

// Shares the parent's memory rather than copying its page tables, which
// made starting a program from a large process several times slower; the
// parent goes on once the program has taken the child's place or failed to.
pid_t startChild(const Start& program, pid_t parent, int report) {
    const pid_t child = ::vfork();
    if (child == 0) becomeProgram(program, parent, report);
    return child;
}

}  // namespace

bool makePipe(int fds[2]) { return ::pipe2(fds, O_CLOEXEC) == 0; }

int start(const Start& program, pid_t& pid) {
    int report[2];
    if (!makePipe(report)) return errno;
    const pid_t parent = ::getpid();
    // No handler of this process may run in the child before it has reset
    // them all.
    sigset_t all, old;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
    const pid_t child = startChild(program, parent, report[1]);
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::close(report[1]);
    if (child < 0) {
        ::close(report[0]);
        return forkError;
    }
    int error = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    // End of file: the program took the child's place.
    if (got == 0) {
        pid = child;
        return 0;
    }
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return got == static_cast<ssize_t>(sizeof error) ? error : EIO;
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

std::optional<std::uint64_t> processorTime(pid_t pid) {
    std::string line;
    if (!std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), line)) return std::nullopt;
    // After the name, which may hold spaces and parentheses: the state, then
    // ten fields, then the user and system times.
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    std::string skipped;
    for (int i = 0; i < 11; ++i) fields >> skipped;
    std::uint64_t user = 0, system = 0;
    if (!(fields >> user >> system)) return std::nullopt;
    return user + system;
}

}  // namespace ProcessLaunch
