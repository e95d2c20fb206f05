#pragma once

#include <filesystem>
#include <string>
#include <string_view>

class CommandRunner;

namespace AdminPrompt {
// How long the user and the command together may take: the user may leave
// the prompt open a while, and the command may remove a great deal.
inline constexpr double timeout = 3600;

// The program that shows the system's password prompt, as the system
// names it.
std::string_view program();
// Whether that program is there under `root` (the system root), so that an
// administrator can be asked for at all.
bool available(const std::filesystem::path& root);

// Runs one shell command line as an administrator after the system's
// password prompt, through `runner`; true when it ran and ended without
// error. The prompt program is looked for under `root` (the system root);
// where there is none, nothing runs and the answer is false.
bool run(const CommandRunner& runner, const std::filesystem::path& root, const std::string& commandLine,
         const std::string& prompt);

// A shell test for a privileged line that holds when no file system is
// mounted at the physical path `path` nor anywhere below it (a second mount
// of a folder counts too), as the system sees it when the test runs; it
// fails when that cannot be told.
std::string nothingMountedTest(const std::filesystem::path& path);
}  // namespace AdminPrompt
