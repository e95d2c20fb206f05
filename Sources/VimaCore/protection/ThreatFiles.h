#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class StopFlag;

// The files a threat scan hands the pattern matcher. Folders are walked the
// way the matcher's own recursive walk goes (every entry, hidden ones too;
// regular files only; no link followed, not even one that leads back into
// the folder; files above the size bound passed over), but through open
// folders, so that nothing outside a folder is ever reached through it and a
// name the matcher's list cannot carry is still found.
namespace ThreatFiles {

// A file system object.
struct Id {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Id&) const = default;
    auto operator<=>(const Id&) const = default;
};

struct File {
    std::string path;
    std::int64_t bytes = 0;
    Id id;
    // The folder it was found in.
    Id folder;
};

struct Found {
    std::vector<File> files;
    // Folders that could not be opened or listed, or lay too deep.
    std::int64_t unreadable = 0;
};

// The regular files under `folders` (absolute paths of folders, not links),
// in no particular order; those larger than `largest` bytes are left out.
// A raised stop ends the walk early.
Found walk(const std::vector<std::string>& folders, std::int64_t largest, const std::shared_ptr<StopFlag>& stop);

}  // namespace ThreatFiles
