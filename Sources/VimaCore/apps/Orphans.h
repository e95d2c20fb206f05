#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/CleanItem.h"

// What removed applications left in the user's Library folder.
namespace Orphans {
// Entries of the user's Containers, Application Support, Caches, Preferences
// and Saved Application State named after a bundle identifier that is not
// installed, whose vendor has nothing installed and that `known` does not
// know; each ticked and grouped by that identifier, largest first.
std::vector<CleanItem> find(const std::filesystem::path& home, const std::set<std::string>& installed,
                            const std::function<bool(const std::string& bundleID)>& known);
// The shape of an application's bundle identifier outside the system: three
// or more dot-separated pieces of letters, digits and "-".
bool looksLikeBundleID(std::string_view text);
// "com.example" of "com.Example.App", lower-cased.
std::string vendorPrefix(std::string_view bundleID);
}  // namespace Orphans

namespace NSWorkspaceIDs {
// The system's application database knows an application with this bundle
// identifier somewhere on the Mac; false when it cannot be asked.
bool has(const std::string& bundleID);
}  // namespace NSWorkspaceIDs
