/*
 * Finds the traces that Safari, the Chromium-family browsers, Firefox and macOS leave in a home
 * folder, and sends the chosen ones to the Trash. `scan` builds candidate paths for each browser
 * and kind, and `group` keeps only those that exist, summing their sizes into one item per browser
 * and kind. `remove` flattens the items into clean items tagged with each item's id and hands them
 * to the trash manager in one call. Saved Wi-Fi networks are listed through networksetup with a
 * runner and forgotten through an administrator command whose network name is shell-quoted.
 */
#include "protection/PrivacyScanner.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>

#include "base/FileIO.h"
#include "base/Shell.h"
#include "base/Text.h"
#include "foundation/Localization.h"
#include "foundation/Sizer.h"
#include "protection/ChromiumBrowsers.h"

namespace fs = std::filesystem;
using Kind = PrivacyItem::Kind;

namespace {

// A kind's stable name, used in ids and parsed back by `privacyKind`, with its title and detail in
// English and Korean.
struct KindRow {
    std::string_view name;
    std::string_view titleEn;
    std::string_view titleKo;
    std::string_view detailEn;
    std::string_view detailKo;
};

// In the order of the enumeration.
constexpr KindRow kindRows[] = {
    {"history", "Browsing history", "방문 기록", "The list of pages you visited. Address suggestions start fresh.",
     "방문한 페이지 목록입니다. 주소 추천이 처음부터 다시 시작됩니다."},
    {"cookies", "Cookies", "쿠키", "Small files sites keep to remember you. You will be signed out of websites.",
     "사이트가 사용자를 기억하려고 남기는 작은 파일입니다. 웹사이트에서 로그아웃됩니다."},
    {"downloads", "Download history", "다운로드 기록", "The list of files you downloaded. The files themselves stay.",
     "다운로드한 파일 목록입니다. 파일 자체는 그대로 남습니다."},
    {"autofill", "Autofill form values", "자동 완성 값",
     "Names, addresses and other values typed into forms. Saved passwords are not touched.",
     "양식에 입력한 이름, 주소 등의 값입니다. 저장된 암호는 건드리지 않습니다."},
    {"searches", "Search terms", "검색어", "Words typed into the search field.", "검색창에 입력한 단어입니다."},
    {"session", "Last session's tabs", "지난 세션의 탭", "The tabs the browser reopens at the next start.",
     "다음에 브라우저를 시작할 때 다시 열리는 탭입니다."},
    {"recent", "Recent items", "최근 항목", "Recently opened documents, apps and servers in the Apple menu and Finder.",
     "Apple 메뉴와 Finder에 있는 최근에 연 문서, 앱, 서버입니다."},
};

// Each list is paired with each extension, giving eight candidate files.
constexpr std::string_view recentLists[] = {"RecentDocuments", "RecentApplications", "RecentServers", "RecentHosts"};
// The newer format first: a Mac that has both still reads the sfl3 file.
constexpr std::string_view recentExtensions[] = {"sfl3", "sfl2"};
// The SQLite files that may sit beside a database, listed so they are counted and trashed with it.
constexpr std::string_view sidecars[] = {"-wal", "-shm", "-journal"};
constexpr std::string_view chromiumSession[] = {"/Sessions", "/Current Session", "/Current Tabs", "/Last Session",
                                                "/Last Tabs"};

constexpr const char* wifiTool = "/usr/sbin/networksetup";
constexpr double wifiTimeout = 15;

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Candidates that are not there are skipped, so a browser that was never used gives no item. The
// paths keep the candidates' order, and `bytes` is the sum of what Sizer reports for each one.
void group(std::vector<PrivacyItem>& out, std::string_view browser, std::optional<std::string> bundleID, Kind kind,
           const std::vector<std::string>& candidates) {
    PrivacyItem item{std::string(browser), std::move(bundleID), kind, {}, 0};
    for (const std::string& candidate : candidates) {
        // A dangling link is still something the browser left behind.
        if (!FileIO::entryExists(candidate)) continue;
        item.paths.push_back(candidate);
        item.bytes += Sizer::size(candidate).bytes;
    }
    if (!item.paths.empty()) out.push_back(std::move(item));
}

// For a Chromium folder only "Default" and "Profile …" entries count, which leaves out the
// browser's shared files. For Firefox every entry in Profiles is taken. A folder that cannot be
// listed gives no profiles.
std::vector<std::string> profiles(const std::string& folder, bool chromium) {
    std::vector<std::string> out;
    const auto names = FileIO::names(folder);
    if (!names) return out;
    for (const std::string& entry : *names)
        if (!chromium || entry == "Default" || entry.starts_with("Profile ")) out.push_back(folder + "/" + entry);
    return out;
}

// The device goes into the administrator command unquoted, so only a non-empty run of letters and
// digits such as "en0" is accepted.
bool plainDevice(std::string_view device) {
    return !device.empty() &&
           std::all_of(device.begin(), device.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

}  // namespace

// Indexes `kindRows` directly, so it relies on the kind being one of the enumeration's values.
std::string_view name(Kind kind) { return kindRows[static_cast<std::size_t>(kind)].name; }

// The reverse of `name`; any text that is not one of the names gives nothing.
std::optional<Kind> privacyKind(std::string_view raw) {
    for (Kind kind : PrivacyItem::allKinds)
        if (name(kind) == raw) return kind;
    return std::nullopt;
}

std::string title(Kind kind) {
    const KindRow& row = kindRows[static_cast<std::size_t>(kind)];
    return T(row.titleEn, row.titleKo);
}

std::string detail(Kind kind) {
    const KindRow& row = kindRows[static_cast<std::size_t>(kind)];
    return T(row.detailEn, row.detailKo);
}

// For example "Safari:history". `remove` uses it as the group of every file of the item.
std::string PrivacyItem::id() const { return browser + ":" + std::string(name(kind)); }
std::string PrivacyItem::title() const { return ::title(kind); }
std::string PrivacyItem::detail() const { return ::detail(kind); }

// "…/History" gives four paths: the file itself, then "-wal", "-shm" and "-journal".
std::vector<std::string> PrivacyScanner::withSidecars(const std::string& database) {
    std::vector<std::string> out{database};
    for (std::string_view suffix : sidecars) out.push_back(database + std::string(suffix));
    return out;
}

// Items come in a fixed order: Safari, then each Chromium browser in the order of its table, then
// Firefox, then the macOS recent items. Within a browser they follow the order of its `group`
// calls.
std::vector<PrivacyItem> PrivacyScanner::scan() const {
    const std::string L = (home / "Library").string();
    const std::string S = L + "/Safari";
    const std::string C = L + "/Containers/com.apple.Safari/Data/Library";
    std::vector<PrivacyItem> out;

    const std::string safari = "com.apple.Safari";
    group(out, "Safari", safari, Kind::history, withSidecars(S + "/History.db"));
    // Both the sandbox container's cookie file and the older one under Library are candidates;
    // each that exists is kept.
    group(out, "Safari", safari, Kind::cookies,
          {C + "/Cookies/Cookies.binarycookies", L + "/Cookies/Cookies.binarycookies"});
    group(out, "Safari", safari, Kind::downloads, {S + "/Downloads.plist"});
    group(out, "Safari", safari, Kind::autofill, {S + "/Form Values"});
    group(out, "Safari", safari, Kind::session, {S + "/LastSession.plist"});

    for (const ChromiumBrowser& browser : chromiumBrowsers) {
        const auto found = profiles(L + "/Application Support/" + std::string(browser.folder), true);
        if (found.empty()) continue;
        // The paths of all profiles are gathered first, so a browser gets one item per kind
        // however many profiles it has.
        std::vector<std::string> history, cookies, autofill, session;
        for (const std::string& P : found) {
            append(history, withSidecars(P + "/History"));
            // "Visited Links" and "Top Sites" are plain files with no sidecars, so they are added
            // directly.
            history.push_back(P + "/Visited Links");
            history.push_back(P + "/Top Sites");
            append(cookies, withSidecars(P + "/Cookies"));
            append(cookies, withSidecars(P + "/Network/Cookies"));
            append(autofill, withSidecars(P + "/Web Data"));
            for (std::string_view name : chromiumSession) session.push_back(P + std::string(name));
        }
        const std::string bundle(browser.bundleID);
        group(out, browser.browser, bundle, Kind::history, history);
        group(out, browser.browser, bundle, Kind::cookies, cookies);
        group(out, browser.browser, bundle, Kind::autofill, autofill);
        group(out, browser.browser, bundle, Kind::session, session);
    }

    if (const auto found = profiles(L + "/Application Support/Firefox/Profiles", false); !found.empty()) {
        std::vector<std::string> history, cookies, autofill, session;
        for (const std::string& P : found) {
            append(history, withSidecars(P + "/places.sqlite"));
            append(history, withSidecars(P + "/favicons.sqlite"));
            append(cookies, withSidecars(P + "/cookies.sqlite"));
            append(autofill, withSidecars(P + "/formhistory.sqlite"));
            // "sessionstore-backups" is a folder; `group` counts its whole size.
            session.push_back(P + "/sessionstore.jsonlz4");
            session.push_back(P + "/sessionstore-backups");
        }
        const std::string bundle = "org.mozilla.firefox";
        group(out, "Firefox", bundle, Kind::history, history);
        group(out, "Firefox", bundle, Kind::cookies, cookies);
        group(out, "Firefox", bundle, Kind::autofill, autofill);
        group(out, "Firefox", bundle, Kind::session, session);
    }

    std::vector<std::string> recent;
    for (std::string_view list : recentLists)
        for (std::string_view extension : recentExtensions)
            recent.push_back(L + "/Application Support/com.apple.sharedfilelist/com.apple.LSSharedFileList." +
                             std::string(list) + "." + std::string(extension));
    // The recent lists belong to no application, so the item has no bundle identifier.
    group(out, "macOS", std::nullopt, Kind::recent, recent);
    return out;
}

// An empty list, or items with no paths, still reach `trash.trash` with nothing to move.
TrashOutcome PrivacyScanner::remove(const std::vector<PrivacyItem>& items, const TrashManager& trash) {
    std::vector<CleanItem> cleanItems;
    for (const PrivacyItem& item : items) {
        for (const std::string& path : item.paths) {
            CleanItem clean = CleanItem::file(path);
            // Traces go to the Trash, never straight away, whatever folder
            // they lie in: the user may want a history back.
            clean.kind = LeftoverKind::other;
            clean.group = item.id();
            cleanItems.push_back(std::move(clean));
        }
    }
    return trash.trash(cleanItems);
}

// A non-zero exit status gives an empty list, the same as a device with no saved networks.
std::vector<std::string> PrivacyScanner::wifiNetworks(const std::string& device,
                                                     const Environment::RunnerFor& runnerFor) {
    const ShellResult listed =
        runnerFor(wifiTimeout, nullptr)->run(wifiTool, {"-listpreferredwirelessnetworks", device});
    if (listed.status != 0) return {};
    // Lines that are blank after trimming spaces and tabs are dropped, so a trailing newline adds
    // no empty name.
    const auto lines = Text::pieces(listed.stdoutText, '\n');
    std::vector<std::string> networks;
    // The first line is the tool's heading ("Preferred networks on en0:").
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (std::string name(Text::trimmed(lines[i], " \t")); !name.empty()) networks.push_back(std::move(name));
    return networks;
}

// Gives nothing when the device is not plain, so `forgetWifi` runs nothing.
std::optional<std::string> PrivacyScanner::forgetWifiLine(const std::string& network, const std::string& device) {
    if (!plainDevice(device)) return std::nullopt;
    // Whoever runs a network names it: the name is one quoted word whatever
    // it holds, each of its own quotes closing, escaping and reopening.
    return std::string(wifiTool) + " -removepreferredwirelessnetwork " + device + " " + shellQuote(network);
}

// False both when the command line is refused and when the administrator runner reports failure.
bool PrivacyScanner::forgetWifi(const std::string& network, const std::string& device, const AdminRunner& admin) {
    const auto line = forgetWifiLine(network, device);
    return line && admin(*line);
}
