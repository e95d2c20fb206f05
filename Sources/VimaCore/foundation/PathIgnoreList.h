#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/EnumNames.h"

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
