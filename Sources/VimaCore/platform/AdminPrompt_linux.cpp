#include "platform/AdminPrompt.h"

#include <mutex>

#include "base/Shell.h"

namespace {

// The polkit prompt shows its own text; the user may take a while to answer
// it, and the command itself may remove a great deal.
constexpr const char* promptProgram = "/usr/bin/pkexec";
constexpr double promptTimeout = 3600;

std::mutex lock;
std::optional<AdminPrompt::Runner> replacement;

}  // namespace

namespace AdminPrompt {

bool run(const std::string& commandLine, const std::string& prompt) {
    std::optional<Runner> runner;
    {
        std::lock_guard guard(lock);
        runner = replacement;
    }
    if (runner) return (*runner)(commandLine, prompt);
    return Shell::exec(promptProgram, {"/bin/sh", "-c", commandLine}, promptTimeout, nullptr).status == 0;
}

void setOverride(std::optional<Runner> runner) {
    std::lock_guard guard(lock);
    replacement = std::move(runner);
}

}  // namespace AdminPrompt
