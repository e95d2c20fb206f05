#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/Shell.h"

// A command runner that answers from a table and records each command line.
// A line is answered by the first rule whose pattern it contains (or equals,
// with `exact`); an unmatched line gets `fallback`.
class ScriptedRunner : public CommandRunner {
public:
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

    ShellResult run(const std::string& commandLine) const override;
    std::vector<std::string> calls() const;

private:
    std::vector<Rule> rules_;
    mutable std::mutex lock_;
    mutable std::vector<std::string> calls_;
};

// An administrator closure that records each command line and answers with
// `result`; with `execute`, it also runs the line through /bin/sh first and
// answers with its success.
struct RecordingAdmin {
    bool result = true;
    bool execute = false;
    std::vector<std::string> lines;

    std::function<bool(const std::string&)> closure();
};
