/*
 * Keeps checkup rule ids that are being ignored in a JSON file, each either for good or until a
 * set time, and rewrites the whole file on every change. No state is held between calls but the
 * path. Each call loads the list afresh through JsonFile, edits it and saves all of it. active
 * also drops ended entries as a side effect of asking. A file that is missing, or that has any bad
 * entry, reads as an empty list, so the next save replaces it.
 */
#include "foundation/IgnoreList.h"

#include <nlohmann/json.hpp>

#include "foundation/Iso8601.h"
#include "foundation/JsonFile.h"

using nlohmann::json;

namespace {

// All or nothing: one entry without a string id, or with an until that is neither null nor a
// parseable time, rejects the whole document rather than just that entry.
std::optional<std::vector<IgnoreList::Entry>> decodeEntries(const json& document) {
    if (!document.is_array()) return std::nullopt;
    std::vector<IgnoreList::Entry> entries;
    for (const json& j : document) {
        if (!j.is_object()) return std::nullopt;
        auto id = j.find("id");
        if (id == j.end() || !id->is_string()) return std::nullopt;
        IgnoreList::Entry entry{id->get<std::string>(), std::nullopt};
        // A missing key and a null both mean for good, which matches save leaving the key out.
        if (auto until = j.find("until"); until != j.end() && !until->is_null()) {
            if (!until->is_string()) return std::nullopt;
            auto date = parseIso8601(until->get<std::string>());
            if (!date) return std::nullopt;
            entry.until = *date;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace

std::vector<IgnoreList::Entry> IgnoreList::load() const {
    json document;
    if (!JsonFile::read(file, document)) return {};
    return decodeEntries(document).value_or(std::vector<Entry>{});
}

std::set<std::string> IgnoreList::active(std::chrono::system_clock::time_point now) const {
    const std::vector<Entry> entries = load();
    std::vector<Entry> kept;
    std::set<std::string> ids;
    for (const Entry& entry : entries) {
        // An entry that ends exactly now has ended.
        if (entry.until && *entry.until <= now) continue;
        kept.push_back(entry);
        ids.insert(entry.id);
    }
    // Writes only when something was dropped, so a plain query leaves the file alone; e.g. three
    // entries with one ended saves the other two.
    if (kept.size() < entries.size()) save(kept);
    return ids;
}

void IgnoreList::save(const std::vector<Entry>& entries) const {
    json document = json::array();
    for (const Entry& entry : entries) {
        json object{{"id", entry.id}};
        if (entry.until) object["until"] = iso8601(*entry.until);
        document.push_back(std::move(object));
    }
    JsonFile::write(file, document);
}

void IgnoreList::ignore(const std::string& id, std::optional<std::chrono::system_clock::time_point> until) const {
    std::vector<Entry> entries = load();
    // Removing first keeps ids unique: ignoring an id again replaces its end time, and its entry
    // moves to the end of the list.
    std::erase_if(entries, [&](const Entry& e) { return e.id == id; });
    entries.push_back({id, until});
    save(entries);
}

void IgnoreList::stopIgnoring(const std::string& id) const {
    std::vector<Entry> entries = load();
    std::erase_if(entries, [&](const Entry& e) { return e.id == id; });
    save(entries);
}
