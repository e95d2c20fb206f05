#include "platform/AdminPrompt.h"

#include <unistd.h>

#include "base/Shell.h"
#include "platform/SystemPaths.h"

namespace {

// The polkit prompt shows its own text, so the prompt given is not used.
constexpr std::string_view promptProgram = "/usr/bin/pkexec";

// A path as the mount table writes it: space, tab, line feed and backslash
// as octal escapes.
std::string mountTableForm(const std::string& path) {
    std::string out;
    for (char c : path) {
        switch (c) {
            case ' ': out += "\\040"; break;
            case '\t': out += "\\011"; break;
            case '\n': out += "\\012"; break;
            case '\\': out += "\\134"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

namespace AdminPrompt {

std::string_view program() { return promptProgram; }

bool available(const std::filesystem::path& root) {
    return ::access(SystemPaths::under(root, promptProgram).c_str(), X_OK) == 0;
}

bool run(const CommandRunner& runner, const std::filesystem::path& root, const std::string& commandLine,
         const std::string& /*prompt*/) {
    if (!available(root)) return false;
    return runner.run(SystemPaths::under(root, promptProgram).string(), {"/bin/sh", "-c", commandLine}).status == 0;
}

std::string nothingMountedTest(const std::filesystem::path& path) {
    // The fifth field of each mount is where it is mounted. The path goes
    // in through the environment, which awk takes as it is (-v would read
    // its backslashes as escapes); an unreadable table ends awk with 2.
    return "P=" + shellQuote(mountTableForm(path.string())) +
           " /usr/bin/awk 'BEGIN { p = ENVIRON[\"P\"] } $5 == p || index($5, p \"/\") == 1 { found = 1 } "
           "END { exit found }' /proc/self/mountinfo";
}

}  // namespace AdminPrompt
