#pragma once

#include <array>
#include <filesystem>
#include <string_view>

// Whether the program may read the home folder's protected places, learnt by
// trying to list them.
namespace DiskAccess {
// The protected folders tried, relative to the home folder.
extern const std::array<std::string_view, 5> probes;

struct Status {
    bool granted = false;
    int unreadable = 0;  // existing probe folders that could not be listed
    bool operator==(const Status&) const = default;
};

// Granted when every probe folder that exists can be listed, also when none
// exists: where nothing is protected there is nothing to grant. Keeps
// nothing between calls.
Status status(const std::filesystem::path& home);
}  // namespace DiskAccess
