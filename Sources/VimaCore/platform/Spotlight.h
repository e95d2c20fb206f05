#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace Spotlight {
// When the item at `path` was last opened, as the metadata index knows it;
// nothing when it has no entry, no such date, or there is no index (Linux).
std::optional<std::chrono::system_clock::time_point> lastUsedDate(const std::string& path);
}  // namespace Spotlight
