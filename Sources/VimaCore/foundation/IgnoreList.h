#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/EnumNames.h"

// Checkup rules ignored for a time or for good, in "ignored-checks.json".
struct IgnoreList {
    struct Entry {
        std::string id;
        std::optional<std::chrono::system_clock::time_point> until;  // absent: for good
        bool operator==(const Entry&) const = default;
    };

    std::filesystem::path file;
    explicit IgnoreList(std::filesystem::path file) : file(std::move(file)) {}

    std::vector<Entry> load() const;
    // The ids still in force at `now`; drops expired entries from the file.
    std::set<std::string> active(std::chrono::system_clock::time_point now) const;
    void save(const std::vector<Entry>& entries) const;
    void ignore(const std::string& id, std::optional<std::chrono::system_clock::time_point> until) const;
    void stopIgnoring(const std::string& id) const;
};

enum class IgnoreCategory {
    systemJunk,
    mailAttachments,
    malware,
    uninstaller,
    updater,
    downloads,
    similar,
    duplicates,
    largeFiles,
    aiClutter,
    other,
    count_,
};

std::string_view name(IgnoreCategory category);
std::optional<IgnoreCategory> ignoreCategory(std::string_view raw);

namespace IgnoreCategories {
inline constexpr auto allCases = Enums::allCases<IgnoreCategory>();
std::string title(IgnoreCategory category);
// The ignore category in which a path of a cleanup category is filed.
IgnoreCategory of(std::string_view cleanupCategoryId);
}  // namespace IgnoreCategories

// Paths the user no longer wants reported, grouped by category, in
// "ignored-paths.json". Keys that name no category are kept as they are.
struct PathIgnoreList {
    std::filesystem::path file;
    explicit PathIgnoreList(std::filesystem::path file) : file(std::move(file)) {}

    std::map<std::string, std::vector<std::string>> load() const;
    std::vector<std::string> paths(IgnoreCategory category) const;
    std::set<std::string> all() const;
    void add(const std::string& path, IgnoreCategory category) const;
    void save(const std::map<std::string, std::vector<std::string>>& lists) const;
    void remove(const std::string& path) const;
    void reset(IgnoreCategory category) const;
};
