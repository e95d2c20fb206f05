#include "base/Shell.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <mutex>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <unicode/unistr.h>

#include "base/StopFlag.h"
#include "base/ProcessLaunch.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// How long the output may still be collected once the program has ended: a
// program left running in the background may hold the pipes open for ever.
constexpr auto drainBound = std::chrono::seconds(5);
// A program that ignores the termination request is killed after this long,
// so that a stuck tool cannot hold a scan for ever.
constexpr auto killGrace = std::chrono::seconds(2);
// Without an exit descriptor the loop has to look for the exit itself.
constexpr auto reapInterval = std::chrono::milliseconds(10);
// With one it still wakes now and then, to notice a stop's grace period.
constexpr auto idleWake = std::chrono::milliseconds(250);
// Keeps the deadline arithmetic finite for absurd time-outs.
constexpr double longestTimeout = 1e9;
constexpr std::size_t readChunk = 64 * 1024;

// The part of one run that a stop flag's terminator reaches, possibly from
// another thread and even after exec has returned. Signals are sent only
// under the lock and only while the child is known not to be reaped, so a
// process id the system has already handed to someone else is never hit.
struct Child {
    std::mutex lock;
    pid_t pid = -1;
    bool reaped = false;
    bool killed = false;
    int waitStatus = 0;
    bool statusKnown = false;
    std::optional<Clock::time_point> terminatedAt;

    // True when the signal went to a live child.
    bool terminate() {
        std::lock_guard guard(lock);
        if (reaped) return false;
        ::kill(pid, SIGTERM);
        if (!terminatedAt) terminatedAt = Clock::now();
        return true;
    }

    void killIfStuck(Clock::time_point now) {
        std::lock_guard guard(lock);
        if (reaped || killed || !terminatedAt || now < *terminatedAt + killGrace) return;
        ::kill(pid, SIGKILL);
        killed = true;
    }

    std::optional<Clock::time_point> killDue() {
        std::lock_guard guard(lock);
        if (reaped || killed || !terminatedAt) return std::nullopt;
        return *terminatedAt + killGrace;
    }

    bool tryReap() {
        std::lock_guard guard(lock);
        if (reaped) return true;
        int status = 0;
        pid_t r;
        do {
            r = ::waitpid(pid, &status, WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r == pid) {
            reaped = true;
            waitStatus = status;
            statusKnown = true;
        } else if (r < 0) {
            // Someone else reaped it (SIGCHLD ignored, say): the id is no
            // longer ours to signal and its status is lost.
            reaped = true;
        }
        return reaped;
    }

    std::int32_t status() {
        std::lock_guard guard(lock);
        if (!statusKnown) return ShellResult::couldNotStart;
        if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
        if (WIFSIGNALED(waitStatus)) return WTERMSIG(waitStatus);
        return ShellResult::couldNotStart;
    }
};

void closeIfOpen(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

ShellResult launchFailure(const std::string& path, int error) {
    ShellResult result;
    result.stdoutText = "";
    result.stderrText =
        "The program " + path + " could not be started: " + std::generic_category().message(error);
    result.status = ShellResult::couldNotStart;
    return result;
}

std::string repairedUtf8(const std::string& bytes) {
    std::string text;
    icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())))
        .toUTF8String(text);
    return text;
}

int pollMilliseconds(Clock::time_point now, Clock::time_point until) {
    if (until <= now) return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    return static_cast<int>(std::min<long long>(ms, 60'000));
}

// Everything that has to be undone when a launch goes wrong half-way.
struct LaunchSetup {
    std::array<int, 2> out{-1, -1};
    std::array<int, 2> err{-1, -1};
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    bool haveActions = false;
    bool haveAttributes = false;

    ~LaunchSetup() {
        for (int* fd : {&out[0], &out[1], &err[0], &err[1]}) closeIfOpen(*fd);
        if (haveActions) ::posix_spawn_file_actions_destroy(&actions);
        if (haveAttributes) ::posix_spawnattr_destroy(&attributes);
    }

    // 0 or the error number.
    int prepare() {
        if (!ProcessLaunch::makePipe(out.data()) || !ProcessLaunch::makePipe(err.data())) return errno;
        if (int e = ::posix_spawn_file_actions_init(&actions)) return e;
        haveActions = true;
        if (int e = ::posix_spawnattr_init(&attributes)) return e;
        haveAttributes = true;
        if (int e = ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0))
            return e;
        if (int e = ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO)) return e;
        if (int e = ::posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO)) return e;
        // The program starts with default signal handling and nothing blocked,
        // whatever this process has set up for itself.
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        if (int e = ::posix_spawnattr_setsigmask(&attributes, &none)) return e;
        if (int e = ::posix_spawnattr_setsigdefault(&attributes, &all)) return e;
        if (int e = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF))
            return e;
        if (!ProcessLaunch::inheritOnlyStandardDescriptors(&actions, &attributes)) return errno;
        return 0;
    }
};

}  // namespace

