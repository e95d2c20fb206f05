#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The browser extension lister reads the extensions of the Chromium family,
// Firefox and Safari for the background item scanner; it is the scanner's
// `BackgroundItems::extensions(signers)`. These are its tables and its one
// helper.
namespace BrowserExtensions {

struct ChromiumBrowser {
    // Inside the user's "Library/Application Support".
    std::string_view folder;
    std::string_view name;
};
extern const std::array<ChromiumBrowser, 6> chromium;

// Safari's web extensions first, then its legacy extensions.
extern const std::array<std::string_view, 2> safariExtensionPoints;

// The display name from the manifest of a Chromium extension's version
// folder, with a "__MSG_key__" name looked up in its locale messages.
std::optional<std::string> chromiumName(const std::filesystem::path& versionFolder);

}  // namespace BrowserExtensions
