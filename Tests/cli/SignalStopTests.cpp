#include "cli/SignalStop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/ProcessLaunch.h"
#include "base/Shell.h"
#include "fixtures/FakeHome.h"
#include "support/KillableWait.h"
#include "support/PrivateMounts.h"
#include "support/StalledMount.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Far beyond the grace and whatever a loaded machine adds to it: a wait
// that reaches it has failed, rather than hanging the suite.
constexpr int kEventBoundMs = 120'000;

// A descriptor that polls readable once `pid` has ended; -1 when it has
// gone already or the system offers none.
int exitOf(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

bool endsWithin(int exit, std::chrono::milliseconds bound) {
    pollfd ended{exit, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&ended, 1, static_cast<int>(std::max<std::int64_t>(bound.count(), 0)));
    } while (ready < 0 && errno == EINTR);
    return ready == 1;
}

bool endsInTime(int exit) { return endsWithin(exit, std::chrono::milliseconds(kEventBoundMs)); }

// How long a run may take to end after a signal: the grace, and beyond it a
// margin that only a loaded machine uses; a run that ends never waits it out.
constexpr std::chrono::milliseconds kEndBound = SignalStop::kGrace + std::chrono::seconds(30);

// Reads one byte from `fd` within the event bound.
bool heard(int fd) {
    pollfd said{fd, POLLIN, 0};
    char byte;
    return ::poll(&said, 1, kEventBoundMs) == 1 && ::read(fd, &byte, 1) == 1;
}

std::string endedBy(int status) {
    if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(WEXITSTATUS(status));
}

// A run whose main thread waits where no stop flag reaches it (opening a
// pipe no one writes into) while another thread runs a tool that deaf to
// SIGTERM, has started a program of its own: each signal that ends a
// headless run still ends it within the grace, by that signal, and takes
// the tool and its program with it.
TEST(SignalStop, ARunBlockedWhereNoFlagReachesStillEndsByTheSignalWithItsPrograms) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        FakeHome home;
        const fs::path started = home / "started", blocked = home / "blocked";
        ASSERT_EQ(::mkfifo(started.c_str(), 0600), 0);
        ASSERT_EQ(::mkfifo(blocked.c_str(), 0600), 0);
        // Opened before the run starts, so that it waits for the tool's line.
        const int said = ::open(started.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(said, 0);

        const pid_t run = ::fork();
        ASSERT_GE(run, 0);
        if (run == 0) {
            SignalStop signals;
            std::thread([&] {
                Shell::exec("/bin/sh",
                            {"-c", "trap '' TERM INT HUP; sleep 600 & echo $$ $! > \"$0\"; wait", started.string()},
                            600, signals.stop());
            }).detach();
            ::open(blocked.c_str(), O_RDONLY);
            ::_exit(0);
        }
        const int runExit = exitOf(run);
        ASSERT_GE(runExit, 0);

        pollfd line{said, POLLIN, 0};
        ASSERT_EQ(::poll(&line, 1, kEventBoundMs), 1);
        char text[64] = {};
        ASSERT_GT(::read(said, text, sizeof text - 1), 0);
        ::close(said);
        pid_t tool = 0, program = 0;
        std::istringstream(text) >> tool >> program;
        ASSERT_GT(tool, 0);
        ASSERT_GT(program, 0);
        const int toolExit = exitOf(tool), programExit = exitOf(program);
        ASSERT_GE(toolExit, 0);
        ASSERT_GE(programExit, 0);

        ::kill(run, signal);
        const bool ended = endsInTime(runExit);
        if (!ended) ::kill(run, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(run, &status, 0), run);
        EXPECT_TRUE(ended);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        for (int exit : {toolExit, programExit}) {
            EXPECT_TRUE(endsInTime(exit));
            // Through the descriptor, which never reaches another process.
            ::syscall(SYS_pidfd_send_signal, exit, SIGKILL, nullptr, 0);
        }
        for (int fd : {runExit, toolExit, programExit}) ::close(fd);
    }
}

