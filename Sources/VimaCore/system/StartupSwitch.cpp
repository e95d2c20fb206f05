/*
 * Switches launchd jobs on or off, and removes them, by building launchctl shell lines. A user
 * agent's line runs as the user through zsh, and other scopes go through the administrator
 * closure. trySet() turns each kind of failure into a sentence for the user. remove() switches the
 * job off whatever that returns and then moves the property list to the Trash.
 */
#include "system/StartupSwitch.h"

#include <unistd.h>

#include "foundation/Localization.h"
#include "platform/Trash.h"

namespace fs = std::filesystem;

namespace {

constexpr double userShellTimeout = 15;

// The launchctl verb pair for one direction: toggle changes the job's enabled state, and load
// starts or stops it right away.
struct Verbs {
    const char* toggle;
    const char* load;
};
constexpr Verbs onVerbs{"enable", "bootstrap"};
constexpr Verbs offVerbs{"disable", "bootout"};

// The target is "<domain>/<label>", for example gui/501/<label>, with the label quoted for the
// shell.
std::string toggleCommand(const BackgroundItem& item, bool on, std::uint32_t uid) {
    const Verbs& v = on ? onVerbs : offVerbs;
    return std::string("/bin/launchctl ") + v.toggle + " " + StartupSwitch::domain(item, uid) + "/" +
           shellQuote(item.label);
}

// Loading names the property list path rather than the label, and launchctl's complaints are
// discarded, since a job that is already in the wanted state is not a failure here.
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

}  // namespace

namespace StartupSwitch {

// Only user agents, system agents and system daemons qualify, and each must have a label, because
// the launchctl target is built from the label.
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
    // The trailing true makes the braces end in success, so the line's status is that of the
    // toggle alone.
    return toggleCommand(item, on, uid) + " && { " + loadCommand(item, on, uid) + "; true; }";
}

// Succeeds exactly when trySet() has no reason to give.
bool set(const BackgroundItem& item, bool on, const Environment& env) { return !trySet(item, on, env); }

// The user id is the current process's, so user agents are addressed in that user's gui domain.
std::optional<std::string> trySet(const BackgroundItem& item, bool on, const Environment& env) {
    const AdminRunner& admin = env.admin;
    if (!canSwitch(item))
        return T("Only a launchd job with a label can be switched.", "레이블이 있는 launchd 작업만 켜고 끌 수 있습니다.");
    std::string line = lines(item, on, userId());
    if (item.scope == BackgroundItem::Scope::userAgent) {
        const ShellResult r = runZshLine(*env.runner(userShellTimeout), line);
        if (r.status == 0) return std::nullopt;
        if (r.timedOut) return T("launchctl did not answer in time.", "launchctl이 제때 응답하지 않았습니다.");
        if (r.status == ShellResult::couldNotStart)
            return T("launchctl could not be started.", "launchctl을 실행하지 못했습니다.");
        // launchctl's first line of complaint says why, in its own words.
        std::string said = r.stderrText.empty() ? r.stdoutText : r.stderrText;
        // Only the first line is kept, with trailing blanks and carriage returns trimmed.
        said = said.substr(0, said.find('\n'));
        while (!said.empty() && (said.back() == ' ' || said.back() == '\r')) said.pop_back();
        // When launchctl printed nothing, the numeric exit status is reported instead.
        if (!said.empty()) return said;
        const std::string status = std::to_string(r.status);
        return T("launchctl ended with status " + status + ".", "launchctl이 상태 " + status + "로 끝났습니다.");
    }
    const AdminAnswer answer = admin(line);
    if (answer) return std::nullopt;
    if (answer.kind == AdminAnswer::Kind::notShown) return promptNotShown();
    return T("The administrator's approval was not given, or launchctl refused the change.",
             "관리자 승인을 받지 못했거나 launchctl이 변경을 거부했습니다.");
}

std::string promptNotShown() {
    return T("The administrator prompt could not be shown.", "관리자 확인 창을 띄우지 못했습니다.");
}

// Returns false without running anything when the job cannot be switched.
AdminAnswer remove(const BackgroundItem& item, const Environment& env, const UserTrash& trash) {
    const fs::path& home = env.home;
    const AdminRunner& admin = env.admin;
    if (!canSwitch(item)) return false;
    std::string off = offLineForRemoval(item, userId());
    if (item.scope == BackgroundItem::Scope::userAgent) {
        // The result of switching off is ignored: removal counts as done only by whether the
        // property list went to the Trash.
        runZshLine(*env.runner(userShellTimeout), off);
        return trash ? trash(item.path) : Trash::moveToTrash(item.path, home).ok();
    }
    // No prompt for a Trash that is already not the user's folder, nor for a
    // path that could reach past the property list.
    if (Trash::obstructed(home) || !AdminTask::namesEntry(item.path)) return false;
    // The off line and the move run in one administrator call, so only one prompt is shown.
    return admin(off + "; " + AdminTask::trashMove(item.path, home).line);
}

}  // namespace StartupSwitch
