#pragma once

#include <filesystem>
#include <optional>

// The engine's resource folder: where "l10n/", the rule file and the other
// resources are found.
namespace Bundle {
std::filesystem::path resourceDirectory();
// Tests point the engine at another folder; nothing restores the default.
void setResourceDirectory(std::optional<std::filesystem::path> directory);
}  // namespace Bundle