// A signal that comes while the thread the system would hand it to waits
// where only a fatal signal reaches (as a read of a network volume that went
// away does) is still heard: the run ends within the grace, by that signal.
// The thread is the one that made the SignalStop, or one started before it,
// which keeps the signals it took then.
TEST(SignalStop, ARunWhoseThreadWaitsWhereNoHandledSignalReachesStillEndsByTheSignal) {
    struct Case {
        const char* waiter;
        bool startedBefore;
        int signal;
    };
    const Case cases[] = {
        {"the thread that made it", false, SIGTERM}, {"the thread that made it", false, SIGHUP},
        {"the thread that made it", false, SIGINT},  {"a thread started before it", true, SIGTERM},
        {"a thread started before it", true, SIGHUP},
    };
    struct Run {
        pid_t pid;
        int exit;
        int waits;
        std::chrono::steady_clock::time_point signalled;
    };
    std::vector<Run> runs;
    // All at once: each waits out the grace.
    for (const Case& c : cases) {
        int waits[2];
        ASSERT_EQ(::pipe2(waits, O_CLOEXEC), 0);
        const pid_t run = ::fork();
        ASSERT_GE(run, 0);
        if (run == 0) {
            std::thread earlier;
            if (c.startedBefore) earlier = std::thread(waitKillably, waits[1]);
            SignalStop signals;
            if (c.startedBefore)
                earlier.join();
            else
                waitKillably(waits[1]);
            signals.endByIt();
            ::_exit(0);
        }
        ::close(waits[1]);
        runs.push_back({run, exitOf(run), waits[0], {}});
        ASSERT_GE(runs.back().exit, 0);
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].waiter);
        EXPECT_TRUE(heard(runs[i].waits));
        ::kill(runs[i].pid, cases[i].signal);
        runs[i].signalled = std::chrono::steady_clock::now();
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].waiter) + ", " + strsignal(cases[i].signal));
        const auto left = runs[i].signalled + kEndBound - std::chrono::steady_clock::now();
        const bool ended = endsWithin(runs[i].exit, std::chrono::duration_cast<std::chrono::milliseconds>(left));
        if (!ended) ::kill(runs[i].pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(runs[i].pid, &status, 0), runs[i].pid);
        EXPECT_TRUE(ended);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == cases[i].signal) << endedBy(status);
        ::close(runs[i].exit);
        ::close(runs[i].waits);
    }
}

void earlierHandler(int) {}

// The signal lines of a program the run starts, from the thread that made
// the SignalStop or from one it started, which took the block from it.
std::string programSignals(bool fromAnotherThread) {
    const auto run = [] {
        return Shell::exec("/bin/grep", {"-E", "^Sig(Blk|Ign):", "/proc/self/status"}, 30, nullptr).stdoutText;
    };
    if (!fromAnotherThread) return run();
    std::string said;
    std::thread([&] { said = run(); }).join();
    return said;
}

// The first of the signals the C library keeps for itself, set as the
// system takes it (the library refuses): a process may be started with it
// ignored by whatever started it.
void setKeptSignal(void (*handler)(int)) {
    struct {
        void (*handler)(int);
        unsigned long flags;
        void (*restorer)();
        unsigned long mask;
    } action{handler, 0, nullptr, 0};
    ASSERT_EQ(::syscall(SYS_rt_sigaction, SIGRTMIN - 2, &action, nullptr, sizeof action.mask), 0);
}

// A program the run starts begins with nothing blocked and nothing ignored,
// whichever of its threads starts it, even what this process was started
// with ignored; and once the SignalStop goes, the thread that made it takes
// the signals again with the handling it had, each time one is made.
TEST(SignalStop, ProgramsStartWithNothingBlockedAndTheEarlierHandlingComesBack) {
    setKeptSignal(SIG_IGN);
    struct sigaction mine {}, kept {};
    mine.sa_handler = earlierHandler;
    ASSERT_EQ(::sigaction(SIGHUP, &mine, &kept), 0);
    sigset_t before;
    ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &before), 0);
    for (int made = 0; made < 2; ++made) {
        {
            SignalStop signals;
            for (bool fromAnotherThread : {false, true})
                EXPECT_EQ(programSignals(fromAnotherThread), "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n")
                    << fromAnotherThread;
        }
        sigset_t after;
        ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &after), 0);
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) EXPECT_EQ(sigismember(&after, signal), sigismember(&before, signal));
        struct sigaction now {};
        ASSERT_EQ(::sigaction(SIGHUP, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, &earlierHandler);
    }
    ::sigaction(SIGHUP, &kept, nullptr);
    setKeptSignal(SIG_DFL);
}

