/*
 * Turns each call into a shell-style command line, records the call, and answers from the first
 * rule, in the order the rules were added, whose pattern matches that line. maker and shared hand
 * this runner out without ownership, while answering builds a fresh runner for each time-out and
 * stop flag the environment asks with.
 */
#include "support/ScriptedRunner.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

// Characters that no POSIX shell gives a meaning to inside a word.
bool plainWord(std::string_view word) {
    // An empty word is not plain, so it goes through shellQuote and stays a visible word;
    // "--level=3" is plain, "a b" or "$HOME" is not.
    return !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
        return std::isalnum(c) || std::string_view("_@%+=:,./-").find(static_cast<char>(c)) != std::string_view::npos;
    });
}

}  // namespace

std::string ScriptedRunner::Call::text() const {
    std::string line = plainWord(path) ? path : shellQuote(path);
    for (const auto& arg : args) {
        line += ' ';
        line += plainWord(arg) ? arg : shellQuote(arg);
    }
    return line;
}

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

ShellResult ScriptedRunner::run(const std::string& path, const std::vector<std::string>& args) const {
    Call call{path, args};
    const std::string line = call.text();
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Recorded under the lock and before matching, so concurrent runs each land in calls_, and
        // unmatched calls are recorded too.
        calls_.push_back(std::move(call));
    }
    for (const auto& rule : rules_) {
        // Rules are tried in order: after on("ls") and on("ls -l"), the line "ls -l /tmp" gets the
        // first answer; an empty non-exact pattern matches every line.
        bool hit = rule.exact ? line == rule.pattern : line.find(rule.pattern) != std::string::npos;
        if (hit) return rule.answer;
    }
    return fallback;
}

std::vector<ScriptedRunner::Call> ScriptedRunner::calls() const {
    std::lock_guard<std::mutex> guard(lock_);
    return calls_;
}

std::vector<std::string> ScriptedRunner::lines() const {
    std::vector<std::string> result;
    for (const auto& call : calls()) result.push_back(call.text());
    return result;
}

// The aliasing constructor with an empty owner gives a pointer with no control block, which never
// deletes the runner.
std::shared_ptr<const CommandRunner> ScriptedRunner::shared() const {
    // The test owns the runner.
    return std::shared_ptr<const CommandRunner>(std::shared_ptr<const CommandRunner>(), this);
}

Environment::RunnerFor ScriptedRunner::maker() const {
    return [self = shared()](double, std::shared_ptr<StopFlag>) { return self; };
}

Environment scriptedEnvironment(const std::filesystem::path& home, AdminRunner admin, const ScriptedRunner* runner) {
    // Shared by every environment made without a runner; its default fallback answers each call
    // with status 127.
    static const ScriptedRunner unscripted;
    Environment env;
    env.home = home;
    env.admin = std::move(admin);
    env.runnerFor = (runner ? *runner : unscripted).maker();
    env.signer = [](const std::string&) { return std::optional<std::string>(); };
    return env;
}

std::function<bool(const std::string&)> RecordingAdmin::closure() {
    return [this](const std::string& line) {
        lines.push_back(line);
        // The line is recorded even when running it fails; a false `result` makes the answer false
        // whatever the shell returns.
        if (execute) {
            ShellResult r = Shell::exec("/bin/sh", {"-c", line}, 30, nullptr);
            return r.status == 0 && result;
        }
        return result;
    };
}

namespace {

class AnsweringRunner final : public CommandRunner {
public:
    AnsweringRunner(Answer answer, double timeout, std::shared_ptr<StopFlag> stop)
        : answer_(std::move(answer)), timeout_(timeout), stop_(std::move(stop)) {}
    ShellResult run(const std::string& path, const std::vector<std::string>& args) const override {
        return answer_(path, args, timeout_, stop_);
    }

private:
    Answer answer_;
    double timeout_;
    std::shared_ptr<StopFlag> stop_;
};

}  // namespace

Environment::RunnerFor answering(Answer answer) {
    // Each time the environment asks for a runner, a new AnsweringRunner gets a copy of `answer`
    // with that time-out and stop flag.
    return [answer = std::move(answer)](double timeout, std::shared_ptr<StopFlag> stop) -> std::shared_ptr<const CommandRunner> {
        return std::make_shared<AnsweringRunner>(answer, timeout, std::move(stop));
    };
}
