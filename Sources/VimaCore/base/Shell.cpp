#include "base/Shell.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/StopFlag.h"
#include "base/ProcessLaunch.h"
#include "base/Text.h"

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
// Large reads into the kept text itself: a program writing megabytes costs a
// few dozen system calls and no copy per read.
constexpr std::size_t readBlock = 256 * 1024;
constexpr std::size_t firstReserve = 16 * 1024;
// A wider pipe lets a busy writer run longer before it waits for us.
constexpr int pipeBytes = 1024 * 1024;

// The part of one run that a stop flag's terminator reaches, possibly from
// another thread and even after exec has returned. The program leads a
// process group of its own, and signals go to that whole group, so that what
// a shell line started ends with it. The leader is left unreaped (a zombie)
// until the run is over: while it exists neither its id nor its group's can
// be handed to anyone else, so a signal never reaches a stranger.
struct Child {
    std::mutex lock;
    pid_t pid = -1;
    bool exited = false;
    bool reaped = false;
    bool killed = false;
    std::int32_t endStatus = ShellResult::couldNotStart;
    std::optional<Clock::time_point> terminatedAt;

    // True when the request went to a group that still had its leader.
    bool terminate() {
        std::lock_guard guard(lock);
        if (reaped) return false;
        ::kill(-pid, SIGTERM);
        if (!terminatedAt) terminatedAt = Clock::now();
        return true;
    }

    void killIfStuck(Clock::time_point now) {
        std::lock_guard guard(lock);
        if (reaped || killed || !terminatedAt || now < *terminatedAt + killGrace) return;
        ::kill(-pid, SIGKILL);
        killed = true;
    }

    std::optional<Clock::time_point> killDue() {
        std::lock_guard guard(lock);
        if (reaped || killed || !terminatedAt) return std::nullopt;
        return *terminatedAt + killGrace;
    }

    // True once the leader has ended; it stays a zombie.
    bool hasExited() {
        std::lock_guard guard(lock);
        if (exited) return true;
        siginfo_t info{};
        int r;
        do {
            r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        } while (r < 0 && errno == EINTR);
        if (r == 0 && info.si_pid == pid) {
            exited = true;
            // The exit code, or the number of the signal that ended it.
            endStatus = info.si_status;
        } else if (r < 0) {
            // Someone else reaped it (SIGCHLD ignored, say): the id is no
            // longer ours to signal and its status is lost.
            exited = reaped = true;
        }
        return exited;
    }

    void killGroup() {
        std::lock_guard guard(lock);
        if (reaped) return;
        ::kill(-pid, SIGKILL);
        killed = true;
    }

    // Ends the run's hold on the leader; no signal goes out after this. A
    // group asked to end goes whole with its leader: what a tool started
    // and left behind, deaf to the request, must not outlive the run.
    void reap() {
        std::lock_guard guard(lock);
        if (reaped) return;
        if (terminatedAt) ::kill(-pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        reaped = true;
    }
};

// Every run under way, for a process that has to end them all at once. Never
// destroyed: a run on another thread may still end while the process exits.
struct LiveRuns {
    std::mutex lock;
    std::set<Child*> children;
};

LiveRuns& liveRuns() {
    static auto* runs = new LiveRuns;
    return *runs;
}

// One run's place among the live runs and with its stop flag, given up
// however the run ends: a run that fails half-way leaves no pointer behind
// for killAll and no terminator for the stop flag to call.
class LiveRun {
public:
    std::optional<std::uint64_t> registration;

    LiveRun(Child* child, StopFlag* stop) : child_(child), stop_(stop) {
        std::lock_guard guard(liveRuns().lock);
        liveRuns().children.insert(child_);
    }
    LiveRun(const LiveRun&) = delete;
    LiveRun& operator=(const LiveRun&) = delete;
    ~LiveRun() { end(); }

    void endStop() {
        if (registration) stop_->remove(*std::exchange(registration, std::nullopt));
    }

