#include "support/ScriptedRunner.h"

#include <cstdlib>

ScriptedRunner& ScriptedRunner::on(std::string pattern, std::string stdoutText, int status) {
    rules_.push_back({std::move(pattern), ShellResult{std::move(stdoutText), "", status, false}, false});
    return *this;
}

ScriptedRunner& ScriptedRunner::onExact(std::string line, std::string stdoutText, int status) {
    rules_.push_back({std::move(line), ShellResult{std::move(stdoutText), "", status, false}, true});
    return *this;
}

ScriptedRunner& ScriptedRunner::on(std::string pattern, ShellResult answer) {
    rules_.push_back({std::move(pattern), std::move(answer), false});
    return *this;
}

ShellResult ScriptedRunner::run(const std::string& commandLine) const {
    {
        std::lock_guard<std::mutex> guard(lock_);
        calls_.push_back(commandLine);
    }
    for (const auto& rule : rules_) {
        bool hit = rule.exact ? commandLine == rule.pattern : commandLine.find(rule.pattern) != std::string::npos;
        if (hit) return rule.answer;
    }
    return fallback;
}

std::vector<std::string> ScriptedRunner::calls() const {
    std::lock_guard<std::mutex> guard(lock_);
    return calls_;
}

std::function<bool(const std::string&)> RecordingAdmin::closure() {
    return [this](const std::string& line) {
        lines.push_back(line);
        if (execute) {
            ShellResult r = Shell::exec("/bin/sh", {"-c", line}, 30, nullptr);
            return r.status == 0 && result;
        }
        return result;
    };
}
