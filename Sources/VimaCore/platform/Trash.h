#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/SafeTree.h"
#include "platform/FileMove.h"

namespace Trash {
struct Result {
    // Where the item went; absent when the move failed or the system gave
    // no location.
    std::optional<std::filesystem::path> resultingItem;
    // Empty on success, else the system's description of the failure.
    std::string error;
    bool ok() const { return error.empty(); }
};

// True when something other than a folder (a link, a file) stands in the
// place of <home>/.Trash: nothing may be moved through it.
bool obstructed(const std::filesystem::path& home);

// True when `path` names an entry directly inside the Trash that
// moveToTrash uses for `home`, and that Trash is a real folder.
bool holds(const std::filesystem::path& path, const std::filesystem::path& home);

// Moves an item (a link as itself) into <home>/.Trash, as the Finder does for
// the home volume: a unique name on a clash, across file systems if need be.
// A name that stands in the Trash is never replaced.
Result moveToTrash(const std::filesystem::path& item, const std::filesystem::path& home);
// The same for an entry already reached; it goes only while it is still the
// one reached. `steps` hears of a move across file systems on its way.
Result moveToTrash(const SafeTree::Entry& item, const std::filesystem::path& home, const FileMove::Steps& steps = {});
}  // namespace Trash
