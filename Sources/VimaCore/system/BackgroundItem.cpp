/*
 * Maps background-item scopes and lister states to and from their raw names, gives each scope a
 * heading in English or Korean, and turns items and scans into JSON and back. Writing leaves
 * absent optionals out. Reading builds a fresh value and hands it over only at the end, so a
 * failed read never half-fills its target. A scan's JSON nests each item through the item's own
 * to_json and from_json.
 */
#include "system/BackgroundItem.h"

#include <algorithm>
#include <ostream>

#include <nlohmann/json.hpp>

#include "foundation/JsonFile.h"
#include "base/EnumNames.h"
#include "foundation/Localization.h"

namespace {

constexpr EnumNames<BackgroundItem::Scope> scopeNames{
    {BackgroundItem::Scope::loginItem, "loginItem"},
    {BackgroundItem::Scope::userAgent, "userAgent"},
    {BackgroundItem::Scope::systemAgent, "systemAgent"},
    {BackgroundItem::Scope::systemDaemon, "systemDaemon"},
    {BackgroundItem::Scope::insideApps, "insideApps"},
    {BackgroundItem::Scope::scheduled, "scheduled"},
    {BackgroundItem::Scope::profile, "profile"},
    {BackgroundItem::Scope::browserExtension, "browserExtension"},
    {BackgroundItem::Scope::other, "other"},
};

struct ScopeRow {
    BackgroundItem::Scope scope;
    std::string_view english;
    std::string_view korean;
};

// row() reaches these rows by the scope's numeric value, not by search, so they must stay in the
// enum's declaration order. One row out of place would give a scope another scope's heading; the
// static_assert below ties the table to that order.
constexpr ScopeRow scopeRows[] = {
    {BackgroundItem::Scope::loginItem, "Open at login", "로그인 시 열기"},
    {BackgroundItem::Scope::userAgent, "Starts with your account", "내 계정으로 시작하는 항목"},
    {BackgroundItem::Scope::systemAgent, "Starts for every user", "모든 사용자에게 시작하는 항목"},
    {BackgroundItem::Scope::systemDaemon, "Runs as the system", "시스템 권한으로 실행하는 항목"},
    {BackgroundItem::Scope::insideApps, "Helpers inside apps", "앱 안의 도우미"},
    {BackgroundItem::Scope::scheduled, "Scheduled commands", "예약된 명령"},
    {BackgroundItem::Scope::profile, "Configuration profiles", "구성 프로파일"},
    {BackgroundItem::Scope::browserExtension, "Browser extensions", "브라우저 확장 프로그램"},
    {BackgroundItem::Scope::other, "Other places that start programs", "그 밖에 프로그램을 시작하는 곳"},
};
static_assert(Enums::rowPerCaseInOrder(scopeRows, &ScopeRow::scope));

constexpr EnumNames<KnockKnock::State> stateNames{
    {KnockKnock::State::ran, "ran"},
    {KnockKnock::State::missing, "missing"},
    {KnockKnock::State::failed, "failed"},
    {KnockKnock::State::timedOut, "timedOut"},
    {KnockKnock::State::stopped, "stopped"},
};

// This indexes rather than searches, so it needs a real scope; count_ lies one past the last row.
const ScopeRow& row(BackgroundItem::Scope scope) {
    return scopeRows[static_cast<std::size_t>(scope)];
}

template <typename T>
void putOptional(nlohmann::json& j, const char* key, const std::optional<T>& value) {
    // Absent values stay absent, so an empty targets list is written as [] and an absent one not
    // at all, and reading tells the two apart again.
    if (value) j[key] = *value;
}

template <typename T>
std::optional<T> getOptional(const nlohmann::json& j, const char* key) {
    // A missing key gives nothing, but a key present with null is still read as T and fails as a
    // wrong type would; null is not absence here.
    auto it = j.find(key);
    if (it == j.end()) return std::nullopt;
    return it->template get<T>();
}

BackgroundItem::Scope scopeFrom(const nlohmann::json& j) {
    // get_ref throws nlohmann's type_error when the value is not a string, and a string that names
    // no scope becomes other_error 501, so both cases surface as nlohmann::json exceptions.
    auto scope = backgroundScope(j.get_ref<const std::string&>());
    if (!scope) throw nlohmann::json::other_error::create(501, "unknown scope " + JsonFile::display(j), &j);
    return *scope;
}

KnockKnock::State stateFrom(const nlohmann::json& j) {
    // Same two failures as for scopes: not a string, or a name that no state has.
    auto state = knockKnockState(j.get_ref<const std::string&>());
    if (!state) throw nlohmann::json::other_error::create(501, "unknown lister state " + JsonFile::display(j), &j);
    return *state;
}

}  // namespace

