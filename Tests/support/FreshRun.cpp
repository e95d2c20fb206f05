/*
 * Reruns the current test alone in a new process of the test program and brings back a text worked
 * out there. The parent passes the argument and the path of an answer file through two environment
 * variables and starts the same program filtered to this one test. The child, reaching the same
 * inFreshRun call, finds the argument variable, runs `body`, writes its result to the file and
 * exits at once. The parent reads the file only after that child exits with status 0.
 */
#include "support/FreshRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/FakeHome.h"

extern char** environ;

namespace {

constexpr const char* argumentVariable = "VIMA_FRESH_RUN_ARGUMENT";
constexpr const char* answerVariable = "VIMA_FRESH_RUN_ANSWER";

// Exit status 0 means the whole text reached the file; the parent reads the file only then.
[[noreturn]] void answer(const std::string& text) {
    const char* file = std::getenv(answerVariable);
    bool written = false;
    if (file) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        written = static_cast<bool>(out << text) && static_cast<bool>(out.flush());
    }
    // Nothing more of this run is wanted: not the rest of the test, nor the
    // test program's report.
    std::_Exit(written ? 0 : 1);
}

}  // namespace

std::optional<std::string> inFreshRun(const std::string& argument,
                                      const std::function<std::string(const std::string&)>& body) {
    // Only the child has this variable, so only there does the call end the process; in the parent
    // it goes on to start the child.
    if (const char* mine = std::getenv(argumentVariable)) answer(body(mine));

    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test there is no test name to filter on.
    if (!test) return std::nullopt;
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    // The scratch folder, and the answer file in it, go when this call returns, after the answer
    // has been read.
    FakeHome scratch;
    const std::string answerFile = scratch.path("answer");

    std::vector<std::string> variables = {std::string(argumentVariable) + "=" + argument,
                                          std::string(answerVariable) + "=" + answerFile};
    // Both variables are left out of the copied environment so that each appears once, with this
    // call's values.
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        if (name != argumentVariable && name != answerVariable) variables.push_back(text);
    }
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    // On Linux this names the running test program however it was started.
    std::string program = "/proc/self/exe";
    std::string filterArgument = filter;
    char* argv[] = {program.data(), filterArgument.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's test output goes to /dev/null so it does not mix into this program's report.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    // The wait is retried only when a signal interrupted it.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return std::nullopt;
    }
    // A crash, a failed write of the answer or a failing test in the child each give nothing.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    std::ifstream in(answerFile, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}
