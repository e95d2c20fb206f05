#pragma once

#include <filesystem>
#include <string>

class CommandRunner;

namespace AdminPrompt {
// How long the user and the command together may take: the user may leave
// the prompt open a while, and the command may remove a great deal.
inline constexpr double timeout = 3600;

// Runs one shell command line as an administrator after the system's
// password prompt, through `runner`; true when it ran and ended without
// error. The prompt program is looked for under `root` (the system root);
// where there is none, nothing runs and the answer is false.
bool run(const CommandRunner& runner, const std::filesystem::path& root, const std::string& commandLine,
         const std::string& prompt);
}  // namespace AdminPrompt