    void end() {
        endStop();
        if (!child_) return;
        std::lock_guard guard(liveRuns().lock);
        liveRuns().children.erase(std::exchange(child_, nullptr));
    }

private:
    Child* child_;
    StopFlag* stop_;
};

void closeIfOpen(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

ShellResult launchFailure(const std::string& path, int error) {
    ShellResult result;
    result.stderrText =
        "The program " + path + " could not be started: " + std::generic_category().message(error);
    result.status = ShellResult::couldNotStart;
    return result;
}

// One output stream: what is kept of it, and whether it went past the bound.
// Past it nothing is kept, but the pipe is still read to its end so that the
// program is never blocked on a full pipe.
struct Stream {
    int fd = -1;
    std::string kept;
    bool overflowed = false;

    // False once the stream has ended or failed.
    bool readSome(std::size_t limit, std::unique_ptr<char[]>& discard) {
        ssize_t n;
        if (!overflowed) {
            const std::size_t size = kept.size();
            if (kept.capacity() == size)
                kept.reserve(std::min(limit + 1, std::max(size + firstReserve, 2 * kept.capacity())));
            const std::size_t room = std::min({readBlock, kept.capacity() - size, limit + 1 - size});
            kept.resize(size + room);
            do {
                n = ::read(fd, kept.data() + size, room);
            } while (n < 0 && errno == EINTR);
            kept.resize(size + (n > 0 ? static_cast<std::size_t>(n) : 0));
            if (kept.size() > limit) {
                overflowed = true;
                std::string().swap(kept);
            }
        } else {
            if (!discard) discard = std::make_unique<char[]>(readBlock);
            do {
                n = ::read(fd, discard.get(), readBlock);
            } while (n < 0 && errno == EINTR);
        }
        return n > 0 || (n < 0 && errno == EAGAIN);
    }
};

int pollMilliseconds(Clock::time_point now, Clock::time_point until) {
    if (until <= now) return 0;
    const Clock::duration wait = std::min<Clock::duration>(until - now, std::chrono::minutes(1));
    return std::chrono::ceil<std::chrono::duration<int, std::milli>>(wait).count();
}

// The pipes of one run, closed when a launch goes wrong half-way.
struct LaunchSetup {
    std::array<int, 2> out{-1, -1};
    std::array<int, 2> err{-1, -1};

    ~LaunchSetup() {
        for (int* fd : {&out[0], &out[1], &err[0], &err[1]}) closeIfOpen(*fd);
    }

    // 0 or the error number.
    int prepare() {
        if (!ProcessLaunch::makePipe(out.data()) || !ProcessLaunch::makePipe(err.data())) return errno;
        ProcessLaunch::widenPipe(out[0], pipeBytes);
        return 0;
    }
};

std::string overflowReason(const std::string& path, const char* stream, std::size_t limit) {
    return "The program " + path + " wrote more than " + std::to_string(limit) + " bytes to its " + stream +
           "; its output was not kept";
}

}  // namespace

namespace Shell {

ShellResult exec(const std::string& path, const std::vector<std::string>& args, double timeout,
                 const std::shared_ptr<StopFlag>& stop) {
    return exec(path, args, timeout, stop, outputLimit);
}

ShellResult exec(const std::string& path, const std::vector<std::string>& args, double timeout,
                 const std::shared_ptr<StopFlag>& stop, std::size_t limit) {
    // A stream is read one byte past the bound to tell that it went past.
    limit = std::min(limit, std::string().max_size() - 1);
    if (stop && stop->stopped()) return ShellResult{"", "stopped", ShellResult::couldNotStart, false};

    // A program that is not there fails the same way without the cost of
    // pipes and a child: a probe for an optional tool is then almost free.
    if (::access(path.c_str(), F_OK) != 0 && errno == ENOENT) return launchFailure(path, ENOENT);

    LaunchSetup setup;
    if (int error = setup.prepare()) return launchFailure(path, error);

    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int spawnError =
        ProcessLaunch::start({path.c_str(), argv.data(), environ, setup.out[1], setup.err[1]}, pid);
    // Only the program may hold the write ends, or the reads never end.
    closeIfOpen(setup.out[1]);
    closeIfOpen(setup.err[1]);
    if (spawnError != 0) return launchFailure(path, spawnError);

    const auto started = Clock::now();
    auto child = std::make_shared<Child>();
    child->pid = pid;
    LiveRun live(child.get(), stop.get());

    // The registration lasts until the output is collected: a stop during
    // that wait ends whatever the program left running with the pipes.
    if (stop) {
        const auto r = stop->add([child] { child->terminate(); });
        live.registration = r.key;
        if (r.alreadyStopped) child->terminate();
    }

    int exitFd = ProcessLaunch::exitDescriptor(pid);
    const auto deadline =
        started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                      std::clamp(timeout > 0 ? timeout : 0.0, 0.0, longestTimeout)));

