/*
 * Gives each LeftoverKind its stored name, a label in two languages and whether it starts ticked;
 * sorts a path into a kind by its text alone, without touching the disk; and reads and writes
 * CleanItem as JSON. The kind's value indexes kindRows directly, so the table's order must follow
 * the enum's declaration order. from_json builds a separate item and assigns it only at the end,
 * so a document that fails to read leaves the target as it was.
 */
#include "foundation/CleanItem.h"

#include <array>

#include <nlohmann/json.hpp>

#include "base/EnumNames.h"
#include "foundation/Iso8601.h"
#include "foundation/JsonFile.h"
#include "foundation/Localization.h"
#include "foundation/Sizer.h"

namespace {

// These are the texts written to and parsed from the "kind" field, so renaming one makes items
// written before fail to read as "unknown kind".
constexpr EnumNames<LeftoverKind> leftoverKindNames{
    {LeftoverKind::application, "application"},
    {LeftoverKind::appSupport, "appSupport"},
    {LeftoverKind::preferences, "preferences"},
    {LeftoverKind::container, "container"},
    {LeftoverKind::groupContainer, "groupContainer"},
    {LeftoverKind::helper, "helper"},
    {LeftoverKind::loginItem, "loginItem"},
    {LeftoverKind::cache, "cache"},
    {LeftoverKind::log, "log"},
    {LeftoverKind::other, "other"},
    {LeftoverKind::crash, "crash"},
    {LeftoverKind::savedState, "savedState"},
    {LeftoverKind::cookies, "cookies"},
    {LeftoverKind::plugin, "plugin"},
    {LeftoverKind::system, "system"},
};

struct KindRow {
    LeftoverKind kind;
    std::string_view english;
    std::string_view korean;
    bool autoSelected;
};

// Row i must be the kind whose value is i, since row() indexes by the enum's value. Group
// containers, caches, logs and other start unticked; every other kind starts ticked.
constexpr std::array<KindRow, 15> kindRows{{
    {LeftoverKind::application, "Application", "앱", true},
    {LeftoverKind::appSupport, "App Support", "앱 지원 파일", true},
    {LeftoverKind::preferences, "Preferences", "환경설정", true},
    {LeftoverKind::container, "Container", "컨테이너", true},
    {LeftoverKind::groupContainer, "Group Container", "그룹 컨테이너", false},
    {LeftoverKind::helper, "Helper", "도우미", true},
    {LeftoverKind::loginItem, "Login Item", "로그인 항목", true},
    {LeftoverKind::cache, "Cache", "캐시", false},
    {LeftoverKind::log, "Logs", "로그", false},
    {LeftoverKind::other, "Other", "기타", false},
    {LeftoverKind::crash, "Crash Reports", "충돌 보고서", true},
    {LeftoverKind::savedState, "Saved State", "저장된 상태", true},
    {LeftoverKind::cookies, "Cookies", "쿠키", true},
    {LeftoverKind::plugin, "Plugins", "플러그인", true},
    {LeftoverKind::system, "System Files", "시스템 파일", true},
}};
static_assert(Enums::rowPerCaseInOrder(kindRows, &KindRow::kind));

// Library sub-folders in the order in which they decide a path's kind.
struct FolderRule {
    std::string_view fragment;
    LeftoverKind kind;
};

// The first fragment found anywhere in the path wins, so a folder comes before its parent:
// "/Users/a/Library/Logs/DiagnosticReports/x.crash" holds both "/Library/Logs/DiagnosticReports/"
// and "/Library/Logs/", and is crash only because that rule is listed first.
constexpr std::array<FolderRule, 18> folderRules{{
    {"/Library/Logs/DiagnosticReports/", LeftoverKind::crash},
    {"/Library/Saved Application State/", LeftoverKind::savedState},
    {"/Library/HTTPStorages/", LeftoverKind::cookies},
    {"/Library/Cookies/", LeftoverKind::cookies},
    {"/Library/Internet Plug-Ins/", LeftoverKind::plugin},
    {"/Library/Audio/Plug-Ins/", LeftoverKind::plugin},
    {"/Library/QuickLook/", LeftoverKind::plugin},
    {"/Library/Spotlight/", LeftoverKind::plugin},
    {"/Library/PreferencePanes/", LeftoverKind::plugin},
    {"/Library/Group Containers/", LeftoverKind::groupContainer},
    {"/Library/Containers/", LeftoverKind::container},
    {"/Library/Application Support/", LeftoverKind::appSupport},
    {"/Library/Preferences/", LeftoverKind::preferences},
    {"/Library/Application Scripts/", LeftoverKind::helper},
    {"/Library/LaunchAgents/", LeftoverKind::loginItem},
    {"/Library/Caches/", LeftoverKind::cache},
    {"/Library/WebKit/", LeftoverKind::cache},
    {"/Library/Logs/", LeftoverKind::log},
}};

// `kind` must be one of the real cases, not count_, because its value is used unchecked as the
// index.
const KindRow& row(LeftoverKind kind) { return kindRows[static_cast<std::size_t>(kind)]; }

}  // namespace

