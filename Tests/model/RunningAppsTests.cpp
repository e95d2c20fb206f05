#include "model/RunningApps.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// A sandboxed application of this session is found by its identifier and
// asked to quit by its processes.
// Ends the child by its id when a test stops half-way.
struct Child {
    pid_t pid = -1;
    ~Child() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
};

TEST(RunningApps, FindsASandboxedAppByItsIdentifierAndEndsIt) {
    // Closed in the child by its exec: reading it to the end waits for the
    // program, whose environment is then the one given.
    int started[2];
    ASSERT_EQ(::pipe2(started, O_CLOEXEC), 0);
    Child child;
    child.pid = ::fork();
    ASSERT_GE(child.pid, 0);
    if (child.pid == 0) {
        char id[] = "FLATPAK_ID=org.example.Sketchbook";
        char* environment[] = {id, nullptr};
        char* arguments[] = {const_cast<char*>("/bin/sleep"), const_cast<char*>("600"), nullptr};
        ::execve("/bin/sleep", arguments, environment);
        ::_exit(127);
    }
    ::close(started[1]);
    char byte;
    EXPECT_EQ(::read(started[0], &byte, 1), 0);
    ::close(started[0]);

    const auto apps = RunningApps::session();
    const std::vector<RunningApp> listed = apps->list();
    const auto found = std::find_if(listed.begin(), listed.end(),
                                    [](const RunningApp& a) { return a.bundleID == "org.example.Sketchbook"; });
    ASSERT_NE(found, listed.end());
    EXPECT_EQ(found->name, "Sketchbook");
    EXPECT_EQ(found->pids, (std::vector<int>{child.pid}));

    apps->quit(*found, false);
    int status = 0;
    ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
    child.pid = -1;
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

}  // namespace