namespace Shell {

ShellResult exec(const std::string& path, const std::vector<std::string>& args, double timeout,
                 StopFlag* stop) {
    if (stop && stop->stopped()) return ShellResult{"", "stopped", ShellResult::couldNotStart, false};

    LaunchSetup setup;
    if (int error = setup.prepare()) return launchFailure(path, error);

    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int spawnError = ::posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    // Only the program may hold the write ends, or the reads never end.
    closeIfOpen(setup.out[1]);
    closeIfOpen(setup.err[1]);
    if (spawnError != 0) return launchFailure(path, spawnError);

    const auto started = Clock::now();
    auto child = std::make_shared<Child>();
    child->pid = pid;

    std::optional<std::uint64_t> registration;
    if (stop) {
        const auto r = stop->add([child] { child->terminate(); });
        registration = r.key;
        if (r.alreadyStopped) child->terminate();
    }

    int exitFd = ProcessLaunch::exitDescriptor(pid);
    const auto deadline =
        started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                      std::clamp(timeout > 0 ? timeout : 0.0, 0.0, longestTimeout)));

    std::array<int, 2> pipes{setup.out[0], setup.err[0]};
    setup.out[0] = setup.err[0] = -1;
    std::array<std::string, 2> collected;
    std::array<char, readChunk> buffer;
    bool timedOut = false;
    std::optional<Clock::time_point> endedAt;

    for (;;) {
        auto now = Clock::now();
        if (!endedAt && child->tryReap()) {
            endedAt = now;
            if (registration) stop->remove(*registration);
            closeIfOpen(exitFd);
        }
        if (endedAt && pipes[0] < 0 && pipes[1] < 0) break;
        if (endedAt && now >= *endedAt + drainBound) break;

        Clock::time_point wake;
        if (!endedAt) {
            if (!timedOut && now >= deadline) timedOut = child->terminate();
            child->killIfStuck(now);
            wake = now + (exitFd >= 0 ? std::chrono::duration_cast<Clock::duration>(idleWake)
                                      : std::chrono::duration_cast<Clock::duration>(reapInterval));
            if (!timedOut) wake = std::min(wake, deadline);
            if (auto due = child->killDue()) wake = std::min(wake, *due);
        } else {
            wake = *endedAt + drainBound;
        }

        std::array<pollfd, 3> fds{};
        nfds_t count = 0;
        for (int fd : pipes)
            if (fd >= 0) fds[count++] = pollfd{fd, POLLIN, 0};
        if (exitFd >= 0) fds[count++] = pollfd{exitFd, POLLIN, 0};
        const int ready = ::poll(fds.data(), count, pollMilliseconds(now, wake));
        if (ready <= 0) continue;

        for (std::size_t i = 0; i < pipes.size(); ++i) {
            int& fd = pipes[i];
            if (fd < 0) continue;
            const auto it = std::find_if(fds.begin(), fds.begin() + count,
                                         [fd](const pollfd& p) { return p.fd == fd; });
            if (it == fds.begin() + count || it->revents == 0) continue;
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n > 0)
                collected[i].append(buffer.data(), static_cast<std::size_t>(n));
            else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                closeIfOpen(fd);
        }
    }
    for (int& fd : pipes) closeIfOpen(fd);
    closeIfOpen(exitFd);

    ShellResult result;
    result.stdoutText = repairedUtf8(collected[0]);
    result.stderrText = repairedUtf8(collected[1]);
    result.status = child->status();
    result.timedOut = timedOut;
    return result;
}

}  // namespace Shell

ShellResult ZshRunner::run(const std::string& commandLine) const {
    return Shell::exec("/bin/zsh", {"-c", commandLine}, timeout, stop.get());
}

std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += "'";
    return quoted;
}
