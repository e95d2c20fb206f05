#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/CacheCategory.h"

class StopFlag;

// Finds personal files that take space without being junk: exact duplicates,
// near-identical photos and what sits in Downloads. Each search returns one
// category; failures only show as files that are passed over.
struct ClutterScanner {
    using Date = std::chrono::system_clock::time_point;

    // One regular file met by the walk.
    struct FoundFile {
        std::filesystem::path url;
        std::int64_t bytes = 0;  // logical size
        std::optional<Date> modified;

        bool operator==(const FoundFile&) const = default;
    };

    std::filesystem::path home;
    // Names of folders directly inside `home` that must not be read.
    std::set<std::string> leaveOut;
    std::shared_ptr<StopFlag> stop;

    ClutterScanner(std::filesystem::path home, std::set<std::string> leaveOut = {});

    // The home sub-folders the walk visits, in this order.
    static const std::array<std::string_view, 6> folders;

    // Regular files of at least `minBytes` under `folders`, skipping hidden
    // entries, package contents, links and mounted folders. With `exts`
    // (lowercase, no dot), only files with one of those extensions. Folder
    // order, then walk order. A folder reached through a link in the home
    // folder is left out, as the Trash manager would refuse its files; then
    // `partial`, when given, is set.
    std::vector<FoundFile> files(std::int64_t minBytes,
                                 const std::optional<std::set<std::string>>& exts = std::nullopt,
                                 bool* partial = nullptr) const;

    // Lowercase hex SHA-256 of the file's first `limit` bytes (whole file
    // without a limit); nothing when it cannot be opened or a read fails
    // part-way, so a half-read file never passes for another.
    static std::optional<std::string> digest(const std::filesystem::path& file,
                                             std::optional<std::int64_t> limit = std::nullopt);

    // 0 for an original; n for "name (n)" / "name copy n"; 1 for the other copy forms.
    static std::int64_t copyNumber(const std::string& path);

    // The index of the group member to keep. `modified` matches `paths`.
    static std::size_t keeper(const std::vector<std::string>& paths,
                              const std::vector<std::optional<Date>>& modified);

    // Groups of files with identical content, one keeper each ("duplicates").
    CacheCategory duplicates(std::int64_t minBytes) const;

    // Photos that look almost the same ("similar"); nothing ticked.
    CacheCategory similarImages(float threshold, int limit) const;

    // Top-level entries of Downloads by the app they came from ("downloads").
    CacheCategory downloads() const;

    // The name of the app that downloaded a file, from its quarantine record.
    static std::string source(const std::filesystem::path& file);
};
