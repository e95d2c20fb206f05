/*
 * Lists browser extensions as background items: BackgroundItems::extensions joins the Chromium
 * family's first, then Firefox's, then Safari's. The Chromium and Firefox listers read files under
 * the home folder's Application Support, each JSON document through readJsonObject with bounds of
 * its own kind, so an oversized or odd file counts as unreadable. A Chromium extension's name may
 * go through chromiumName and its locale messages. Safari's come from the output of pluginkit for
 * each extension point, run through a runner made by the scanner's runnerFor. The listers share no
 * state; each returns its own items.
 */
#include "system/BrowserExtensions.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Text.h"
#include "foundation/JsonFile.h"
#include "base/FileIO.h"
#include "system/BackgroundItems.h"
#include "foundation/VersionOrder.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace BrowserExtensions {

// Each folder lies inside Application Support and each name becomes the items' owner; the table
// order sets the order of the items.
const std::array<ChromiumBrowser, 6> chromium = {{
    {"Google/Chrome", "Chrome"},
    {"Microsoft Edge", "Edge"},
    {"BraveSoftware/Brave-Browser", "Brave"},
    {"Arc/User Data", "Arc"},
    {"Vivaldi", "Vivaldi"},
    {"Chromium", "Chromium"},
}};

const std::array<std::string_view, 2> safariExtensionPoints = {
    "com.apple.Safari.web-extension",
    "com.apple.Safari.extension",
};

}  // namespace BrowserExtensions

