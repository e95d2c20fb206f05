/*
 * Maps each ignore category to the name it is stored under and to its localized title, files
 * cleanup category identifiers into ignore categories, and keeps the ignore list as one JSON
 * object from category name to an array of paths. Every PathIgnoreList operation reads the whole
 * file again through load(), changes the map in memory and, when it writes, replaces the whole
 * document through save(); nothing is cached between calls. A file that is missing, unreadable or
 * of any other shape loads as an empty map, so the next write replaces it. Keys that name no
 * category pass through load and save unchanged.
 */
#include "foundation/PathIgnoreList.h"

#include <array>

#include <nlohmann/json.hpp>

#include "base/EnumNames.h"
#include "foundation/JsonFile.h"
#include "foundation/Localization.h"

using nlohmann::json;

namespace {


// The stored spelling of each category, used as its JSON key: if a spelling changes, paths() no
// longer finds lists written under the old one, though all() still returns their paths.
constexpr EnumNames<IgnoreCategory> categoryNames{
    {IgnoreCategory::systemJunk, "systemJunk"},
    {IgnoreCategory::mailAttachments, "mailAttachments"},
    {IgnoreCategory::malware, "malware"},
    {IgnoreCategory::uninstaller, "uninstaller"},
    {IgnoreCategory::updater, "updater"},
    {IgnoreCategory::downloads, "downloads"},
    {IgnoreCategory::similar, "similar"},
    {IgnoreCategory::duplicates, "duplicates"},
    {IgnoreCategory::largeFiles, "largeFiles"},
    {IgnoreCategory::aiClutter, "aiClutter"},
    {IgnoreCategory::other, "other"},
};

// The English and Korean title of one category, as handed to T().
struct CategoryRow {
    IgnoreCategory category;
    std::string_view english;
    std::string_view korean;
};

constexpr std::array<CategoryRow, 11> categoryRows{{
    {IgnoreCategory::systemJunk, "System Junk", "시스템 정크"},
    {IgnoreCategory::mailAttachments, "Mail Attachments", "메일 첨부파일"},
    {IgnoreCategory::malware, "Malware Removal", "악성 코드 제거"},
    {IgnoreCategory::uninstaller, "Uninstaller", "앱 제거"},
    {IgnoreCategory::updater, "Updater", "앱 업데이트"},
    {IgnoreCategory::downloads, "Downloads", "다운로드"},
    {IgnoreCategory::similar, "Similar Images", "비슷한 이미지"},
    {IgnoreCategory::duplicates, "Duplicates", "중복 파일"},
    {IgnoreCategory::largeFiles, "Large & Old Files", "크고 오래된 파일"},
    {IgnoreCategory::aiClutter, "AI Clutter", "AI 잔존 파일"},
    {IgnoreCategory::other, "Other", "기타"},
}};
static_assert(Enums::rowPerCaseInOrder(categoryRows, &CategoryRow::category));

// Cleanup category identifiers filed elsewhere than under systemJunk.
constexpr std::array<std::pair<std::string_view, IgnoreCategory>, 7> cleanupFiling{{
    {"aitools", IgnoreCategory::aiClutter},
    {"large", IgnoreCategory::largeFiles},
    {"installers", IgnoreCategory::largeFiles},
    {"mail", IgnoreCategory::mailAttachments},
    {"downloads", IgnoreCategory::downloads},
    {"duplicates", IgnoreCategory::duplicates},
    {"similar", IgnoreCategory::similar},
}};

// Indexes the table by the enum's underlying value, so the rows must follow the enum's order:
// largeFiles is the ninth case, value 8, and row 8 holds "Large & Old Files". The argument must be
// a real case, not count_.
const CategoryRow& row(IgnoreCategory category) { return categoryRows[static_cast<std::size_t>(category)]; }

// Accepts only an object whose every value is an array of strings; any other shape anywhere yields
// nullopt, and the caller then drops the whole file rather than a part of it. Keys are kept
// whatever they are.
std::optional<std::map<std::string, std::vector<std::string>>> decodeLists(const json& document) {
    if (!document.is_object()) return std::nullopt;
    std::map<std::string, std::vector<std::string>> lists;
    for (const auto& [key, value] : document.items()) {
        if (!value.is_array()) return std::nullopt;
        // operator[] creates the entry before its items are read, so a key with an empty array
        // survives a load and save round trip.
        std::vector<std::string>& paths = lists[key];
        for (const json& path : value) {
            if (!path.is_string()) return std::nullopt;
            paths.push_back(path.get<std::string>());
        }
    }
    return lists;
}

}  // namespace

std::string_view name(IgnoreCategory category) { return categoryNames.name(category); }

// nullopt for any text that is not one of the spellings in categoryNames.
std::optional<IgnoreCategory> ignoreCategory(std::string_view raw) { return categoryNames.parse(raw); }

namespace IgnoreCategories {

std::string title(IgnoreCategory category) { return T(row(category).english, row(category).korean); }

// A linear scan of the seven identifiers: "installers" gives largeFiles, and any identifier not in
// the table gives systemJunk.
IgnoreCategory of(std::string_view cleanupCategoryId) {
    for (const auto& [id, category] : cleanupFiling)
        if (id == cleanupCategoryId) return category;
    return IgnoreCategory::systemJunk;
}

}  // namespace IgnoreCategories

std::map<std::string, std::vector<std::string>> PathIgnoreList::load() const {
    json document;
    // A read failure and a malformed document both give an empty map, so callers cannot tell them
    // from an empty list.
    if (!JsonFile::read(file, document)) return {};
    return decodeLists(document).value_or(std::map<std::string, std::vector<std::string>>{});
}

// One file read per call; returns a copy of the list, or an empty list when the category has no
// key.
std::vector<std::string> PathIgnoreList::paths(IgnoreCategory category) const {
    auto lists = load();
    auto it = lists.find(std::string(name(category)));
    return it == lists.end() ? std::vector<std::string>{} : it->second;
}

// The union of every list, unknown keys included; a path filed under several categories appears
// once.
std::set<std::string> PathIgnoreList::all() const {
    std::set<std::string> every;
    for (const auto& [key, paths] : load()) every.insert(paths.begin(), paths.end());
    return every;
}

// Appends without checking for duplicates, so the same path can end up twice in one list or in
// several lists.
void PathIgnoreList::add(const std::string& path, IgnoreCategory category) const {
    auto lists = load();
    lists[std::string(name(category))].push_back(path);
    save(lists);
}

void PathIgnoreList::save(const std::map<std::string, std::vector<std::string>>& lists) const {
    json document = json::object();
    // The map's keys are sorted, so the written object lists its categories in alphabetical order
    // whatever order the file had before.
    for (const auto& [key, paths] : lists) document[key] = paths;
    JsonFile::write(file, document);
}

void PathIgnoreList::remove(const std::string& path) const {
    auto lists = load();
    // Removes every occurrence from every list but leaves emptied arrays in place rather than
    // erasing their keys.
    for (auto& [key, paths] : lists) std::erase(paths, path);
    save(lists);
}

// Drops the category's key altogether; every other key, known or not, is written back unchanged.
void PathIgnoreList::reset(IgnoreCategory category) const {
    auto lists = load();
    lists.erase(std::string(name(category)));
    save(lists);
}