// Starts the real program on the fixture home with nothing of the machine's
// user or session, its output going to `output`; its id, or 0.
pid_t startProgram(const fs::path& home, const std::vector<std::string>& args, const fs::path& output) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view each = *entry;
        const std::string_view name = each.substr(0, each.find('='));
        const bool dropped = name == "HOME" || name == "LANGUAGE" || name == "LANG" || name == "LC_ALL" ||
                             name == "LC_MESSAGES" || name == "DISPLAY" || name == "WAYLAND_DISPLAY" ||
                             name == "QT_QPA_PLATFORM" || name.starts_with("KELVRA_");
        if (!dropped) variables.emplace_back(each);
    }
    // Refused at once: the release feed is never waited for.
    for (const std::string& each : {"HOME=" + home.string(), std::string("LANGUAGE=en"), std::string("LANG=C.UTF-8"),
                                    std::string("KELVRA_VIMA_SERVICE_BASE=http://127.0.0.1:1")})
        variables.push_back(each);
    std::vector<std::string> words = {VIMA_CLI_PROGRAM};
    words.insert(words.end(), args.begin(), args.end());
    const auto pointers = [](std::vector<std::string>& texts) {
        std::vector<char*> out;
        for (std::string& text : texts) out.push_back(text.data());
        out.push_back(nullptr);
        return out;
    };
    std::vector<char*> argv = pointers(words), envp = pointers(variables);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) return 0;
    pid_t pid = 0;
    const int error = ProcessLaunch::start({VIMA_CLI_PROGRAM, argv.data(), envp.data(), out, out}, pid);
    ::close(out);
    return error == 0 ? pid : 0;
}

constexpr std::string_view kCannotMount = "cannot mount: ";

// The real program's report reads a startup agent in a FUSE folder that never
// answers a read, as a network share that went away or a stalled FUSE
// folder does: a signal once the read waits ends the run within the grace,
// by that signal.
TEST(SignalStop, AReportWaitingOnAStalledFolderEndsByTheSignalWithinTheGrace) {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse to serve a stalled folder with";
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        FakeHome home;
        const fs::path agents = home.folder("Library/LaunchAgents");
        const fs::path output = home / "output.txt";
        const std::optional<std::string> outcome = inPrivateMounts([&]() -> std::string {
            StalledMount stalled(agents, "com.example.stalled.plist");
            if (!stalled.failure().empty()) return std::string(kCannotMount) + stalled.failure();
            const pid_t run = startProgram(home.root(), {"--headless-report", home.path("report.json")}, output);
            if (run == 0) return "the program did not start";
            const int exit = exitOf(run);
            // A rule check's shell may read there too, and end by its own
            // time-out: the read that counts is the run's.
            pid_t asking;
            while ((asking = stalled.awaitRead(std::chrono::milliseconds(kEventBoundMs))) != 0 &&
                   !fs::exists("/proc/" + std::to_string(run) + "/task/" + std::to_string(asking))) {
            }
            if (asking != 0) ::kill(run, signal);
            const bool ended = asking != 0 && endsWithin(exit, kEndBound);
            if (!ended) {
                ::kill(run, SIGKILL);
                // Whatever it waits for, it may then go.
                stalled.end();
            }
            int status = 0;
            while (::waitpid(run, &status, 0) < 0 && errno == EINTR) {
            }
            ::close(exit);
            if (asking == 0) return "the run never read the agent: " + FileIO::read(output, 1 << 20).value_or("");
            if (!ended) return "still running " + std::to_string(kEndBound.count()) + " ms after the signal";
            if (!WIFSIGNALED(status) || WTERMSIG(status) != signal) return "ended by " + endedBy(status);
            return {};
        });
        if (!outcome) GTEST_SKIP() << "no private mount namespace here (needs root): no stalled folder is tried";
        if (outcome->starts_with(kCannotMount)) GTEST_SKIP() << *outcome;
        EXPECT_EQ(*outcome, "");
    }
}

}  // namespace
