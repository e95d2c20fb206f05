#include "protection/Permissions.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <map>
#include <system_error>
#include <unordered_set>
#include <variant>

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>
#include <nlohmann/json.hpp>

#include "base/FileIO.h"
#include "base/RunFolder.h"
#include "base/Shell.h"
#include "base/SqliteCalls.h"
#include "foundation/Environment.h"
#include "foundation/Iso8601.h"
#include "foundation/Localization.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

struct ServiceRow {
    std::string_view key;
    std::string_view titleEn;
    std::string_view titleKo;
    std::string_view whyEn;
    std::string_view whyKo;
    std::string_view pane;
};

constexpr ServiceRow serviceRows[] = {
    {"kTCCServiceSystemPolicyAllFiles", "Full Disk Access", "전체 디스크 접근",
     "Can read and change every file, mail and message on this Mac.",
     "이 Mac의 모든 파일, 메일, 메시지를 읽고 바꿀 수 있습니다.", "Privacy_AllFiles"},
    {"kTCCServiceAccessibility", "Accessibility", "손쉬운 사용",
     "Can control your Mac: click, type and read what is on screen.",
     "Mac을 제어할 수 있습니다: 클릭하고, 입력하고, 화면의 내용을 읽습니다.", "Privacy_Accessibility"},
    {"kTCCServiceListenEvent", "Input Monitoring", "입력 모니터링", "Can see every key you press, in every app.",
     "모든 앱에서 누르는 모든 키를 볼 수 있습니다.", "Privacy_ListenEvent"},
    {"kTCCServiceScreenCapture", "Screen Recording", "화면 기록", "Can record what is on your screen.",
     "화면에 보이는 내용을 기록할 수 있습니다.", "Privacy_ScreenCapture"},
    {"kTCCServiceCamera", "Camera", "카메라", "Can turn on the camera.", "카메라를 켤 수 있습니다.",
     "Privacy_Camera"},
    {"kTCCServiceMicrophone", "Microphone", "마이크", "Can listen through the microphone.",
     "마이크로 소리를 들을 수 있습니다.", "Privacy_Microphone"},
    {"kTCCServiceAppleEvents", "Automation", "자동화", "Can control other apps on your behalf.",
     "사용자를 대신해 다른 앱을 제어할 수 있습니다.", "Privacy_Automation"},
    {"kTCCServiceAddressBook", "Contacts", "연락처", "Can read your contacts.", "연락처를 읽을 수 있습니다.",
     "Privacy_Contacts"},
    {"kTCCServiceCalendar", "Calendars", "캘린더", "Can read your calendar events.",
     "캘린더 일정을 읽을 수 있습니다.", "Privacy_Calendars"},
    {"kTCCServiceReminders", "Reminders", "미리 알림", "Can read your reminders.", "미리 알림을 읽을 수 있습니다.",
     "Privacy_Reminders"},
    {"kTCCServicePhotos", "Photos", "사진", "Can read your photo library.", "사진 보관함을 읽을 수 있습니다.",
     "Privacy_Photos"},
    {"kTCCServiceSystemPolicyDesktopFolder", "Desktop folder", "데스크탑 폴더", "Can read files on your Desktop.",
     "데스크탑의 파일을 읽을 수 있습니다.", "Privacy_FilesAndFolders"},
    {"kTCCServiceSystemPolicyDocumentsFolder", "Documents folder", "문서 폴더", "Can read files in Documents.",
     "문서 폴더의 파일을 읽을 수 있습니다.", "Privacy_FilesAndFolders"},
    {"kTCCServiceSystemPolicyDownloadsFolder", "Downloads folder", "다운로드 폴더", "Can read files in Downloads.",
     "다운로드 폴더의 파일을 읽을 수 있습니다.", "Privacy_FilesAndFolders"},
    {"kTCCServiceSystemPolicyRemovableVolumes", "Removable volumes", "외장 볼륨",
     "Can read USB drives and memory cards.", "USB 드라이브와 메모리 카드를 읽을 수 있습니다.",
     "Privacy_FilesAndFolders"},
    {"kTCCServiceSystemPolicyNetworkVolumes", "Network volumes", "네트워크 볼륨", "Can read shared network drives.",
     "공유 네트워크 드라이브를 읽을 수 있습니다.", "Privacy_FilesAndFolders"},
    {"kTCCServiceSpeechRecognition", "Speech Recognition", "음성 인식",
     "Can send what you say for speech recognition.", "음성 인식을 위해 말한 내용을 보낼 수 있습니다.",
     "Privacy_SpeechRecognition"},
};

