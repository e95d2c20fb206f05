#include "foundation/AdminTask.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "base/FileIO.h"
#include "base/Shell.h"
#include "base/Text.h"
#include "foundation/Environment.h"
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
std::vector<std::string> qualifying(const std::vector<std::string>& paths, const std::vector<std::string>& roots,
                                    const fs::path& base) {
    std::vector<std::string> kept;
    for (const std::string& path : paths) {
        if (path.find("..") != std::string::npos) continue;
        for (const std::string& root : roots) {
            const std::string prefix = SystemPaths::under(base, root).string() + "/";
            if (path.starts_with(prefix) && namesEntries(std::string_view(path).substr(prefix.size()))) {
                kept.push_back(path);
                break;
            }
        }
    }
    return kept;
}

// The folder a qualifying path's item lies in, as the privileged line must
// find it physically: the system's own links above the root resolved, and
// below it none taken.
fs::path checkedFolder(const std::string& path, const std::vector<std::string>& roots, const fs::path& base) {
    const fs::path item = fs::path(path).lexically_normal();
    for (const std::string& root : roots) {
        const fs::path prefix = SystemPaths::under(base, root);
        if (!path.starts_with(prefix.string() + "/")) continue;
        return (SafetyGuard::resolved(prefix) / item.lexically_relative(prefix)).parent_path();
    }
    return SafetyGuard::resolved(item.parent_path());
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

namespace {

// The standard closure has a type of its own, so that it can be told apart
// from one a caller wires in, and its prompt program looked for.
struct StandardAdmin {
    std::shared_ptr<const CommandRunner> runner;
    fs::path root;
    AdminAnswer operator()(const std::string& commandLine) const {
        return AdminPrompt::run(*runner, root, commandLine, standardPrompt());
    }
};

}  // namespace

AdminRunner standard(std::shared_ptr<const CommandRunner> runner, const fs::path& root) {
    return StandardAdmin{std::move(runner), root};
}

bool canAsk(const AdminRunner& admin) {
    if (const auto* own = admin.target<StandardAdmin>()) return AdminPrompt::available(own->root);
    return static_cast<bool>(admin);
}

namespace {

// Each item is deleted from inside its folder, entered by its physical path
// and found to be the folder that was checked: a folder on the way swapped
// for a link while the prompt waited cannot send the delete elsewhere. An
// item that holds a mount, or is one, stays whole; find -xdev then keeps to
// the item's own file system should a mount appear meanwhile. Each item's
// failure stays its own, so the line's status tells only whether it ran.
std::string removeLine(const std::string& path, const fs::path& folder) {
    const fs::path item = fs::path(path).lexically_normal();
    const std::string f = shellQuote(folder.string());
    return "( cd -P " + f + " && [ \"$(pwd -P)\" = " + f + " ] && " +
           AdminPrompt::nothingMountedTest(folder / item.filename()) + " && /usr/bin/find " +
           shellQuote("./" + item.filename().string()) + " -xdev -delete )";
}

}  // namespace

AdminAnswer remove(const std::vector<std::string>& paths, const Environment& env) {
    const AdminRunner& run = env.admin;
    const std::vector<std::string> kept = qualifying(paths, SystemFolders::adminRoots, env.root);
    if (kept.empty()) return false;
    std::string line;
    for (const std::string& path : kept)
        line += removeLine(path, checkedFolder(path, SystemFolders::adminRoots, env.root)) + "; ";
    line += "true";
    return run(line);
}

bool namesEntry(std::string_view path) { return path.starts_with('/') && namesEntries(path.substr(1)); }

// Root acts here inside a folder the user controls, so whatever the engine saw
// there may have been replaced by the time the line runs: the Trash by a link,
// a free name by a file or a link. So the line enters the Trash by its
// physical path, checks in that same shell that it stands where the engine
// expects and is a folder of the user (find does not follow the "." it is
// given), and then names only entries relative to it: a Trash swapped for a
// link afterwards cannot redirect the move. The item is named by the physical
// path of its folder, which the line finds to be that folder first. The fresh
// name must still be free. Left open is only a name the user makes in their
// own Trash in the instant between that test and the rename: a file there
// could be replaced, and a link to a folder there would take the item in.
// Only a rename moves the item: mv would copy it across file systems and
// then delete the source, and an item that holds a mount, or is one, stays
// where it is. The line succeeds only when the item left its place and the
// name is taken.
TrashMove trashMove(const std::string& path, const fs::path& home) {
    const fs::path item = fs::path(std::string(Text::withoutTrailingSlashes(path))).lexically_normal();
    return trashMove(path, home, SafetyGuard::resolved(item.parent_path()));
}

TrashMove trashMove(const std::string& path, const fs::path& home, const fs::path& folder) {
    const fs::path trash = SafetyGuard::resolved(home) / ".Trash";
    const fs::path item = fs::path(std::string(Text::withoutTrailingSlashes(path))).lexically_normal();
    const std::string name = item.filename().string();
    std::string fresh;
    for (int attempt = 0; attempt < 16; ++attempt) {
        fresh = name + " " + newUuid().substr(0, 4);
        if (!FileIO::entryExists(trash / fresh)) break;
    }
    const std::string f = shellQuote(folder.string());
    const std::string p = shellQuote((folder / name).string());
    const std::string d = shellQuote("./" + fresh);
    const std::string t = shellQuote(trash.string());
    const std::string present = "{ [ -e " + p + " ] || [ -h " + p + " ]; }";
    const std::string gone = "[ ! -e " + p + " ] && [ ! -h " + p + " ]";
    const std::string trashIsTheUsers = "[ -n \"$(/usr/bin/find . -maxdepth 0 -type d -user " +
                                        std::to_string(::getuid()) + " 2>/dev/null)\" ]";
    const std::string rename = "/usr/bin/perl -e 'rename($ARGV[0], $ARGV[1]) or exit 1' -- ";
    const std::string line = present + " && ( cd -P " + f + " && [ \"$(pwd -P)\" = " + f + " ] ) && " +
                             AdminPrompt::nothingMountedTest(folder / name) + " && ( cd -P " + t +
                             " && [ \"$(pwd -P)\" = " + t + " ] && " + trashIsTheUsers + " && [ ! -e " + d +
                             " ] && [ ! -h " + d + " ] && " + rename + p + " " + d + " && " + gone + " && { [ -e " +
                             d + " ] || [ -h " + d + " ]; } )";
    return {line, (trash / fresh).string()};
}

Trashed trash(const std::vector<std::string>& paths, const Environment& env) {
    const fs::path& home = env.home;
    const AdminRunner& run = env.admin;
    std::vector<std::string> kept = qualifying(paths, trashRoots, env.root);
    // A path given twice is one item: a second move would only fail.
    for (auto it = kept.begin(); it != kept.end();)
        it = std::find(kept.begin(), it, *it) != it ? kept.erase(it) : it + 1;
    // No prompt for a Trash that is already not the user's folder.
    if (kept.empty() || Trash::obstructed(home)) return {};

    std::map<std::string, std::string> destinations;
    std::string line;
    std::set<std::string> names;
    for (const std::string& path : kept) {
        // Two items of one name must not be given the same fresh name.
        const fs::path folder = checkedFolder(path, trashRoots, env.root);
        TrashMove move = trashMove(path, home, folder);
        for (int attempt = 0; attempt < 16 && names.contains(move.destination); ++attempt)
            move = trashMove(path, home, folder);
        names.insert(move.destination);
        destinations[path] = move.destination;
        if (!line.empty()) line += "; ";
        line += move.line;
    }

    // The moves are joined with "; ", so the line's status tells only of the
    // last one; what left its place and arrived in the Trash is the answer for
    // each (a name the user took meanwhile stands there too, but the item
    // stayed where it was).
    Trashed done;
    done.answer = run(line);
    for (auto it = destinations.begin(); it != destinations.end();) {
        if (!FileIO::entryExists(it->first) && FileIO::entryExists(it->second))
            ++it;
        else
            it = destinations.erase(it);
    }
    done.arrived = std::move(destinations);
    return done;
}

}  // namespace AdminTask