namespace {

// Profile entries whose names have another length are not taken as extension folders.
constexpr std::size_t extensionIdLength = 32;
constexpr std::string_view messagePrefix = "__MSG_";
constexpr std::string_view messageSuffix = "__";
constexpr std::string_view fallbackLocale = "en";
// Trimmed from both ends of pluginkit's first column before the label is cut at "(".
constexpr std::string_view nameTrimCharacters = "+-!=? ";
constexpr std::string_view firefoxOwner = "Firefox";
constexpr std::string_view safariOwner = "Safari";
// The scanner's time-out for each of its tools.
constexpr double pluginToolTimeout = 10;

// What one of a profile's files may hold. Whoever can write in the profile
// writes them, and real ones stay far below these bounds: a list of add-ons
// takes some kilobytes per add-on, a manifest or one language's messages a
// few kilobytes in all. A file beyond its bounds reads as an unreadable one.
struct DocumentBounds {
    std::uint64_t bytes;
    JsonFile::Bounds json;
};
// Byte caps of 8 MiB, 1 MiB and 2 MiB, each paired with the parser's own bounds for that kind of
// document.
constexpr DocumentBounds addonListBounds{8u << 20, {64, 200'000, std::nullopt}};
constexpr DocumentBounds manifestBounds{1u << 20, {64, 50'000, std::nullopt}};
constexpr DocumentBounds messagesBounds{2u << 20, {64, 100'000, std::nullopt}};

fs::path applicationSupport(const fs::path& home) { return home / "Library" / "Application Support"; }

// Size is checked from the opened file's status before reading, then the read itself is capped
// too; the document must parse within its bounds and be a JSON object.
std::optional<json> readJsonObject(const fs::path& file, const DocumentBounds& bounds) {
    // A plain file that states its size, a link followed only to one: the
    // kernel's own files state none, however much they hold, and an empty
    // file holds no document anyway.
    struct stat st {};
    const UniqueFd fd = FileIO::openPlain(file, &st);
    if (fd.fd < 0 || st.st_size <= 0 || static_cast<std::uint64_t>(st.st_size) > bounds.bytes) return std::nullopt;
    const auto text = FileIO::read(fd.fd, bounds.bytes);
    json value;
    if (!text || !JsonFile::parse(*text, value, bounds.json) || !value.is_object()) return std::nullopt;
    return value;
}

// A locale comes from the extension's own manifest and becomes part of a
// path: only a plain name ("en", "pt_BR") may name a folder.
bool plainLocale(std::string_view locale) {
    return !locale.empty() && std::all_of(locale.begin(), locale.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-';
    });
}

std::optional<std::string> localizedMessage(const fs::path& versionFolder, const std::string& locale,
                                            const std::string& key) {
    // "../x" contains '.' and '/', so it is refused before any path is built from it.
    if (!plainLocale(locale)) return std::nullopt;
    auto messages = readJsonObject(versionFolder / "_locales" / locale / "messages.json", messagesBounds);
    if (!messages) return std::nullopt;
    // Keys match without regard to case: "__MSG_appName__" finds "appname" or "AppName". The first
    // match decides; a match that is not an object ends the search with nothing.
    const std::string wanted = Text::lowercased(key);
    for (const auto& [entryKey, entry] : messages->items()) {
        if (Text::lowercased(entryKey) != wanted) continue;
        if (entry.is_object()) return JsonFile::text(entry, "message");
        return std::nullopt;
    }
    return std::nullopt;
}

// Only "Default" and "Profile N" folders are read; the owner becomes, for example, "Chrome
// (Profile 2)".
std::vector<BackgroundItem> chromiumExtensions(const fs::path& home) {
    std::vector<BackgroundItem> items;
    for (const auto& browser : BrowserExtensions::chromium) {
        const fs::path browserFolder = applicationSupport(home) / browser.folder;
        auto profiles = FileIO::names(browserFolder);
        if (!profiles) continue;
        for (const auto& profile : *profiles) {
            if (profile != "Default" && !profile.starts_with("Profile ")) continue;
            std::string owner(browser.name);
            if (profile != "Default") owner += " (" + profile + ")";
            const fs::path extensions = browserFolder / profile / "Extensions";
            std::vector<std::string> ids = FileIO::names(extensions).value_or(std::vector<std::string>{});
            // Sorted so that, within one profile, items come in identifier order.
            std::sort(ids.begin(), ids.end());
            for (const auto& id : ids) {
                if (id.size() != extensionIdLength) continue;
                auto versions = FileIO::names(extensions / id);
                // An extension folder with no version folders yields no item.
                if (!versions || versions->empty()) continue;
                // The newest version is the one the browser runs; an older
                // one may linger for a while after an update.
                std::string version = *std::max_element(versions->begin(), versions->end(),
                                                        [](const auto& a, const auto& b) { return versionLess(a, b); });
                const fs::path versionFolder = extensions / id / version;
                BackgroundItem item;
                // The item stands for the extension as a whole, while its target is the chosen
                // version folder; the label falls back to the identifier.
                item.path = (extensions / id).string();
                item.label = BrowserExtensions::chromiumName(versionFolder).value_or(id);
                item.scope = BackgroundItem::Scope::browserExtension;
                item.owner = owner;
                item.targets = std::vector<std::string>{versionFolder.string()};
                items.push_back(std::move(item));
            }
        }
    }
    return items;
}

std::vector<BackgroundItem> firefoxExtensions(const fs::path& home) {
    std::vector<BackgroundItem> items;
    const fs::path profilesFolder = applicationSupport(home) / "Firefox" / "Profiles";
    for (const auto& profile : FileIO::names(profilesFolder).value_or(std::vector<std::string>{})) {
        const fs::path list = profilesFolder / profile / "extensions.json";
        auto document = readJsonObject(list, addonListBounds);
        if (!document) continue;
        auto addons = document->find("addons");
        if (addons == document->end() || !addons->is_array()) continue;
        // One add-on that is not an object makes the whole profile's list be skipped.
        if (!std::all_of(addons->begin(), addons->end(), [](const json& a) { return a.is_object(); })) continue;
        for (const auto& addon : *addons) {
            // Only extensions installed at the "app-profile" location are kept.
            if (JsonFile::text(addon, "type") != "extension" || JsonFile::text(addon, "location") != "app-profile")
                continue;
            std::optional<std::string> name;
            if (auto locale = addon.find("defaultLocale"); locale != addon.end() && locale->is_object()) {
                name = JsonFile::text(*locale, "name");
            }
            // The label comes from defaultLocale's name, else the add-on's id, else "?".
            if (!name) name = JsonFile::text(addon, "id");
            auto path = JsonFile::text(addon, "path");
            // The file system would end the path at the NUL and read another file.
            if (path && path->find('\0') != std::string::npos) continue;
            BackgroundItem item;
            // Without a path the item points at extensions.json; targets stay empty when the path
            // does not exist or cannot be checked.
            item.path = path.value_or(list.string());
            item.label = name.value_or("?");
            item.scope = BackgroundItem::Scope::browserExtension;
            item.owner = std::string(firefoxOwner);
            std::error_code ec;
            item.targets = fs::exists(item.path, ec) ? std::vector<std::string>{item.path} : std::vector<std::string>{};
            items.push_back(std::move(item));
        }
    }
    return items;
}

std::vector<BackgroundItem> safariExtensions(const CommandRunner& runner, const Environment::Signer& signer,
                                             bool signers) {
    std::vector<BackgroundItem> items;
    for (auto point : BrowserExtensions::safariExtensionPoints) {
        // Each output line is tab-separated; the first field gives the label and the last the
        // bundle's path.
        ShellResult listing = runner.run("/usr/bin/pluginkit", {"-mAv", "-p", std::string(point)});
        for (const auto& line : Text::pieces(listing.stdoutText, '\n')) {
            std::vector<std::string> pieces;
            for (const auto& piece : Text::pieces(line, '\t')) pieces.emplace_back(Text::trimmed(piece));
            if (pieces.size() < 4) continue;
            const std::string& bundle = pieces.back();
            // Relative paths and bundles under /System/ are left out.
            if (!bundle.starts_with("/") || bundle.starts_with("/System/")) continue;
            std::string label(Text::trimmed(pieces.front(), nameTrimCharacters));
            // A first column "+ Blocker(2.1)" is trimmed to "Blocker(2.1)" and then cut to
            // "Blocker".
            label = label.substr(0, label.find('('));
            BackgroundItem item;
            item.path = bundle;
            item.label = label;
            item.scope = BackgroundItem::Scope::browserExtension;
            item.owner = std::string(safariOwner);
            // The signer runs only when signers were asked for.
            if (signers) item.signer = signer(bundle);
            item.targets = std::vector<std::string>{bundle};
            items.push_back(std::move(item));
        }
    }
    return items;
}

}  // namespace

namespace BrowserExtensions {

std::optional<std::string> chromiumName(const fs::path& versionFolder) {
    auto manifest = readJsonObject(versionFolder / "manifest.json", manifestBounds);
    if (!manifest) return std::nullopt;
    auto name = JsonFile::text(*manifest, "name");
    if (!name) return std::nullopt;
    // A name not in the "__MSG_key__" form is the display name itself.
    if (!name->starts_with(messagePrefix) || !name->ends_with(messageSuffix)) return name;
    // The size guard covers an overlap: "__MSG__" has 7 characters, starts with the prefix and
    // ends with the suffix, and gives an empty key.
    std::string key = name->size() >= messagePrefix.size() + messageSuffix.size()
                          ? name->substr(messagePrefix.size(), name->size() - messagePrefix.size() - messageSuffix.size())
                          : "";
    std::string first = JsonFile::text(*manifest, "default_locale").value_or(std::string(fallbackLocale));
    // The manifest's default locale is tried first, then "en"; without a default locale, "en" is
    // tried twice.
    for (const std::string& locale : {first, std::string(fallbackLocale)}) {
        if (auto message = localizedMessage(versionFolder, locale, key)) return message;
    }
    return std::nullopt;
}

}  // namespace BrowserExtensions

std::vector<BackgroundItem> BackgroundItems::extensions(bool signers) const {
    std::vector<BackgroundItem> items = chromiumExtensions(home);
    std::vector<BackgroundItem> firefox = firefoxExtensions(home);
    items.insert(items.end(), firefox.begin(), firefox.end());
    // The runner waits 10 seconds per listing and has no stop flag.
    std::vector<BackgroundItem> safari = safariExtensions(*runnerFor(pluginToolTimeout, nullptr), signer, signers);
    items.insert(items.end(), safari.begin(), safari.end());
    return items;
}
