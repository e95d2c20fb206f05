/*
 * Finds who signed code by running the signing tool through a CommandRunner: a verify against
 * Apple's anchor answers "Apple", and otherwise the tool's display is scanned line by line for a
 * team identifier.
 */
#include "platform/CodeSigner.h"

#include "base/Text.h"

namespace {

constexpr const char* tool = "/usr/bin/codesign";
// Apple's own code, not merely a certificate that Apple issued.
constexpr const char* appleRequirement = "-R=anchor apple";

}  // namespace

namespace CodeSigner {

std::optional<std::string> teamIdentifier(std::string_view display) {
    std::optional<std::string> team;
    bool adhoc = false;
    while (!display.empty()) {
        std::size_t end = display.find('\n');
        std::string_view line = Text::trimmed(display.substr(0, end));
        display.remove_prefix(end == std::string_view::npos ? display.size() : end + 1);
        // Offsets 10 and 15 are the lengths of "Signature=" and "TeamIdentifier=".
        if (line.starts_with("Signature=") && Text::trimmed(line.substr(10)) == "adhoc") adhoc = true;
        if (line.starts_with("TeamIdentifier=")) {
            std::string_view value = Text::trimmed(line.substr(15));
            // An empty value or "not set" leaves the team found so far as it was.
            if (!value.empty() && value != "not set") team = std::string(value);
        }
    }
    // An ad-hoc signature yields nothing, even where a team line came with it.
    if (adhoc) return std::nullopt;
    return team;
}

std::optional<std::string> signerWithTool(const std::string& path, const CommandRunner& run) {
    ShellResult check = run.run(tool, {"--verify", "--ignore-resources", appleRequirement, path});
    if (check.status == 0 && !check.timedOut) return "Apple";
    ShellResult display = run.run(tool, {"-dv", path});
    if (display.status != 0 || display.timedOut) return std::nullopt;
    // The tool writes its display to the error output.
    return teamIdentifier(display.stderrText + "\n" + display.stdoutText);
}

}  // namespace CodeSigner
