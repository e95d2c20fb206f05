#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/AppInfo.h"
#include "foundation/CleanItem.h"

// Where the applications and what they leave behind are looked for: the
// inventory of application folders and the leftover search of one
// application share it. A value made for each use.
struct LeftoverFinder {
    using LastUsed = std::function<std::optional<std::chrono::system_clock::time_point>(const std::string& path)>;

    std::filesystem::path home;
    std::filesystem::path systemLibrary = "/Library";
    // When a bundle was last opened; the metadata index's date by default.
    // Called for several bundles at once, from worker threads.
    LastUsed lastUsed;

    explicit LeftoverFinder(std::filesystem::path home);

    // The applications directly in `folders` (not in their sub-folders),
    // sorted by name in the user's language, ignoring case; names that
    // compare equal keep folder order, then listing order. Bundles are not
    // measured. Never fails: what cannot be read gives no records.
    std::vector<AppInfo> apps(const std::vector<std::filesystem::path>& folders) const;

    // The bundle itself, then everything of the application's that exists in
    // the user's and the system's Library folders, each place once, sized
    // and ticked by its kind.
    std::vector<CleanItem> leftovers(const AppInfo& app) const;

    // The search of the applications list: the query, lower-cased and
    // trimmed of horizontal space, found in the lower-cased name, bundle
    // identifier or one of the further names. An empty query matches all.
    static bool matches(std::string_view query, std::string_view name, std::string_view bundleID,
                        const std::vector<std::string>& aliases);

    // The items whose path does not end in ".app", in order.
    static std::vector<CleanItem> dataOnly(const std::vector<CleanItem>& items);

    // Other names of applications, by bundle identifier, for those whose
    // folders bear neither their identifier nor their name. Empty at start;
    // the remote configuration appends to it while scans may be reading.
    static void addAliases(const std::map<std::string, std::vector<std::string>>& more);
    static std::vector<std::string> aliases(const std::string& bundleID);
};

// The Info.plist key under which an application names its own update feed.
inline constexpr std::string_view updateFeedKey = "SUFeedURL";
