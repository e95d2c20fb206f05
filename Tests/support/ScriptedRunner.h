#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/Shell.h"
#include "foundation/Environment.h"

// A command runner that answers from a table and records each call. A call
// is matched as its command line (see Call::text) and answered by the first
// rule whose pattern the line contains (or equals, with `exact`); an
// unmatched call gets `fallback`.
class ScriptedRunner : public CommandRunner {
public:
    struct Call {
        std::string path;
        std::vector<std::string> args;
        // The program and its arguments joined by blanks, each word that a
        // shell would split or expand in single quotes.
        std::string text() const;
        bool operator==(const Call&) const = default;
    };
    struct Rule {
        std::string pattern;
        ShellResult answer;
        bool exact = false;
    };

    ScriptedRunner() = default;
    explicit ScriptedRunner(std::vector<Rule> rules) : rules_(std::move(rules)) {}

    ScriptedRunner& on(std::string pattern, std::string stdoutText, int status = 0);
    ScriptedRunner& onExact(std::string line, std::string stdoutText, int status = 0);
    ScriptedRunner& on(std::string pattern, ShellResult answer);

    ShellResult fallback{"", "not scripted", 127, false};

    ShellResult run(const std::string& path, const std::vector<std::string>& args) const override;
    std::vector<Call> calls() const;
    // The calls as command lines (Call::text).
    std::vector<std::string> lines() const;

    // This runner, whatever the time-out and stop flag, for an environment.
    // The runner must outlive every use of that environment.
    Environment::RunnerFor maker() const;
    // This runner shared without ownership, for a record that holds one.
    std::shared_ptr<const CommandRunner> shared() const;

private:
    std::vector<Rule> rules_;
    mutable std::mutex lock_;
    mutable std::vector<Call> calls_;
};

// Runners that answer each call through `answer`, which also sees the
// call's time-out and stop flag: for tests whose answer depends on what the
// program would find while it runs. `answer` must outlive every use.
using Answer = std::function<ShellResult(const std::string& path, const std::vector<std::string>& args,
                                         double timeout, const std::shared_ptr<StopFlag>& stop)>;
Environment::RunnerFor answering(Answer answer);

// An environment for operations that run programs and ask for the
// administrator: `home`, `admin`, and `runner` for every program (when
// given; else every program fails as not scripted). `runner` must outlive it.
Environment scriptedEnvironment(const std::filesystem::path& home, AdminRunner admin,
                                const ScriptedRunner* runner = nullptr);

// An administrator closure that records each command line and answers with
// `result`; with `execute`, it also runs the line through /bin/sh first and
// answers with its success.
struct RecordingAdmin {
    bool result = true;
    bool execute = false;
    std::vector<std::string> lines;

    std::function<bool(const std::string&)> closure();
};
