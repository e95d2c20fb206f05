/*
 * Turns the Performance page's state into the words, icons, tones and buttons the views show. Each
 * sentence is given in English and Korean to T(), or with a count to Tn(). face() and pane()
 * choose what the page shows from whether a list exists and which pane or anchor the model asks
 * for. tiles() and summary() total a BackgroundScan, and the per-scope and per-item functions read
 * one scope or BackgroundItem at a time. Scope icons and notes come from one table, with a
 * fallback for scopes the table lacks.
 */
#include "screens/performance/PerformanceText.h"

#include <algorithm>

#include "foundation/Localization.h"
#include "model/Integrations.h"
#include "system/StartupSwitch.h"

namespace PerformanceText {

namespace {

using Scope = BackgroundItem::Scope;
using std::to_string;

// One row of the scope table: the scope it describes, its icon name and the same note in English
// and Korean.
struct ScopeLook {
    Scope scope;
    const char* icon;
    const char* english;
    const char* korean;
};

// Scopes without an entry take the login icon and have no note.
const ScopeLook kScopes[] = {
    {Scope::loginItem, "log-in",
     "Apps and helpers macOS opens when you log in. An item whose app was deleted or sits in the Trash is left over; "
     "switch it off in System Settings.",
     "로그인할 때 macOS가 여는 앱과 도우미입니다. 앱이 지워졌거나 휴지통에 있는 항목은 남아 있는 등록일 뿐이니 시스템 "
     "설정에서 끄세요."},
    {Scope::insideApps, "layout-grid",
     "Helpers an app carries inside itself. macOS lets the app switch them on; the switch is in System Settings.",
     "앱이 자기 안에 넣어 둔 도우미입니다. 앱이 켤 수 있고, 스위치는 시스템 설정에 있습니다."},
    {Scope::scheduled, "calendar-clock", "Commands this account's crontab runs on a schedule.",
     "이 계정의 crontab이 정해진 시각에 실행하는 명령입니다."},
    {Scope::profile, "sliders-horizontal",
     "Profiles installed for this account. Profiles for the whole computer need an administrator to list.",
     "이 계정에 설치된 프로파일입니다. 컴퓨터 전체의 프로파일은 관리자만 볼 수 있습니다."},
    {Scope::browserExtension, "puzzle",
     "Extensions run inside your browser and can read the pages you visit when you allow it.",
     "확장 프로그램은 브라우저 안에서 실행되며, 허용하면 방문한 페이지를 읽을 수 있습니다."},
    {Scope::other, "package",
     "Listed by KnockKnock (Objective-See, GPL-3.0), which Kelvra Vima runs unchanged as its own program. Apple's own "
     "items are left out.",
     "Kelvra Vima가 그대로 따로 실행하는 KnockKnock(Objective-See, GPL-3.0)이 찾은 항목입니다. Apple 자체 항목은 "
     "뺐습니다."},
};

// Linear search of kScopes; returns nullptr for a scope with no row, which scopeIcon and scopeNote
// turn into their defaults.
const ScopeLook* look(Scope scope) {
    const auto found = std::find_if(std::begin(kScopes), std::end(kScopes),
                                    [scope](const ScopeLook& each) { return each.scope == scope; });
    return found == std::end(kScopes) ? nullptr : found;
}

std::string count(std::size_t n) { return to_string(n); }

}  // namespace

// An empty optional never equals the anchor, so having no scroll target gives false.
bool ownAnchor(const std::optional<std::string>& scrollTo) { return scrollTo == kItemsAnchor; }

// hasList is checked first, so with no list the intro shows even when a pane is named. Example:
// with hasList true and perfOpen empty, scrollTo "background" gives the pane, while any other
// anchor gives the overview.
Face face(bool hasList, const std::optional<std::string>& perfOpen, const std::optional<std::string>& scrollTo) {
    if (!hasList) return Face::intro;
    if (perfOpen || ownAnchor(scrollTo)) return Face::pane;
    return Face::overview;
}

// Only "maint" picks the maintenance pane; "items", any other value and an empty optional all give
// the items pane.
Pane pane(const std::optional<std::string>& perfOpen) {
    return perfOpen == "maint" ? Pane::maintenance : Pane::items;
}

// Background items are every scanned item minus the login ones, so the two counts add up to the
// scan's total. For example, 10 items with 3 login items give tiles of 3 and 7. ticked is shown as
// given, and the last field of each tile is the pane name the model is set to.
std::vector<Tile> tiles(std::size_t ticked, const BackgroundScan& scan) {
    const std::size_t login = scan.itemsIn(Scope::loginItem).size();
    const std::size_t others = scan.items.size() - login;
    // Tn takes a signed 64-bit count, so each size is converted before it is passed.
    const auto n = [](std::size_t each) { return static_cast<std::int64_t>(each); };
    return {
        {"maint", "wrench",
         Tn(n(ticked), "1 Maintenance Task Recommended", count(ticked) + " Maintenance Tasks Recommended",
            "권장 유지보수 작업 " + count(ticked) + "개"),
         T("Free up RAM, flush DNS and run the scripts macOS runs at night.",
           "RAM을 비우고 DNS를 비우고 macOS가 밤에 돌리는 스크립트를 실행합니다."),
         "maint"},
        {"login", "log-in",
         Tn(n(login), "1 Login Item", count(login) + " Login Items", "로그인 항목 " + count(login) + "개"),
         T("Apps that open when you log in.", "로그인할 때 열리는 앱입니다."), "items"},
        {"background", "layers",
         Tn(n(others), "1 Background Item", count(others) + " Background Items",
            "백그라운드 항목 " + count(others) + "개"),
         T("Helpers that run without a window. Switch off the ones you do not need.",
           "창 없이 도는 도우미입니다. 필요 없는 것은 끄세요."),
         "items"},
    };
}

// Before a run there is no tag. After it, a failure gives the warn-toned "Not done", and anything
// else gives the good-toned "Done".
std::optional<Tag> runTag(bool ran, bool failed) {
    if (!ran) return std::nullopt;
    if (failed) return Tag{T("Not done", "안 됨"), "warn"};
    return Tag{T("Done", "완료"), "good"};
}

std::string taskDetail(MaintenanceTask task, const std::optional<std::string>& failure) {
    return failure ? *failure : MaintenanceTasks::detail(task);
}

// promptUnshown only changes the note when a prompt can be asked for. Without a prompt, the reason
// from noAdministratorPrompt() is spliced into both languages.
std::string maintenanceNote(bool canAsk, bool promptUnshown) {
    if (canAsk && promptUnshown)
        return T("Tasks marked Administrator cannot run for now: the administrator prompt could not be shown when it "
                 "was last asked for.",
                 "관리자 표시가 있는 작업은 지금은 실행할 수 없습니다. 지난번에 관리자 확인 창을 띄우지 못했습니다.");
    if (canAsk)
        return T("Tasks marked Administrator ask for your password once, together.",
                 "관리자 표시가 있는 작업은 함께 한 번만 암호를 묻습니다.");
    const std::string why = noAdministratorPrompt();
    return T("Tasks marked Administrator cannot run here: " + why + ".",
             "관리자 표시가 있는 작업은 여기서 실행할 수 없습니다. " + why + ".");
}

// The sentence about items pointing at absent programs is appended only when scan.missing() is
// above zero, so a scan with none gives just the first sentence.
std::string summary(const BackgroundScan& scan) {
    const std::string n = count(scan.items.size());
    std::string text = Tn(static_cast<std::int64_t>(scan.items.size()),
                          "1 item can start a program without you opening it.",
                          n + " items can start a program without you opening it.",
                          "직접 열지 않아도 프로그램을 시작할 수 있는 항목이 " + n + "개 있습니다.");
    if (const std::int64_t missing = scan.missing(); missing > 0) {
        const std::string m = to_string(missing);
        text += " " + Tn(missing, "1 points to a program that is no longer on this Mac.",
                         m + " point to a program that is no longer on this Mac.", m + "개는 이 맥에 없는 프로그램을 가리킵니다.");
    }
    return text;
}

// Scopes keep the order of BackgroundItem::allScopes. Those whose name ends in "Agent", and
// systemDaemon, are kept even with no items; any other scope is dropped while empty.
std::vector<Scope> shownScopes(const BackgroundScan& scan) {
    std::vector<Scope> shown;
    for (Scope scope : BackgroundItem::allScopes) {
        const bool launchd = std::string_view(name(scope)).ends_with("Agent") || scope == Scope::systemDaemon;
        if (launchd || !scan.itemsIn(scope).empty()) shown.push_back(scope);
    }
    return shown;
}

std::string scopeIcon(Scope scope) {
    const ScopeLook* found = look(scope);
    return found ? found->icon : "log-in";
}

std::string scopeNote(Scope scope) {
    const ScopeLook* found = look(scope);
    return found ? T(found->english, found->korean) : std::string();
}

// Checks run in order, and a missing program comes before everything else; a path containing
// "/.Trash/" narrows that to the Trash tag. An item with no program path gets no tag unless it is
// in insideApps, which goes on to the signer tags. A signer of exactly "Apple" gets the Apple tag,
// and any other signer is shown as a team name.
std::optional<Tag> programTag(const BackgroundItem& item) {
    if (item.programMissing) {
        if (item.program.value_or("").find("/.Trash/") != std::string::npos)
            return Tag{T("Program is in the Trash", "프로그램이 휴지통에 있음"), "warn"};
        return Tag{T("Program is missing", "프로그램 없음"), "warn"};
    }
    if (!item.program && item.scope != Scope::insideApps) return std::nullopt;
    if (!item.signer) return Tag{T("Unsigned or a script", "서명 없음 또는 스크립트"), "ink2"};
    if (*item.signer == "Apple") return Tag{T("Signed by Apple", "Apple 서명"), "ink2"};
    return Tag{T("Team " + *item.signer, "팀 " + *item.signer), "ink2"};
}

// enabled is optional, so only an explicit false gives the off tag. It is checked before
// runAtLoad, so an item that is off and also set to run at load shows as off.
std::optional<Tag> startTag(const BackgroundItem& item) {
    if (item.enabled == false) return Tag{T("Off in System Settings", "시스템 설정에서 꺼짐"), "ink2"};
    if (item.runAtLoad) return Tag{T("Starts at login", "로그인 때 시작"), "ink2"};
    return std::nullopt;
}

// Each failing state has its own sentence; ran and the count_ end marker fall through to the empty
// string after the switch.
std::string otherPlacesReason(KnockKnock::State state) {
    using State = KnockKnock::State;
    switch (state) {
    case State::missing:
        return T("KnockKnock, the program that lists shell start-up files, extensions, plugins and scripts, is not in "
                 "this copy of Kelvra Vima.",
                 "셸 시작 파일, 확장, 플러그인, 스크립트를 찾는 KnockKnock이 이 Kelvra Vima에 없습니다.");
    case State::timedOut:
        return T("KnockKnock did not finish within 4 minutes, so it was stopped.",
                 "KnockKnock이 4분 안에 끝나지 않아 중단했습니다.");
    case State::stopped: return T("The listing was stopped.", "확인을 멈췄습니다.");
    case State::failed: return T("KnockKnock could not run on this Mac.", "이 맥에서 KnockKnock을 실행하지 못했습니다.");
    case State::ran:
    case State::count_: break;
    }
    return {};
}

std::string unreadableLine(std::size_t n) {
    return Tn(static_cast<std::int64_t>(n), "1 entry could not be read.", count(n) + " entries could not be read.",
              count(n) + "개 항목은 읽지 못했습니다.");
}

std::string switchLabel(const std::string& label) { return T("Starts " + label, label + " 시작"); }

// toggle comes from StartupSwitch::canSwitch, and remove also needs the program to still exist, so
// an item that cannot be switched is never removable. trash is offered only for a missing program
// in the userAgent scope, and reveal only when the item's path is absolute.
Actions actions(const BackgroundItem& item) {
    Actions offered;
    offered.toggle = StartupSwitch::canSwitch(item);
    offered.remove = offered.toggle && !item.programMissing;
    offered.trash = item.programMissing && item.scope == Scope::userAgent;
    offered.reveal = item.path.starts_with("/");
    return offered;
}

bool shownOn(const BackgroundItem& item) { return item.enabled.value_or(true); }

// Failures are keyed by item id, and no entry means an empty string. Example: an item whose
// enabled is unset or true, with a recorded switch failure, reads "Could not turn it off: "
// followed by the stored reason.
std::string rowFailure(const BackgroundItem& item, const StartupFailures& failures) {
    const auto found = failures.find(item.id());
    if (found == failures.end()) return {};
    const std::string& why = found->second.why;
    if (found->second.action == StartupFailure::Action::remove)
        return T("Could not remove it: " + why, "제거하지 못했습니다: " + why);
    // The switch shows the state before the try: it was meant to turn over.
    return shownOn(item) ? T("Could not turn it off: " + why, "끄지 못했습니다: " + why)
                         : T("Could not turn it on: " + why, "켜지 못했습니다: " + why);
}

}  // namespace PerformanceText
