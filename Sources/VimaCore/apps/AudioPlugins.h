#pragma once

#include <filesystem>
#include <vector>

#include "foundation/CleanItem.h"

namespace AudioPlugins {
// The audio plug-ins of the user, then of the system, by format folder in a
// fixed order, hidden entries left out; unticked, grouped by format.
std::vector<CleanItem> list(const std::filesystem::path& home, const std::filesystem::path& systemLibrary);
}  // namespace AudioPlugins
