#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class StopFlag;

// `stdout` and `stderr` are macros of the C library, hence the suffixed names.
struct ShellResult {
    std::string stdoutText;
    std::string stderrText;
    std::int32_t status = 0;
    bool timedOut = false;

    // The status of a result whose program never ran.
    static constexpr std::int32_t couldNotStart = -1;

    bool operator==(const ShellResult&) const = default;
};

namespace Shell {
// The most output kept of each stream of one run.
inline constexpr std::size_t outputLimit = 64 * 1024 * 1024;

// Runs the program at `path` (absolute) with `args` to its end and returns its
// output. Standard input is /dev/null. The program leads a process group of
// its own; the group is sent SIGTERM when `timeout` seconds pass or `stop` is
// raised, and SIGKILL when it is still holding on two seconds later or once
// the program has ended, so that nothing of the group outlives it. The
// program never outlives this process: killed with it, it is killed too. A
// program ended by a signal has the signal's number as its status. Returns
// at most about 5 seconds after the program ended even when a descendant
// keeps its pipes open, with the output read until then. A program that
// writes more than `outputLimit` bytes to either stream is read to its end
// but fails: empty output, status couldNotStart and the reason in
// `stderrText`.
ShellResult exec(const std::string& path, const std::vector<std::string>& args, double timeout,
                 const std::shared_ptr<StopFlag>& stop);
// The same with another bound on the output kept.
ShellResult exec(const std::string& path, const std::vector<std::string>& args, double timeout,
                 const std::shared_ptr<StopFlag>& stop, std::size_t outputLimit);

// Kills at once every program this process is running through exec, each
// with its whole group (what it started in turn): for a process that is
// about to end and cannot wait for its runs to end them.
void killAll();
}  // namespace Shell

// The one way the engine runs a tool: the program's absolute path and its
// arguments (the program itself not among them) in, its result out.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    virtual ShellResult run(const std::string& path, const std::vector<std::string>& args) const = 0;
};

// The standard runner: Shell::exec with this time-out and stop flag.
struct ShellRunner final : CommandRunner {
    double timeout = 10;
    std::shared_ptr<StopFlag> stop;

    explicit ShellRunner(double timeout, std::shared_ptr<StopFlag> stop = nullptr)
        : timeout(timeout), stop(std::move(stop)) {}
    ShellResult run(const std::string& path, const std::vector<std::string>& args) const override;
};

// Runs a shell command line through `runner` as /bin/zsh -c with the line
// whole as one argument. Build the line's words with shellQuote.
ShellResult runZshLine(const CommandRunner& runner, const std::string& commandLine);

// Quotes text for a POSIX shell: 'text' with each ' written as '\''.
std::string shellQuote(const std::string& text);
