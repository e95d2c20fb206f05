#pragma once

#include <filesystem>

// The engine's resource folder: where "l10n/", the rule file and the other
// resources are found.
namespace Bundle {
std::filesystem::path resourceDirectory();
}  // namespace Bundle
