#include "base/Shell.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/StopFlag.h"
#include "fixtures/FakeHome.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A time-out that only a stuck program reaches: a run that reads megabytes
// waits for the program's end however loaded the machine is.
constexpr double untilItEnds = 600;

ShellResult sh(const std::string& script, double timeout = 15, const std::shared_ptr<StopFlag>& stop = nullptr) {
    return Shell::exec("/bin/sh", {"-c", script}, timeout, stop);
}

bool waitForFile(const std::filesystem::path& file) {
    for (int i = 0; i < 500 && !std::filesystem::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return std::filesystem::exists(file);
}

// True once `pid` has ended; a killed process may linger as a zombie until
// whoever adopted it reaps it, and that counts as ended.
bool ended(pid_t pid) {
    for (int i = 0; i < 300; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        const auto name = line.rfind(')');
        if (name != std::string::npos && line.compare(name, 3, ") Z") == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(Shell, EndStatusIsExitCodeOrSignalNumber) {
    struct Case {
        const char* script;
        int status;
    };
    const Case cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"exit 255", 255},
        {"kill -KILL $$", SIGKILL},
        {"kill -TERM $$", SIGTERM},
    };
    for (const auto& c : cases) {
        const auto result = sh(c.script);
        EXPECT_EQ(result.status, c.status) << c.script;
        EXPECT_FALSE(result.timedOut) << c.script;
    }
}

TEST(Shell, CollectsBothStreamsWithoutDeadlock) {
    // Far more than a pipe buffer on each stream, the error stream first, so
    // a runner that read one stream to its end before the other would hang.
    const auto result = sh("head -c 1000000 /dev/zero | tr '\\0' e >&2; head -c 700000 /dev/zero | tr '\\0' o");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.stderrText, std::string(1000000, 'e'));
    EXPECT_EQ(result.stdoutText, std::string(700000, 'o'));
}

TEST(Shell, PassesArgumentsAsGivenAndInputIsEmpty) {
    const auto echo = Shell::exec("/usr/bin/printf", {"%s|%s|", "two words", "it's $HOME"}, 15, nullptr);
    EXPECT_EQ(echo.stdoutText, "two words|it's $HOME|");

    // cat ends at once because there is nothing to read.
    const auto cat = Shell::exec("/bin/cat", {}, 15, nullptr);
    EXPECT_EQ(cat, (ShellResult{"", "", 0, false}));
}

TEST(Shell, ProgramInheritsEnvironmentButNoOtherDescriptors) {
    ASSERT_EQ(::setenv("VIMA_SHELL_TEST", "inherited", 1), 0);
    EXPECT_EQ(sh("printf %s \"$VIMA_SHELL_TEST\"").stdoutText, "inherited");
    ::unsetenv("VIMA_SHELL_TEST");

    FakeHome home;
    const int fd = ::open(home.text("open.txt", "x").c_str(), O_RDONLY);  // no close-on-exec
    ASSERT_GE(fd, 0);
    const auto result = sh("test -e /proc/self/fd/" + std::to_string(fd) + " && echo leaked || echo closed");
    ::close(fd);
    EXPECT_EQ(result.stdoutText, "closed\n");
}

TEST(Shell, ProgramThatCannotStartReportsWhy) {
    FakeHome home;
    home.text("plain.txt", "not a program");
    const std::string cases[] = {home.path("missing"), home.path("plain.txt"), home.root().string()};
    for (const auto& path : cases) {
        const auto result = Shell::exec(path, {}, 15, nullptr);
        EXPECT_EQ(result.status, ShellResult::couldNotStart) << path;
        EXPECT_EQ(result.status, -1);
        EXPECT_EQ(result.stdoutText, "") << path;
        EXPECT_FALSE(result.stderrText.empty()) << path;
        EXPECT_FALSE(result.timedOut) << path;
    }
    const auto missing = Shell::exec(home.path("missing"), {}, 15, nullptr);
    EXPECT_EQ(missing.stderrText,
              "The program " + home.path("missing") + " could not be started: No such file or directory");
}

TEST(Shell, TimeOutTerminatesAndKeepsEarlierOutput) {
    struct Case {
        const char* script;
        const char* output;
        int status;
    };
    // Each script marks when it has said its line and set its trap; a run
    // whose time ran out before that (a loaded machine starting the shell
    // slowly) is tried again with twice the time.
    const Case cases[] = {
        {"echo partial; : > \"$0\"; exec sleep 300", "partial\n", SIGTERM},
        // A program that ignores the request is killed after a short grace.
        {"echo stubborn; trap '' TERM; : > \"$0\"; exec sleep 300", "stubborn\n", SIGKILL},
    };
    FakeHome home;
    for (const auto& c : cases) {
        const std::filesystem::path ready = home.root() / "ready";
        ShellResult result;
        double timeout = 0.2;
        for (;; timeout *= 2) {
            std::filesystem::remove(ready);
            const auto start = Clock::now();
            result = Shell::exec("/bin/sh", {"-c", c.script, ready.string()}, timeout, nullptr);
            // Far short of the program's own end.
            EXPECT_LT(secondsSince(start), timeout + 60) << c.script;
            if (std::filesystem::exists(ready) || timeout > 100) break;
        }
        ASSERT_TRUE(std::filesystem::exists(ready)) << c.script;
        EXPECT_TRUE(result.timedOut) << c.script;
        EXPECT_EQ(result.status, c.status) << c.script;
        EXPECT_EQ(result.stdoutText, c.output) << c.script;
    }
}

TEST(Shell, RaisedFlagStartsNothing) {
    FakeHome home;
    auto stop = std::make_shared<StopFlag>();
    stop->stop();
    const auto result = sh("touch " + shellQuote(home.path("ran")), 15, stop);
    EXPECT_EQ(result, (ShellResult{"", "stopped", -1, false}));
    EXPECT_FALSE(std::filesystem::exists(home / "ran"));
}

TEST(Shell, StopEndsEveryProgramOfTheFlagAndLaterOnesNeverStart) {
    FakeHome home;
    auto stop = std::make_shared<StopFlag>();
    auto run = [&](const std::string& marker) {
        return std::async(std::launch::async, [&, marker] {
            return sh("touch " + shellQuote(home.path(marker)) + "; exec sleep 30", 60, stop);
        });
    };
    auto first = run("one");
    auto second = run("two");
    ASSERT_TRUE(waitForFile(home / "one"));
    ASSERT_TRUE(waitForFile(home / "two"));

    const auto start = Clock::now();
    stop->stop();
    for (auto* pending : {&first, &second}) {
        const auto result = pending->get();
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.status, SIGTERM);
    }
    EXPECT_LT(secondsSince(start), 3.0);

    const auto third = sh("touch " + shellQuote(home.path("three")), 15, stop);
    EXPECT_EQ(third.stderrText, "stopped");
    EXPECT_FALSE(std::filesystem::exists(home / "three"));
}

