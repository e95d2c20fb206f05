#include "system/StartupSwitch.h"

#include <unistd.h>

#include <system_error>

#include "platform/Trash.h"

namespace fs = std::filesystem;

namespace {

constexpr double userShellTimeout = 15;

struct Verbs {
    const char* toggle;
    const char* load;
};
constexpr Verbs onVerbs{"enable", "bootstrap"};
constexpr Verbs offVerbs{"disable", "bootout"};

std::string toggleCommand(const BackgroundItem& item, bool on, std::uint32_t uid) {
    const Verbs& v = on ? onVerbs : offVerbs;
    return std::string("/bin/launchctl ") + v.toggle + " " + StartupSwitch::domain(item, uid) + "/" +
           shellQuote(item.label);
}

std::string loadCommand(const BackgroundItem& item, bool on, std::uint32_t uid) {
    const Verbs& v = on ? onVerbs : offVerbs;
    return std::string("/bin/launchctl ") + v.load + " " + StartupSwitch::domain(item, uid) + " " +
           shellQuote(item.path) + " 2>/dev/null";
}

// Removal tries both halves whatever the first one says: what counts there
// is whether the property list left its folder.
std::string offLineForRemoval(const BackgroundItem& item, std::uint32_t uid) {
    return toggleCommand(item, false, uid) + "; " + loadCommand(item, false, uid) + "; true";
}

std::uint32_t userId() { return static_cast<std::uint32_t>(getuid()); }

// Where a system item's property list goes in the user's Trash: the folder
// itself, or a free "name N.ext" when the Trash already holds that name, so
// that the forced move never replaces the user's file.
std::string trashDestination(const fs::path& plist, const fs::path& home) {
    fs::path trash = home / ".Trash";
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(trash / plist.filename(), ec))) return shellQuote(trash.string()) + "/";
    std::string stem = plist.stem().string();
    std::string ext = plist.extension().string();
    for (int n = 2;; ++n) {
        fs::path candidate = trash / (stem + " " + std::to_string(n) + ext);
        if (!fs::exists(fs::symlink_status(candidate, ec))) return shellQuote(candidate.string());
    }
}

}  // namespace

namespace StartupSwitch {

bool canSwitch(const BackgroundItem& item) {
    using S = BackgroundItem::Scope;
    bool launchd = item.scope == S::userAgent || item.scope == S::systemAgent || item.scope == S::systemDaemon;
    return launchd && !item.label.empty();
}

std::string domain(const BackgroundItem& item, std::uint32_t uid) {
    if (item.scope == BackgroundItem::Scope::systemDaemon) return "system";
    return "gui/" + std::to_string(uid);
}

std::string lines(const BackgroundItem& item, bool on, std::uint32_t uid) {
    return toggleCommand(item, on, uid) + " && { " + loadCommand(item, on, uid) + "; true; }";
}

bool set(const BackgroundItem& item, bool on, const AdminRunner& admin, const CommandRunner* shell) {
    if (!canSwitch(item)) return false;
    std::string line = lines(item, on, userId());
    if (item.scope == BackgroundItem::Scope::userAgent) {
        ShellResult r = shell ? shell->run(line) : ZshRunner(userShellTimeout).run(line);
        return r.status == 0;
    }
    return admin(line);
}

bool remove(const BackgroundItem& item, const fs::path& home, const AdminRunner& admin, const CommandRunner* shell) {
    if (!canSwitch(item)) return false;
    std::string off = offLineForRemoval(item, userId());
    if (item.scope == BackgroundItem::Scope::userAgent) {
        if (shell) {
            shell->run(off);
        } else {
            ZshRunner(userShellTimeout).run(off);
        }
        return Trash::moveToTrash(item.path, home).ok();
    }
    // Run as root, the move would follow a link put in the Trash's place.
    if (Trash::obstructed(home)) return false;
    return admin(off + "; /bin/mv -f " + shellQuote(item.path) + " " + trashDestination(item.path, home));
}

}  // namespace StartupSwitch