// For example, systemDaemon with "/Library/LaunchDaemons/a.plist" gives
// "systemDaemon:/Library/LaunchDaemons/a.plist".
std::string BackgroundItem::id() const {
    return std::string(name(scope)) + ":" + path;
}

std::string_view name(BackgroundItem::Scope scope) { return scopeNames.name(scope); }

std::optional<BackgroundItem::Scope> backgroundScope(std::string_view raw) { return scopeNames.parse(raw); }

std::string title(BackgroundItem::Scope scope) {
    // Both texts of the scope's row go to T. What is stored is always the raw name, never this
    // heading.
    return T(row(scope).english, row(scope).korean);
}

std::string_view name(KnockKnock::State state) { return stateNames.name(state); }

std::optional<KnockKnock::State> knockKnockState(std::string_view raw) { return stateNames.parse(raw); }

std::vector<BackgroundItem> BackgroundScan::itemsIn(BackgroundItem::Scope scope) const {
    std::vector<BackgroundItem> out;
    // copy_if keeps the scan's order; a scope without items gives an empty list.
    std::copy_if(items.begin(), items.end(), std::back_inserter(out),
                 [scope](const BackgroundItem& item) { return item.scope == scope; });
    return out;
}

std::int64_t BackgroundScan::missing() const {
    // Counts the flags set when the scan was made; no file is looked at again here.
    return std::count_if(items.begin(), items.end(), [](const BackgroundItem& item) { return item.programMissing; });
}

void to_json(nlohmann::json& j, const BackgroundItem& item) {
    // Starting from an empty object drops whatever j held before.
    j = nlohmann::json::object();
    j["path"] = item.path;
    j["label"] = item.label;
    putOptional(j, "program", item.program);
    // The scope is written by raw name and read back through scopeFrom.
    j["scope"] = name(item.scope);
    j["runAtLoad"] = item.runAtLoad;
    j["programMissing"] = item.programMissing;
    putOptional(j, "signer", item.signer);
    putOptional(j, "owner", item.owner);
    putOptional(j, "targets", item.targets);
    putOptional(j, "enabled", item.enabled);
}

void from_json(const nlohmann::json& j, BackgroundItem& item) {
    // Filled in a local and moved at the end: a throw on any key leaves `item` as it was.
    BackgroundItem out;
    out.path = j.at("path").get<std::string>();
    out.label = j.at("label").get<std::string>();
    out.program = getOptional<std::string>(j, "program");
    out.scope = scopeFrom(j.at("scope"));
    out.runAtLoad = j.at("runAtLoad").get<bool>();
    out.programMissing = j.at("programMissing").get<bool>();
    out.signer = getOptional<std::string>(j, "signer");
    out.owner = getOptional<std::string>(j, "owner");
    out.targets = getOptional<std::vector<std::string>>(j, "targets");
    out.enabled = getOptional<bool>(j, "enabled");
    item = std::move(out);
}

void to_json(nlohmann::json& j, const BackgroundScan& scan) {
    j = nlohmann::json::object();
    j["items"] = scan.items;
    j["unreadable"] = scan.unreadable;
    putOptional(j, "managed", scan.managed);
    putOptional(j, "switches", scan.switches);
    // The lister's state is stored by raw name and read back through stateFrom; absent stays
    // absent.
    if (scan.otherPlaces) j["otherPlaces"] = name(*scan.otherPlaces);
}

void from_json(const nlohmann::json& j, BackgroundScan& scan) {
    BackgroundScan out;
    // Items are decoded one by one through from_json above, so one bad item fails the whole scan.
    out.items = j.at("items").get<std::vector<BackgroundItem>>();
    out.unreadable = j.at("unreadable").get<std::vector<std::string>>();
    out.managed = getOptional<bool>(j, "managed");
    out.switches = getOptional<bool>(j, "switches");
    // An unknown state name throws here, like an unknown scope.
    if (auto it = j.find("otherPlaces"); it != j.end()) out.otherPlaces = stateFrom(*it);
    scan = std::move(out);
}

std::ostream& operator<<(std::ostream& os, const BackgroundItem& item) {
    // Goes through to_json, so what is shown matches the stored form key for key.
    return os << JsonFile::display(nlohmann::json(item));
}