constexpr std::array<std::string_view, 3> stateNames = {"read", "needsFullDiskAccess", "failed"};

constexpr std::string_view databaseInHome = "Library/Application Support/com.apple.TCC/TCC.db";
constexpr std::string_view servicePrefix = "kTCCService";
constexpr std::string_view settingsPrefix = "x-apple.systempreferences:com.apple.preference.security?";
constexpr std::string_view query = "SELECT service, client, auth_value, last_modified FROM access LIMIT ?1";
constexpr const char* resetTool = "/usr/bin/tccutil";
constexpr double resetTimeout = 15;
// The decisions that let the application use the service: allowed, and
// allowed for a limited part (the photos the user picked, say).
constexpr int allowedValue = 2;
constexpr int limitedValue = 3;

bool knownService(std::string_view key) {
    return std::any_of(std::begin(serviceRows), std::end(serviceRows),
                       [&](const ServiceRow& row) { return row.key == key; });
}

// The last component of a path, trailing slashes aside.
std::string lastComponent(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string appName(const std::string& client, const LaunchServices::Lookup& lookup) {
    if (client.starts_with('/')) return lastComponent(client);
    const std::vector<std::string> found = lookup ? lookup(client).value_or(std::vector<std::string>{}) : std::vector<std::string>{};
    if (found.empty()) return client;
    const std::string bundle = lastComponent(found.front());
    const std::string stem = fs::path(bundle).stem().string();
    return stem.empty() ? bundle : stem;
}

std::string lowercasedUnicode(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).toLower().toUTF8String(out);
    return out;
}

// Letters and numbers of any script, and ".", "-", "_": what a bundle
// identifier is made of, and nothing a shell or tccutil could read as more
// than one word or an option.
bool plainClient(std::string_view client) {
    if (client.empty() || client.starts_with('-')) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(client.data());
    const auto length = static_cast<std::int32_t>(client.size());
    for (std::int32_t at = 0; at < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        if (c < 0) return false;
        if (c == '.' || c == '-' || c == '_') continue;
        if ((U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) == 0) return false;
    }
    return true;
}

// Percent-encodes all but what may stand in a URL's path as it is.
std::string percentEncodedPath(std::string_view path) {
    static constexpr std::string_view kept = "-._~!$&'()*+,;=:@/";
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            kept.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

}  // namespace

std::vector<AppPermission> PermissionScan::allowed(std::string_view service) const {
    std::vector<AppPermission> out;
    for (const AppPermission& grant : grants)
        if (grant.service == service && grant.allowed) out.push_back(grant);
    return out;
}

std::string_view name(PermissionScan::State state) { return stateNames[static_cast<std::size_t>(state)]; }

std::optional<PermissionScan::State> permissionScanState(std::string_view raw) {
    for (std::size_t i = 0; i < stateNames.size(); ++i)
        if (stateNames[i] == raw) return static_cast<PermissionScan::State>(i);
    return std::nullopt;
}

void to_json(json& j, const AppPermission& grant) {
    j = json{{"service", grant.service}, {"client", grant.client}, {"allowed", grant.allowed}, {"appName", grant.appName}};
    if (grant.changed) j["changed"] = iso8601(*grant.changed);
}

void from_json(const json& j, AppPermission& grant) {
    grant.service = j.at("service").get<std::string>();
    grant.client = j.at("client").get<std::string>();
    grant.allowed = j.at("allowed").get<bool>();
    grant.appName = j.at("appName").get<std::string>();
    grant.changed.reset();
    if (auto it = j.find("changed"); it != j.end()) {
        grant.changed = parseIso8601(it->get<std::string>());
        if (!grant.changed) throw json::other_error::create(501, "changed is not an ISO-8601 date", &j);
    }
}

void to_json(json& j, const PermissionScan& scan) {
    j = json{{"state", name(scan.state)}, {"grants", scan.grants}, {"databases", scan.databases}, {"cut", scan.cut}};
}