std::string_view name(LeftoverKind kind) { return leftoverKindNames.name(kind); }

std::optional<LeftoverKind> leftoverKind(std::string_view raw) { return leftoverKindNames.parse(raw); }

namespace LeftoverKinds {

std::string label(LeftoverKind kind) { return T(row(kind).english, row(kind).korean); }

bool autoSelected(LeftoverKind kind) { return row(kind).autoSelected; }

// The order of the checks decides the kind. A path ending in ".app" is an application wherever it
// lies. Anything under the top-level "/Library/" is system before any folder rule is tried, so
// "/Library/Caches/x" is system, not cache. Only other paths, such as those in a home's Library,
// reach the rules, and a path that matches no rule is other.
LeftoverKind classify(std::string_view path) {
    if (path.ends_with(".app")) return LeftoverKind::application;
    if (path.starts_with("/Library/")) return LeftoverKind::system;
    for (const FolderRule& rule : folderRules)
        if (path.find(rule.fragment) != std::string_view::npos) return rule.kind;
    return LeftoverKind::other;
}

}  // namespace LeftoverKinds

// The kind is set to other rather than found with classify, and the item starts ticked. Its id is
// the path's string form.
CleanItem CleanItem::file(const std::filesystem::path& path) {
    CleanItem item;
    item.path = path.string();
    item.label = path.filename().string();
    item.bytes = Sizer::size(path).bytes;
    item.kind = LeftoverKind::other;
    item.selectedByDefault = true;
    return item;
}

// Optional fields are left out when absent, never written as null. from_json treats a missing key
// and a null alike, so either form reads back as absent.
void to_json(nlohmann::json& j, const CleanItem& item) {
    j = nlohmann::json{{"path", item.path},
                       {"label", item.label},
                       {"bytes", item.bytes},
                       {"kind", name(item.kind)},
                       {"selectedByDefault", item.selectedByDefault}};
    if (item.group) j["group"] = *item.group;
    if (item.note) j["note"] = *item.note;
    if (item.lastUsed) j["lastUsed"] = iso8601(*item.lastUsed);
}

// Throws nlohmann::json's errors for a missing key, a wrong type, a size
// beyond 64 bits, an unknown kind or a date not in the internet form,
// failing the enclosing document.
void from_json(const nlohmann::json& j, CleanItem& item) {
    CleanItem decoded;
    j.at("path").get_to(decoded.path);
    j.at("label").get_to(decoded.label);
    // A value that JsonFile::integer cannot give as an integer is refused as a type error with
    // code 302.
    const auto bytes = JsonFile::integer(j.at("bytes"));
    if (!bytes) throw nlohmann::json::type_error::create(302, "bytes must be a whole number of 64 bits", &j);
    decoded.bytes = *bytes;
    auto kind = leftoverKind(j.at("kind").get<std::string>());
    if (!kind) throw nlohmann::json::other_error::create(501, "unknown kind", &j);
    decoded.kind = *kind;
    decoded.selectedByDefault = j.at("selectedByDefault").get<bool>();
    // A missing or null key gives nothing; a present value that is not a string throws from get.
    auto optionalText = [&](const char* key) -> std::optional<std::string> {
        auto it = j.find(key);
        if (it == j.end() || it->is_null()) return std::nullopt;
        return it->get<std::string>();
    };
    decoded.group = optionalText("group");
    decoded.note = optionalText("note");
    // The date is written by iso8601, so it must read back through parseIso8601; text it rejects
    // fails the whole item.
    if (auto lastUsed = optionalText("lastUsed")) {
        auto date = parseIso8601(*lastUsed);
        if (!date) throw nlohmann::json::other_error::create(501, "lastUsed is not an ISO-8601 date", &j);
        decoded.lastUsed = *date;
    }
    // Reached only when every field has read, so an exception thrown above never changes `item`.
    item = std::move(decoded);
}
