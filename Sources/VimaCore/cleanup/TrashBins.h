#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct Environment;

// The trash folders beyond the user's own Trash: each mounted volume's
// per-user trash and Mail's deleted-messages mailboxes.
namespace TrashBins {
// The existing ".Trashes/<uid>" folders of the volumes under "/Volumes" of
// the system root `root` (links in their place are no trash folders).
std::vector<std::filesystem::path> volumes(std::uint32_t uid, const std::filesystem::path& root);

// The size of every account's deleted-messages mailbox.
std::int64_t mailTrashBytes(const std::filesystem::path& home);

// Asks Mail to empty its trash; false when Mail reported an error.
bool emptyMailTrash(const Environment& env);

struct Emptied {
    std::int64_t bytes = 0;
    std::vector<std::string> failed;
    // The entries deleted, each counted once however much it held.
    int removed = 0;
    bool operator==(const Emptied&) const = default;
};
// Deletes every entry of each folder for good; the folders stay. A folder
// that is a link, or a volume trash reached through one, is left alone, and
// nothing mounted inside a folder is entered: the entry holding it is listed
// as failed.
Emptied empty(const std::vector<std::filesystem::path>& folders);
}  // namespace TrashBins