void from_json(const json& j, PermissionScan& scan) {
    auto state = permissionScanState(j.at("state").get<std::string>());
    if (!state) throw json::other_error::create(501, "unknown permission scan state", &j);
    scan.state = *state;
    scan.grants = j.at("grants").get<std::vector<AppPermission>>();
    scan.databases = j.at("databases").get<int>();
    scan.cut = j.value("cut", false);
}

namespace Permissions {

const std::vector<Service>& services() {
    static const std::vector<Service> table = [] {
        std::vector<Service> out;
        for (const ServiceRow& row : serviceRows)
            out.push_back({std::string(row.key), T(row.titleEn, row.titleKo), T(row.whyEn, row.whyKo),
                           std::string(row.pane)});
        return out;
    }();
    return table;
}

fs::path userDatabase(const fs::path& home) { return home / databaseInHome; }

fs::path systemDatabase(const fs::path& root) { return root / databaseInHome; }

std::string databaseUri(const fs::path& database) { return "file:" + percentEncodedPath(database.string()); }

}  // namespace Permissions

namespace {

// How one database went.
enum class Found {
    read,
    // Nothing there: it holds no grants.
    absent,
    // The system refused to open it or to look into its folder: Full Disk
    // Access is what lets the program read it.
    refused,
    // There but not a database the program can read: a pipe, a device, a
    // folder, a damaged file, or one too large.
    unreadable,
};

// Far above any real database (a few hundred kilobytes): the copy is made
// in memory.
constexpr std::uint64_t kMostDatabaseBytes = 64u << 20;
// SQLite's files beside a database: changes not yet written into it (the
// write-ahead log), or the way back from a change cut short (the journal).
constexpr std::array<std::string_view, 2> kSidecars = {"-wal", "-journal"};
constexpr std::string_view kCopyName = "TCC.db";

Found whyNotOpened(const fs::path& database, int error) {
    if (error == EACCES || error == EPERM) return Found::refused;
    if (error != ENOENT && error != ENOTDIR) return Found::unreadable;
    // A folder that cannot be listed may hide the file it holds.
    const fs::path folder = database.parent_path();
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && !FileIO::names(folder) &&
        (errno == EACCES || errno == EPERM))
        return Found::refused;
    return Found::absent;
}

// The database copied, as the file checked here holds it, into a folder of
// this run's own, with its journal or write-ahead log when it has one:
// SQLite then reads the copy, never a path someone may have swapped for a
// pipe or a device since it was checked.
std::variant<RunFolder, Found> privateCopy(const fs::path& database) {
    UniqueFd fd = FileIO::openPlain(database);
    if (fd.fd < 0) return whyNotOpened(database, errno);
    const auto bytes = FileIO::read(fd.fd, kMostDatabaseBytes);
    auto folder = RunFolder::make(RunFolder::privacyPrefix);
    if (!bytes || !folder || !folder->put(kCopyName, *bytes)) return Found::unreadable;
    for (std::string_view sidecar : kSidecars) {
        UniqueFd side = FileIO::openPlain(database.string() + std::string(sidecar));
        if (side.fd < 0) continue;
        const auto more = FileIO::read(side.fd, kMostDatabaseBytes);
        if (!more || !folder->put(std::string(kCopyName) + std::string(sidecar), *more)) return Found::unreadable;
    }
    return std::move(*folder);
}

