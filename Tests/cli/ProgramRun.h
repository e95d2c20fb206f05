#pragma once

#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/Shell.h"

// Runs the real kelvra-vima program with HOME at a fixture home, a fixed
// language and no display, so that nothing of the machine's own user or
// session leaks in; `folder` is its working folder when given, and `output`
// the file its descriptor `outputAt` is opened on (standard output by
// default; else standard output is a pipe). Where a process-id namespace
// can be made, it runs in one of its own, so that the programs its threat
// scan finds running are its own, not the whole machine's. Raising `stop`
// ends it.
struct ProgramRun {
    ShellResult result;
    std::vector<std::string> lines;  // standard output, one entry per line

    static ProgramRun of(const std::filesystem::path& home, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& variables = {}, double timeout = 300,
                         const std::filesystem::path& folder = {}, const std::filesystem::path& output = {},
                         int outputAt = 1, const std::shared_ptr<StopFlag>& stop = nullptr) {
        const auto [program, command] = commandLine(home, args, variables, folder, output, outputAt);
        return ProgramRun::with(Shell::exec(program, command, timeout, stop));
    }

    // The same with standard output and error on a terminal (a
    // pseudo-terminal in raw mode, so that the text arrives as written):
    // what the terminal was sent is the output.
    static ProgramRun onTerminal(const std::filesystem::path& home, const std::vector<std::string>& args) {
        const auto [program, command] = commandLine(home, args, {}, {}, {}, 1);
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const auto& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        struct termios raw {};
        ::cfmakeraw(&raw);
        int terminal = -1;
        const pid_t child = ::forkpty(&terminal, nullptr, &raw, nullptr);
        if (child < 0) return with({{}, {}, ShellResult::couldNotStart});
        if (child == 0) {
            // Nothing of the test's own but the terminal.
            ::close_range(3, ~0U, 0);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ShellResult result;
        // The terminal reads as ended (EIO) once the last process holding it has.
        for (char buffer[4096];;) {
            const ssize_t got = ::read(terminal, buffer, sizeof buffer);
            if (got > 0) result.stdoutText.append(buffer, static_cast<std::size_t>(got));
            if (got == 0 || (got < 0 && errno != EINTR)) break;
        }
        ::close(terminal);
        int status = 0;
        ::waitpid(child, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return with(std::move(result));
    }

    static constexpr const char* unshare = "/usr/bin/unshare";
    static bool ownProcesses() {
        // Asked again by a child that dropped root: what root could make, it may not.
        static const uid_t askedAs = ::geteuid();
        static const bool possible =
            Shell::exec(unshare, {"--pid", "--fork", "--mount-proc", "/bin/true"}, 30, nullptr).status == 0;
        return possible && ::geteuid() == askedAs;
    }

private:
    static ProgramRun with(ShellResult result) {
        ProgramRun run{std::move(result), {}};
        std::istringstream out(run.result.stdoutText);
        for (std::string line; std::getline(out, line);) run.lines.push_back(line);
        return run;
    }

    static std::pair<std::string, std::vector<std::string>> commandLine(
        const std::filesystem::path& home, const std::vector<std::string>& args,
        const std::map<std::string, std::string>& variables, const std::filesystem::path& folder,
        const std::filesystem::path& output, int outputAt) {
        std::vector<std::string> command = {"-u", "KELVRA_SCAN_MODE", "-u", "KELVRA_VIMA_SERVICE_BASE",
                                            "-u", "KELVRA_VIMA_MACOS_VERSION", "-u", "LC_ALL", "-u", "LC_MESSAGES",
                                            "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM",
                                            "HOME=" + home.string(), "LANGUAGE=en", "LANG=C.UTF-8"};
        if (!folder.empty()) command.insert(command.begin(), {"-C", folder.string()});
        for (const auto& [name, value] : variables) command.push_back(name + "=" + value);
        if (!output.empty())
            command.insert(command.end(), {"/bin/sh", "-c",
                                           "out=$1; shift; exec \"$@\" " + std::to_string(outputAt) + ">\"$out\"",
                                           "sh", output.string()});
        command.push_back(VIMA_CLI_PROGRAM);
        command.insert(command.end(), args.begin(), args.end());
        std::string program = "/usr/bin/env";
        if (ownProcesses()) {
            command.insert(command.begin(), {"--pid", "--fork", "--mount-proc", program});
            program = unshare;
        }
        return {program, command};
    }
};
