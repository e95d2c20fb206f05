#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/PropertyList.h"

class CommandRunner;

// The Dock's application tiles, read and written through the defaults tool.
namespace DockTile {
// Each command may take this long, in seconds.
inline constexpr double timeout = 15;

// The Dock's preferences; nothing when the export fails or is not a
// dictionary.
std::optional<PlistValue> read(const CommandRunner& runner);
// The application tiles in Dock order; empty unless they are a list of
// dictionaries.
std::vector<PlistValue> tiles(const std::optional<PlistValue>& preferences);
// The address a tile points to, percent escapes decoded.
std::optional<std::string> url(const PlistValue& tile);
// Some tile's address holds `appPath`.
bool has(const std::string& appPath, const std::optional<PlistValue>& preferences);
// Drops every tile of `appPath`, imports the rest of the preferences
// unchanged and restarts the Dock. True only when a tile was dropped and
// both the import and the restart succeeded. The list imported is written
// to a private folder made in `temporaryFolder` and removed afterwards.
bool remove(const std::string& appPath, const CommandRunner& runner,
            const std::filesystem::path& temporaryFolder = std::filesystem::temp_directory_path());
// The same with the system's tools.
bool remove(const std::string& appPath);
}  // namespace DockTile