    std::array<Stream, 2> streams;
    streams[0].fd = std::exchange(setup.out[0], -1);
    streams[1].fd = std::exchange(setup.err[0], -1);
    std::unique_ptr<char[]> discard;
    bool timedOut = false;
    std::optional<Clock::time_point> endedAt;

    for (;;) {
        auto now = Clock::now();
        if (!endedAt && child->hasExited()) {
            endedAt = now;
            closeIfOpen(exitFd);
        }
        if (endedAt && streams[0].fd < 0 && streams[1].fd < 0) break;
        if (endedAt && now >= *endedAt + drainBound) break;

        Clock::time_point wake;
        if (!endedAt) {
            if (!timedOut && now >= deadline) timedOut = child->terminate();
            wake = now + (exitFd >= 0 ? std::chrono::duration_cast<Clock::duration>(idleWake)
                                      : std::chrono::duration_cast<Clock::duration>(reapInterval));
            if (!timedOut) wake = std::min(wake, deadline);
        } else {
            wake = *endedAt + drainBound;
        }
        child->killIfStuck(now);
        if (auto due = child->killDue()) wake = std::min(wake, *due);

        std::array<pollfd, 3> fds{};
        std::array<Stream*, 3> owners{};
        nfds_t count = 0;
        for (auto& stream : streams)
            if (stream.fd >= 0) {
                owners[count] = &stream;
                fds[count++] = pollfd{stream.fd, POLLIN, 0};
            }
        if (exitFd >= 0) fds[count++] = pollfd{exitFd, POLLIN, 0};
        if (::poll(fds.data(), count, pollMilliseconds(now, wake)) <= 0) continue;

        for (nfds_t i = 0; i < count; ++i) {
            Stream* stream = owners[i];
            if (!stream || fds[i].revents == 0) continue;
            if (!stream->readSome(limit, discard)) closeIfOpen(stream->fd);
        }
    }
    for (auto& stream : streams) closeIfOpen(stream.fd);
    closeIfOpen(exitFd);
    live.endStop();
    child->reap();
    live.end();

    ShellResult result;
    result.timedOut = timedOut;
    if (streams[0].overflowed || streams[1].overflowed) {
        // Cut output could pass for a whole answer; a run that said too much
        // fails like one that never ran.
        result.stderrText = overflowReason(path, streams[0].overflowed ? "standard output" : "error output", limit);
        result.status = ShellResult::couldNotStart;
        return result;
    }
    result.stdoutText = Text::repairedUtf8(std::move(streams[0].kept));
    result.stderrText = Text::repairedUtf8(std::move(streams[1].kept));
    result.status = child->endStatus;
    return result;
}

void killAll() {
    std::lock_guard guard(liveRuns().lock);
    for (Child* child : liveRuns().children) child->killGroup();
}

}  // namespace Shell

ShellResult ShellRunner::run(const std::string& path, const std::vector<std::string>& args) const {
    return Shell::exec(path, args, timeout, stop);
}

ShellResult runZshLine(const CommandRunner& runner, const std::string& commandLine) {
    return runner.run("/bin/zsh", {"-c", commandLine});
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