TEST(Shell, StopAndTimeOutEndWhatTheProgramStarted) {
    // The background sleep holds the output pipe: ending only the program
    // would leave the run waiting for it until the drain gives up.
    FakeHome home;
    const std::string started = "touch " + shellQuote(home.path("started"));
    struct Case {
        std::string line;
        bool byStop;
        std::optional<int> status;  // absent: the shell may or may not have ended by itself
    };
    const Case cases[] = {
        {"sleep 30 & echo $!; " + started + "; sleep 30", false, SIGTERM},
        {"sleep 30 & echo $!; " + started + "; sleep 30", true, SIGTERM},
        // A stop while only the output is still awaited.
        {"sleep 30 & echo $!; " + started, true, std::nullopt},
        // What is deaf to the request and holds no pipe goes with the program.
        {"sh -c \"trap '' TERM; exec sleep 30\" >/dev/null 2>&1 & echo $!; " + started + "; sleep 30", true, SIGTERM},
    };
    for (const auto& c : cases) {
        auto stop = std::make_shared<StopFlag>();
        const auto start = Clock::now();
        auto pending = std::async(std::launch::async, [&] {
            return Shell::exec("/bin/zsh", {"-c", c.line}, c.byStop ? 60 : 1, stop);
        });
        if (c.byStop) {
            ASSERT_TRUE(waitForFile(home / "started"));
            stop->stop();
        }
        const auto result = pending.get();
        EXPECT_LT(secondsSince(start), 3.5) << c.line;
        EXPECT_EQ(result.timedOut, !c.byStop) << c.line;
        if (c.status) {
            EXPECT_EQ(result.status, *c.status) << c.line;
        }
        ASSERT_FALSE(result.stdoutText.empty()) << c.line;
        EXPECT_TRUE(ended(std::stoi(result.stdoutText))) << c.line;
        std::filesystem::remove(home / "started");
    }
}

