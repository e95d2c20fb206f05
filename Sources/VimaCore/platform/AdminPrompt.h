#pragma once

#include <functional>
#include <optional>
#include <string>

namespace AdminPrompt {
// Runs one shell command line as an administrator after the system's
// password prompt; true when it ran and ended without error.
bool run(const std::string& commandLine, const std::string& prompt);

// Tests replace the system prompt with a recording fake.
using Runner = std::function<bool(const std::string& commandLine, const std::string& prompt)>;
void setOverride(std::optional<Runner> runner);
}  // namespace AdminPrompt
