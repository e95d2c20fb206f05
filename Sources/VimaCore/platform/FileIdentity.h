#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

// Which file system object an entry is, told so that neither a number the
// file system hands out again nor a look into a folder mistakes it: its
// device and inode, and its birth time where the file system keeps one,
// else its change time (which a folder's entries change, as a file
// manager's notes of how it showed the folder do).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool folder = false;
    // Nanoseconds since the epoch.
    std::optional<std::int64_t> born;
    std::optional<std::int64_t> changed;
    bool operator==(const FileIdentity&) const = default;
};

namespace FileIdentities {
// All that is known of entry `name` of the open folder (the folder itself
// for an empty name), without following a link; 0 or the errno value.
int of(int folder, const std::string& name, FileIdentity& out);

// What of it a record keeps: all of it, but the change time where the
// birth time is known.
FileIdentity recorded(FileIdentity now);

// Whether `now` is the object `recorded` names: the same device and inode,
// and the same birth time and (for a non-folder) change time wherever
// `recorded` holds them. A record that holds neither time is matched by
// device and inode alone.
bool same(const FileIdentity& recorded, const FileIdentity& now);
}  // namespace FileIdentities
