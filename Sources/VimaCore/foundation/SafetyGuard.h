#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace SystemFolders {
// Where direct entries may only be deleted by an administrator.
extern const std::vector<std::string> adminRoots;
// The per-user Darwin cache folder, when the system has one.
std::optional<std::filesystem::path> darwinCache();
}  // namespace SystemFolders

// Decides whether a path may be touched at all before it is trashed or deleted.
struct SafetyGuard {
    std::filesystem::path home;
    std::vector<std::filesystem::path> applications;
    std::vector<std::filesystem::path> extraRoots;

    SafetyGuard(const std::filesystem::path& home, const std::vector<std::filesystem::path>& applications);

    // Nothing when the path may be cleaned as the user; otherwise one of
    // "protected", "top-level folder", "already in Trash",
    // "outside your home folder", "needs administrator",
    // "needs administrator to trash".
    std::optional<std::string> refusal(const std::filesystem::path& path) const;
};

// Runs one shell command line with administrator rights; true when it ran and
// ended without error.
using AdminRunner = std::function<bool(const std::string& commandLine)>;

namespace AdminTask {
// Where direct entries may only be moved to the Trash by an administrator.
extern const std::vector<std::string> trashRoots;

std::string standardPrompt();

// Runs the command line through the system's administrator password prompt.
bool run(const std::string& commandLine, const std::string& prompt);

// The standard administrator closure: run() with the standard prompt.
AdminRunner standard();

// Deletes direct entries of the admin roots in one privileged command line.
bool remove(const std::vector<std::string>& paths, const AdminRunner& run = standard());

// Moves direct entries of the trash roots into <home>/.Trash; the map from
// each given path to where it went, or nothing when the command failed.
std::optional<std::map<std::string, std::string>> trash(const std::vector<std::string>& paths,
                                                        const std::filesystem::path& home,
                                                        const AdminRunner& run = standard());
}  // namespace AdminTask
