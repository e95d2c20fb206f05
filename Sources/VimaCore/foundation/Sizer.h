#pragma once

#include <cstdint>
#include <filesystem>

struct SizeResult {
    std::int64_t bytes = 0;   // allocated on disk
    bool unreadable = false;  // part of a folder could not be listed: bytes is a lower bound
    bool operator==(const SizeResult&) const = default;
};

namespace Sizer {
// The allocated size of a file, link or folder, the folder's own entry
// included. Links are measured as themselves and never followed; a hard-linked
// file counts once per path. Never fails.
SizeResult size(const std::filesystem::path& path);
}  // namespace Sizer
