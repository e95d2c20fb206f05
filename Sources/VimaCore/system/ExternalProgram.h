#pragma once

#include <string>
#include <vector>

#include "base/Shell.h"

// How the system engine starts a macOS tool. Without a runner the program is
// started directly with the caller's time-out; a given runner (a test's, or a
// caller's own) receives the same call as one command line whose words are
// quoted, so that a path with blanks or quotes stays one word.
namespace ExternalProgram {
std::string commandLine(const std::string& path, const std::vector<std::string>& args);
ShellResult run(const CommandRunner* runner, const std::string& path, const std::vector<std::string>& args,
                double timeout);
}  // namespace ExternalProgram
