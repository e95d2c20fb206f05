#include "platform/AdminPrompt.h"

#include <unistd.h>

#include "base/Shell.h"
#include "platform/SystemPaths.h"

namespace {

// The polkit prompt shows its own text, so the prompt given is not used.
constexpr std::string_view promptProgram = "/usr/bin/pkexec";

}  // namespace

namespace AdminPrompt {

bool run(const CommandRunner& runner, const std::filesystem::path& root, const std::string& commandLine,
         const std::string& /*prompt*/) {
    const std::filesystem::path program = SystemPaths::under(root, promptProgram);
    if (::access(program.c_str(), X_OK) != 0) return false;
    return runner.run(program.string(), {"/bin/sh", "-c", commandLine}).status == 0;
}

}  // namespace AdminPrompt
