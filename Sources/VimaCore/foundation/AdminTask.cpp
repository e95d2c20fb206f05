#include "foundation/AdminTask.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/FileIO.h"
#include "base/Shell.h"
#include "foundation/Localization.h"
#include "foundation/SafetyGuard.h"
#include "platform/AdminPrompt.h"
#include "platform/SystemPaths.h"
#include "platform/Trash.h"

namespace fs = std::filesystem;

const std::vector<std::string> AdminTask::trashRoots = {
    "/Library/Application Support",
    "/Library/Preferences",
    "/Library/LaunchAgents",
    "/Library/LaunchDaemons",
    "/Library/PrivilegedHelperTools",
    "/Library/Internet Plug-Ins",
    "/Library/Audio/Plug-Ins/Components",
    "/Library/Audio/Plug-Ins/VST",
    "/Library/Audio/Plug-Ins/VST3",
};

namespace {

std::string stripTrailingSlashes(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// True when every component of `rest` is a name: none empty, "." or "..", so
// no trailing slash. Otherwise the path could name the root folder itself, or
// (through a trailing slash) whatever a link inside it points to.
bool namesEntries(std::string_view rest) {
    for (std::size_t start = 0;;) {
        const std::size_t end = rest.find('/', start);
        const std::string_view part = rest.substr(start, end == std::string_view::npos ? end : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// Paths for a privileged command line: inside one of `roots`, no "..".
std::vector<std::string> qualifying(const std::vector<std::string>& paths, const std::vector<std::string>& roots) {
    std::vector<std::string> kept;
    for (const std::string& path : paths) {
        if (path.find("..") != std::string::npos) continue;
        for (const std::string& root : roots) {
            const std::string prefix = SystemPaths::under(root).string() + "/";
            if (path.starts_with(prefix) && namesEntries(std::string_view(path).substr(prefix.size()))) {
                kept.push_back(path);
                break;
            }
        }
    }
    return kept;
}

bool existsAsEntry(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

namespace AdminTask {

std::string standardPrompt() {
    return T("Kelvra Vima needs an administrator to finish this task.", "이 작업을 마치려면 관리자 권한이 필요합니다.");
}

std::string appleScriptEscaped(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        if (c == '\\' || c == '"') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string appleScript(const std::string& commandLine, const std::string& prompt) {
    // The prompt goes in as it is: the prompts used hold no quote or backslash.
    return "do shell script \"" + appleScriptEscaped(commandLine) + "\" with prompt \"" + prompt +
           "\" with administrator privileges";
}

bool run(const std::string& commandLine, const std::string& prompt) { return AdminPrompt::run(commandLine, prompt); }

AdminRunner standard() {
    return [](const std::string& commandLine) { return run(commandLine, standardPrompt()); };
}

bool remove(const std::vector<std::string>& paths, const AdminRunner& run) {
    const std::vector<std::string> kept = qualifying(paths, SystemFolders::adminRoots);
    if (kept.empty()) return false;
    std::string line = "/bin/rm -rf";
    for (const std::string& path : kept) {
        line += ' ';
        line += shellQuote(path);
    }
    return run(line);
}

bool namesEntry(std::string_view path) { return path.starts_with('/') && namesEntries(path.substr(1)); }

// Root acts here inside folders the user controls, so whatever the engine saw
// there may have been replaced by the time the line runs: the Trash by a link,
// a free name by a file or a link. So the line checks the Trash just before
// each move (a folder, not a link, the user's own; find does not follow a
// link it is given), then makes a fresh folder with mkdir, which fails rather
// than reuse or follow whatever stands at that name, enters it without links
// and confirms where it stands, and only then moves the item in. Only root
// can write in that folder (readable by all, so that the user sees what it
// holds and the engine can tell the item arrived), so the item's name there
// cannot have been taken.
// `mv -n` would not do: it looks for the name and then renames, and a file
// put there in between is replaced. The engine names the folder itself
// rather than leaving it to mktemp, as the closure reports only success and
// the engine must know where each item went.
TrashMove trashMove(const std::string& path, const fs::path& home) {
    const fs::path trash = SafetyGuard::resolved(home) / ".Trash";
    const std::string name = fs::path(stripTrailingSlashes(path)).filename().string();
    fs::path folder;
    for (int attempt = 0; attempt < 16; ++attempt) {
        folder = trash / (name + " " + newUuid().substr(0, 4));
        if (!existsAsEntry(folder)) break;
    }
    const std::string p = shellQuote(path);
    const std::string f = shellQuote(folder.string());
    const std::string present = "{ [ -e " + p + " ] || [ -h " + p + " ]; }";
    const std::string trashIsTheUsers = "[ -n \"$(/usr/bin/find " + shellQuote(trash.string()) +
                                        " -maxdepth 0 -type d -user " + std::to_string(::getuid()) +
                                        " 2>/dev/null)\" ]";
    const std::string moveIn = "( cd -P " + f + " && [ \"$(pwd -P)\" = " + f + " ] && /bin/mv " + p + " " +
                               shellQuote("./" + name) + " )";
    return {present + " && " + trashIsTheUsers + " && /bin/mkdir -m 0755 " + f + " && " + moveIn,
            (folder / name).string()};
}

std::optional<std::map<std::string, std::string>> trash(const std::vector<std::string>& paths, const fs::path& home,
                                                        const AdminRunner& run) {
    std::vector<std::string> kept = qualifying(paths, trashRoots);
    // A path given twice is one item: a second move would only fail.
    for (auto it = kept.begin(); it != kept.end();)
        it = std::find(kept.begin(), it, *it) != it ? kept.erase(it) : it + 1;
    if (kept.empty()) return std::nullopt;
    // No prompt for a Trash that is already not the user's folder.
    if (Trash::obstructed(home)) return std::nullopt;

    std::map<std::string, std::string> destinations;
    std::string line;
    for (const std::string& path : kept) {
        TrashMove move = trashMove(path, home);
        destinations[path] = move.destination;
        if (!line.empty()) line += "; ";
        line += move.line;
    }

    // The moves are joined with "; ", so the line's status tells only of the
    // last one; what arrived in the Trash is the answer for each.
    run(line);
    for (auto it = destinations.begin(); it != destinations.end();) {
        if (existsAsEntry(it->second))
            ++it;
        else
            it = destinations.erase(it);
    }
    if (destinations.empty()) return std::nullopt;
    return destinations;
}

}  // namespace AdminTask
