#include "cli/SignalStop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/Shell.h"
#include "fixtures/FakeHome.h"

namespace fs = std::filesystem;

namespace {

// Far beyond the grace and whatever a loaded machine adds to it: a wait
// that reaches it has failed, rather than hanging the suite.
constexpr int kEventBoundMs = 120'000;

// A descriptor that polls readable once `pid` has ended; -1 when it has
// gone already or the system offers none.
int exitOf(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

bool endsInTime(int exit) {
    pollfd ended{exit, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&ended, 1, kEventBoundMs);
    } while (ready < 0 && errno == EINTR);
    return ready == 1;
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

}  // namespace
