#include "platform/AdminPrompt.h"

#include <unistd.h>

#include "base/Shell.h"
#include "platform/SystemPaths.h"

namespace {

// The polkit prompt shows its own text, so the prompt given is not used.
constexpr std::string_view promptProgram = "/usr/bin/pkexec";

// pkexec ends with 126 when the user dismissed its prompt, and with 127 both
// when the administrator was refused and when it could not ask at all; only
// what it said tells these apart.
constexpr int notAuthorized = 127;
constexpr std::string_view askedNobody[] = {
    // No polkit authority on the system bus, or no bus.
    "Error getting authority",
    // No agent in this session to show the prompt.
    "No authentication agent found",
};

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

AdminAnswer run(const CommandRunner& runner, const std::filesystem::path& root, const std::string& commandLine,
                const std::string& /*prompt*/) {
    if (!available(root)) return AdminAnswer::Kind::notShown;
    const ShellResult r =
        runner.run(SystemPaths::under(root, promptProgram).string(), {"/bin/sh", "-c", commandLine});
    if (r.status == 0) return AdminAnswer::Kind::done;
    if (r.status == notAuthorized)
        for (std::string_view said : askedNobody)
            if (r.stderrText.find(said) != std::string::npos) return AdminAnswer::Kind::notShown;
    return AdminAnswer::Kind::notDone;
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