Found rowsThrough(const SqliteCalls& sql, const fs::path& database, const LaunchServices::Lookup& lookup,
                  std::size_t most, std::vector<AppPermission>& grants, bool* cut) {
    auto copied = privateCopy(database);
    if (const Found* why = std::get_if<Found>(&copied)) return *why;
    const fs::path copy = std::get<RunFolder>(copied).path() / kCopyName;
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    // Read-write, though only read: the copy is the run's own, and SQLite
    // may need to roll back a journal left by a writer of the original.
    const int opened =
        sql.openV2(Permissions::databaseUri(copy).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr);
    if (opened != SQLITE_OK ||
        sql.prepareV2(db, query.data(), static_cast<int>(query.size()), &statement, nullptr) != SQLITE_OK) {
        sql.close(db);
        return Found::unreadable;
    }
    // One row past the bound tells whether there are more.
    constexpr auto kLargest = std::numeric_limits<sqlite3_int64>::max();
    sql.bindInt64(statement, 1, most < std::size_t(kLargest) ? sqlite3_int64(most) + 1 : kLargest);
    // Many grants name the same few applications.
    std::map<std::string, std::string> names;
    std::size_t stepped = 0;
    if (cut) *cut = false;
    while (sql.step(statement) == SQLITE_ROW) {
        if (++stepped > most) {
            if (cut) *cut = true;
            break;
        }
        if (sql.columnType(statement, 0) == SQLITE_NULL || sql.columnType(statement, 1) == SQLITE_NULL)
            continue;
        auto text = [&](int column) {
            const auto* bytes = reinterpret_cast<const char*>(sql.columnText(statement, column));
            if (!bytes) return std::string();
            return std::string(bytes, static_cast<std::size_t>(sql.columnBytes(statement, column)));
        };
        AppPermission grant;
        grant.service = text(0);
        grant.client = text(1);
        const int auth = sql.columnInt(statement, 2);
        grant.allowed = auth == allowedValue || auth == limitedValue;
        if (const sqlite3_int64 modified = sql.columnInt64(statement, 3); modified > 0)
            grant.changed = std::chrono::system_clock::time_point(std::chrono::seconds(modified));
        auto named = names.find(grant.client);
        if (named == names.end()) named = names.emplace(grant.client, appName(grant.client, lookup)).first;
        grant.appName = named->second;
        grants.push_back(std::move(grant));
    }
    sql.finalize(statement);
    sql.close(db);
    return Found::read;
}

}  // namespace

namespace Permissions {

std::optional<std::vector<AppPermission>> rows(const fs::path& database, const LaunchServices::Lookup& lookup,
                                               std::size_t most, bool* cut) {
    const SqliteCalls* sql = sqliteCalls();
    if (!sql) return std::nullopt;
    std::vector<AppPermission> grants;
    if (rowsThrough(*sql, database, lookup, most, grants, cut) != Found::read) return std::nullopt;
    return grants;
}

PermissionScan read(const fs::path& user, const fs::path& system, const LaunchServices::Lookup& lookup,
                    std::size_t most) {
    return read(sqliteCalls(), user, system, lookup, most);
}

PermissionScan read(const SqliteCalls* sql, const fs::path& user, const fs::path& system,
                    const LaunchServices::Lookup& lookup, std::size_t most) {
    PermissionScan scan;
    // Without SQLite nothing can be read, whatever is there.
    if (!sql) return scan;
    int refused = 0;
    for (const fs::path& database : {user, system}) {
        bool cut = false;
        std::vector<AppPermission> found;
        switch (rowsThrough(*sql, database, lookup, most, found, &cut)) {
            case Found::read:
                scan.cut = scan.cut || cut;
                for (AppPermission& grant : found)
                    if (knownService(grant.service)) scan.grants.push_back(std::move(grant));
                ++scan.databases;
                break;
            case Found::absent:
            case Found::unreadable: break;
            case Found::refused: ++refused; break;
        }
    }
    // A reading needs a database read: with both missing (as on a system
    // that keeps none) there is nothing to show, and only the system's
    // refusal is one that Full Disk Access would lift.
    if (scan.databases == 0) {
        scan.state = refused > 0 ? PermissionScan::State::needsFullDiskAccess : PermissionScan::State::failed;
        return scan;
    }
    std::stable_sort(scan.grants.begin(), scan.grants.end(), [](const AppPermission& a, const AppPermission& b) {
        if (a.service != b.service) return a.service < b.service;
        return lowercasedUnicode(a.appName) < lowercasedUnicode(b.appName);
    });
    scan.state = PermissionScan::State::read;
    return scan;
}

bool revoke(const std::string& service, const std::string& client, const Environment& env) {
    if (!knownService(service) || client.starts_with('/') || !plainClient(client)) return false;
    const std::string tool = service.starts_with(servicePrefix) ? service.substr(servicePrefix.size()) : service;
    if (env.runner(resetTimeout)->run(resetTool, {"reset", tool, client}).status == 0) return true;
    return static_cast<bool>(env.admin(std::string(resetTool) + " reset " + shellQuote(tool) + " " + shellQuote(client)));
}

std::string settingsURL(const Service& service) { return std::string(settingsPrefix) + service.pane; }

}  // namespace Permissions
