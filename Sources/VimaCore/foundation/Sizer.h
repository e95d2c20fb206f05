#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

struct SizeResult {
    std::int64_t bytes = 0;   // allocated on disk
    bool unreadable = false;  // part of a folder could not be listed: bytes is a lower bound
    // The item is where another file system (or another mount of a folder)
    // begins, or holds such a place below it. What lies beyond is not
    // counted: it is not the item's, and no scan may offer the item.
    bool crossesMount = false;
    bool operator==(const SizeResult&) const = default;
};

namespace Sizer {
// The allocated size of a file, link or folder, the folder's own entry
// included. Links are measured as themselves and never followed, also when
// the path ends in a slash; a hard-linked file counts once per path. Large
// folders are walked on the shared pool. Never fails.
SizeResult size(const std::filesystem::path& path);

// The sizes of many paths, measured as size() measures each, on the calling
// thread and the shared pool at once: the paths are begun in order, and once
// none is left the threads share the folders still being walked. `begin(i)`,
// asked on the thread that is about to measure path i (on several threads
// at once), may decline it; a declined path has no size.
std::vector<std::optional<SizeResult>> sizes(const std::vector<std::filesystem::path>& paths,
                                             const std::function<bool(std::size_t)>& begin = {});
}  // namespace Sizer
