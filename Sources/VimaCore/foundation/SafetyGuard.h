#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SystemFolders {
// Where direct entries may only be deleted by an administrator, as absolute
// system paths (reach them on disk through SystemPaths::under).
extern const std::vector<std::string> adminRoots;
// The per-user Darwin cache folder, when the system has one.
std::optional<std::filesystem::path> darwinCache();
}  // namespace SystemFolders

// Why the guard keeps a path from being cleaned as the user. The two
// administrator reasons tell the caller which privileged task may still act.
enum class Refusal {
    protectedItem,
    topLevelFolder,
    alreadyInTrash,
    outsideHome,
    needsAdministrator,
    needsAdministratorToTrash,
};

// The reason as the user reads it beside a skipped item.
std::string refusalText(Refusal reason);

// Decides whether a path may be touched at all before it is trashed or deleted.
struct SafetyGuard {
    std::filesystem::path home;
    std::vector<std::filesystem::path> applications;
    std::vector<std::filesystem::path> extraRoots;

    SafetyGuard(const std::filesystem::path& home, const std::vector<std::filesystem::path>& applications);

    // Nothing when the path may be cleaned as the user; otherwise why not.
    // Judged on the path with the links of its existing part resolved, then
    // "." and ".." taken out.
    std::optional<Refusal> refusal(const std::filesystem::path& path) const;

    // That resolved form of a path.
    static std::filesystem::path resolved(const std::filesystem::path& path);

    // True when a folder on the way to `path` (the path's own last component
    // aside) is a symbolic link that lies in the home folder or leads into
    // it. The guard judges where a path ends up, but what the user saw was
    // the path as listed: a link in place of a parent turns a cache's path
    // into one of a document.
    bool reachedThroughLink(const std::filesystem::path& path) const;
};