// A run killed outright (SIGKILL, nothing of it left to clean up) takes its
// programs with it: none lives on as an orphan.
TEST(Shell, AProgramEndsWithTheProcessThatStartedIt) {
    FakeHome home;
    const std::string pidFile = home.path("pid");
    const pid_t run = ::fork();
    ASSERT_GE(run, 0);
    if (run == 0) {
        Shell::exec("/bin/sh", {"-c", "echo $$ > " + shellQuote(pidFile + ".new") + " && mv " +
                                          shellQuote(pidFile + ".new") + " " + shellQuote(pidFile) + "; exec sleep 600"},
                    900, nullptr);
        ::_exit(0);
    }
    ASSERT_TRUE(waitForFile(pidFile));
    std::ifstream in(pidFile);
    pid_t program = 0;
    in >> program;
    ASSERT_GT(program, 0);
    ::kill(run, SIGKILL);
    ::waitpid(run, nullptr, 0);
    EXPECT_TRUE(ended(program));
    ::kill(program, SIGKILL);
}

TEST(Shell, OutputPastTheBoundFailsButIsReadToItsEnd) {
    struct Case {
        const char* script;
        bool fails;
    };
    const Case cases[] = {
        {"head -c 1000 /dev/zero", false},
        {"head -c 1001 /dev/zero", true},
        // Far more than a pipe holds, then more: a runner that stopped
        // reading would leave the program blocked until the time-out.
        {"head -c 3000000 /dev/zero >&2; echo done", true},
    };
    for (const auto& c : cases) {
        const auto result = Shell::exec("/bin/sh", {"-c", c.script}, untilItEnds, nullptr, 1000);
        EXPECT_FALSE(result.timedOut) << c.script;
        if (c.fails) {
            EXPECT_EQ(result.status, ShellResult::couldNotStart) << c.script;
            EXPECT_EQ(result.stdoutText.size(), 0u) << c.script;
            EXPECT_NE(result.stderrText.find("more than 1000 bytes"), std::string::npos) << c.script;
        } else {
            EXPECT_EQ(result.status, 0) << c.script;
            EXPECT_EQ(result.stdoutText.size(), 1000u) << c.script;
        }
    }

    // No bound at all is a bound too large to reach.
    EXPECT_EQ(Shell::exec("/bin/echo", {"x"}, 15, nullptr, SIZE_MAX), (ShellResult{"x\n", "", 0, false}));

    // Without a bound of its own a run keeps no more than the standard one.
    const auto flood = sh("head -c " + std::to_string(Shell::outputLimit + 1) + " /dev/zero", untilItEnds);
    EXPECT_EQ(flood.status, ShellResult::couldNotStart);
    EXPECT_EQ(flood.stdoutText.size(), 0u);
    EXPECT_NE(flood.stderrText.find("standard output"), std::string::npos);
}

TEST(Shell, InvalidUtf8BecomesReplacementCharacter) {
    struct Case {
        const char* bytes;  // printf escapes
        const char* text;
    };
    const Case cases[] = {
        {"a\\377b", "a\uFFFDb"},
        {"\\342\\202x", "\uFFFDx"},        // a cut-off sequence is one mark
        {"\\300\\257", "\uFFFD\uFFFD"},    // overlong form
        {"caf\\303\\251", "caf\u00E9"},    // valid text passes unchanged
    };
    for (const auto& c : cases) {
        const auto result = Shell::exec("/usr/bin/printf", {c.bytes}, 15, nullptr);
        EXPECT_EQ(result.stdoutText, c.text) << c.bytes;
        const auto error = sh(std::string("printf '") + c.bytes + "' >&2");
        EXPECT_EQ(error.stderrText, c.text) << c.bytes;
    }
}

