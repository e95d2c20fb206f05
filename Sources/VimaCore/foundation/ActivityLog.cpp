#include "foundation/ActivityLog.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include <nlohmann/json.hpp>

#include "base/EnumNames.h"
#include "base/FileIO.h"
#include "base/FileLock.h"
#include "foundation/Iso8601.h"
#include "foundation/JsonFile.h"

using nlohmann::json;

namespace {

constexpr EnumNames<ActivityEntry::Kind> activityKindNames{
    {ActivityEntry::Kind::checkup, "checkup"},
    {ActivityEntry::Kind::cleanup, "cleanup"},
    {ActivityEntry::Kind::undo, "undo"},
    {ActivityEntry::Kind::maintenance, "maintenance"},
    {ActivityEntry::Kind::cloud, "cloud"},
};

// The standard text form of a UUID in upper case, or nothing when `text` is none.
std::optional<std::string> uuidText(std::string text) {
    if (text.size() != 36) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
        text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    }
    return text;
}

// The five keys are required; "trashed", "administrator", "partly",
// "stopped", "unscored" and "notRunHere" may be absent. One bad entry makes the whole file unreadable.
std::optional<std::vector<ActivityEntry>> decode(const json& document) {
    if (!document.is_array()) return std::nullopt;
    std::vector<ActivityEntry> entries;
    entries.reserve(document.size());
    for (const json& j : document) {
        if (!j.is_object()) return std::nullopt;
        auto id = j.find("id"), date = j.find("date"), kind = j.find("kind");
        auto count = j.find("count"), bytes = j.find("bytes");
        if (id == j.end() || !id->is_string() || date == j.end() || !date->is_string() || kind == j.end() ||
            !kind->is_string() || count == j.end() || bytes == j.end())
            return std::nullopt;
        auto uuid = uuidText(id->get<std::string>());
        auto when = parseIso8601(date->get<std::string>());
        auto what = activityKind(kind->get<std::string>());
        auto howMany = JsonFile::integer(*count), size = JsonFile::integer(*bytes);
        if (!uuid || !when || !what || !howMany || !size) return std::nullopt;
        ActivityEntry entry;
        entry.id = *uuid;
        entry.date = *when;
        entry.kind = *what;
        entry.count = *howMany;
        entry.bytes = *size;
        if (auto trashed = j.find("trashed"); trashed != j.end()) {
            auto inTrash = JsonFile::integer(*trashed);
            if (!inTrash) return std::nullopt;
            entry.trashed = *inTrash;
        }
        if (auto administrator = j.find("administrator"); administrator != j.end()) {
            auto moved = JsonFile::integer(*administrator);
            if (!moved) return std::nullopt;
            entry.administrator = *moved;
        }
        if (auto partly = j.find("partly"); partly != j.end()) {
            auto inPart = JsonFile::integer(*partly);
            if (!inPart) return std::nullopt;
            entry.partly = *inPart;
        }
        if (auto stopped = j.find("stopped"); stopped != j.end()) {
            if (!stopped->is_boolean()) return std::nullopt;
            entry.stopped = *stopped;
        }
        if (auto unscored = j.find("unscored"); unscored != j.end()) {
            if (!unscored->is_boolean()) return std::nullopt;
            entry.unscored = unscored->get<bool>();
        }
        if (auto notRunHere = j.find("notRunHere"); notRunHere != j.end()) {
            auto tasks = JsonFile::integer(*notRunHere);
            if (!tasks) return std::nullopt;
            entry.notRunHere = *tasks;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

json encode(const std::vector<ActivityEntry>& entries) {
    json document = json::array();
    for (const ActivityEntry& e : entries) {
        json entry{{"id", e.id}, {"date", iso8601(e.date)}, {"kind", name(e.kind)}, {"count", e.count},
                   {"bytes", e.bytes}};
        if (e.trashed) entry["trashed"] = *e.trashed;
        if (e.administrator) entry["administrator"] = *e.administrator;
        if (e.partly) entry["partly"] = *e.partly;
        if (e.stopped) entry["stopped"] = true;
        if (e.unscored) entry["unscored"] = true;
        if (e.notRunHere) entry["notRunHere"] = *e.notRunHere;
        document.push_back(std::move(entry));
    }
    return document;
}

}  // namespace

ActivityEntry::ActivityEntry(std::chrono::system_clock::time_point date, Kind kind, std::int64_t count,
                             std::int64_t bytes)
    : id(newUuid()), date(date), kind(kind), count(count), bytes(bytes) {}

std::string_view name(ActivityEntry::Kind kind) { return activityKindNames.name(kind); }

std::optional<ActivityEntry::Kind> activityKind(std::string_view raw) { return activityKindNames.parse(raw); }

std::vector<ActivityEntry> ActivityLog::load() const {
    json document;
    if (!JsonFile::read(file, document)) return {};
    return decode(document).value_or(std::vector<ActivityEntry>{});
}

std::vector<ActivityEntry> ActivityLog::add(const ActivityEntry& entry) const {
    // The Trash manager tells the history of a clean cut short from its own
    // thread: one addition at a time, so that none is lost. Another copy of
    // the program that keeps the history longer than `lockWait` is stuck; the
    // addition is then not written rather than holding up the window. A
    // lock that can never serve is kept aside, as the Trash manager's is.
    std::filesystem::path lockFile = file;
    int error = 0;
    std::optional<std::filesystem::path> keptAside;
    const auto lock = FileLock::claim(lockFile.replace_extension(".lock"), lockWait, &error, keptAside);
    std::vector<ActivityEntry> stored = load();
    // A clean told by its own end and by the settling of its record, which
    // may both come, is told once.
    if (!entry.id.empty() &&
        std::any_of(stored.begin(), stored.end(), [&](const ActivityEntry& e) { return e.id == entry.id; }))
        return stored;
    std::vector<ActivityEntry> entries;
    entries.reserve(std::min(stored.size() + 1, limit));
    entries.push_back(entry);
    for (ActivityEntry& e : stored) {
        if (entries.size() == limit) break;
        entries.push_back(std::move(e));
    }
    // The caller shows the new list even when it could not be written.
    if (error != EWOULDBLOCK) JsonFile::write(file, encode(entries));
    return entries;
}