TEST(Shell, LongTextComesBackWholeAcrossReads) {
    // Characters of two, three and four bytes run over every read boundary.
    std::string text;
    while (text.size() < 3'000'000) text += "x\u00E9\u20AC\U0001F600";
    std::string broken = text;
    broken.insert(2'000'001, "\xFF");
    std::string repaired = text;
    repaired.insert(2'000'001, "\uFFFD");

    FakeHome home;
    // Compared as truth values: a difference of megabytes would drown the log.
    EXPECT_TRUE(Shell::exec("/bin/cat", {home.text("text", text).string()}, 15, nullptr).stdoutText == text);
    EXPECT_TRUE(Shell::exec("/bin/cat", {home.text("broken", broken).string()}, 15, nullptr).stdoutText == repaired);
}

// The one slow test: a background child keeps the output pipe open well past
// its parent's exit, and the run must give up on it.
TEST(Shell, BackgroundChildHoldingThePipeDoesNotHoldTheRun) {
    const auto start = Clock::now();
    const auto result = sh("sleep 12 & echo parent", 60);
    const double took = secondsSince(start);
    EXPECT_LT(took, 7.0);
    EXPECT_GE(took, 4.5);
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.stdoutText, "parent\n");
}

TEST(ShellRunner, RunsTheProgramWithItsTimeOutAndFlag) {
    EXPECT_EQ(ShellRunner(15).run("/bin/echo", {"a b", "$HOME"}), (ShellResult{"a b $HOME\n", "", 0, false}));
    EXPECT_TRUE(ShellRunner(0.2).run("/bin/sleep", {"30"}).timedOut);

    auto stop = std::make_shared<StopFlag>();
    stop->stop();
    EXPECT_EQ(ShellRunner(15, stop).run("/bin/echo", {"never"}).stderrText, "stopped");
}

TEST(ZshLine, RunsTheLineWholeThroughZsh) {
    struct Case {
        std::string line;
        ShellResult expected;
    };
    const Case cases[] = {
        {"echo word", {"word\n", "", 0, false}},
        {"exit 3", {"", "", 3, false}},
        {"echo oops >&2; exit 2", {"", "oops\n", 2, false}},
        {"print -r -- $ZSH_NAME", {"zsh\n", "", 0, false}},
    };
    const ShellRunner runner(15);
    for (const auto& c : cases) EXPECT_EQ(runZshLine(runner, c.line), c.expected) << c.line;
}

TEST(ShellQuote, QuotedTextReachesTheShellUnchanged) {
    struct Case {
        std::string text;
        std::string quoted;
    };
    const Case cases[] = {
        {"plain", "'plain'"},
        {"", "''"},
        {"it's", "'it'\\''s'"},
        {"$(touch x) `y` \"z\" \\ ; * ~", "'$(touch x) `y` \"z\" \\ ; * ~'"},
        {"''", "''\\'''\\'''"},
    };
    const ShellRunner runner(15);
    for (const auto& c : cases) {
        EXPECT_EQ(shellQuote(c.text), c.quoted) << c.text;
        EXPECT_EQ(runZshLine(runner, "printf %s " + shellQuote(c.text)).stdoutText, c.text) << c.text;
    }
}

TEST(ShellResult, EqualOnlyWhenEveryFieldMatches) {
    const ShellResult base{"out", "err", 1, false};
    EXPECT_EQ(base, (ShellResult{"out", "err", 1, false}));
    const ShellResult differing[] = {
        {"other", "err", 1, false},
        {"out", "other", 1, false},
        {"out", "err", 2, false},
        {"out", "err", 1, true},
    };
    for (const auto& d : differing) EXPECT_NE(base, d);
}

}  // namespace
