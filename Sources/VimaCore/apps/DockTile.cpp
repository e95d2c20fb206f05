/*
 * Reads and edits the Dock's application tiles through the defaults and killall tools, run by a
 * CommandRunner. read exports the com.apple.dock domain as a property list, tiles picks out its
 * persistent-apps array, and url decodes each tile's file address. remove drops the matching tiles
 * and writes the edited preferences as XML into a private temporary folder. It then imports that
 * file with defaults, restarts the Dock, and removes the folder at the end.
 */
#include "apps/DockTile.h"

#include <stdlib.h>

#include <algorithm>

#include "apps/PlistXml.h"
#include "base/FileIO.h"
#include "base/Shell.h"
#include "base/Text.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* defaultsTool = "/usr/bin/defaults";
constexpr const char* killallTool = "/usr/bin/killall";
constexpr const char* domain = "com.apple.dock";
constexpr const char* appsKey = "persistent-apps";

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Each '%' must be followed by two hex digits. "%20" gives a space, while a trailing "%2" or a
// "%zz" makes the whole address nothing.
std::optional<std::string> percentDecoded(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexDigit(text[i + 1]), low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(char(high * 16 + low));
        i += 2;
    }
    // Decoded bytes that do not form valid UTF-8 are refused rather than passed on.
    if (!Text::wellFormedUtf8(out)) return std::nullopt;
    return out;
}

bool matches(const PlistValue& tile, const std::string& appPath) {
    const auto address = DockTile::url(tile);
    return address && address->find(appPath) != std::string::npos;
}

}  // namespace

namespace DockTile {

std::optional<PlistValue> read(const CommandRunner& runner) {
    // The "-" argument sends the exported property list to standard output.
    const ShellResult result = runner.run(defaultsTool, {"export", domain, "-"});
    if (result.status != 0 || result.timedOut) return std::nullopt;
    auto preferences = PropertyList::parse(result.stdoutText);
    if (!preferences || !preferences->is(PlistValue::Kind::dictionary)) return std::nullopt;
    return preferences;
}

std::vector<PlistValue> tiles(const std::optional<PlistValue>& preferences) {
    if (!preferences) return {};
    const PlistValue* apps = preferences->get(appsKey);
    if (!apps || !apps->is(PlistValue::Kind::array)) return {};
    // A single tile that is not a dictionary empties the whole result.
    for (const PlistValue& tile : apps->items)
        if (!tile.is(PlistValue::Kind::dictionary)) return {};
    return apps->items;
}

std::optional<std::string> url(const PlistValue& tile) {
    const PlistValue* tileData = tile.get("tile-data");
    const PlistValue* fileData = tileData ? tileData->get("file-data") : nullptr;
    const auto address = fileData ? fileData->stringFor("_CFURLString") : std::nullopt;
    if (!address) return std::nullopt;
    return percentDecoded(*address);
}

bool has(const std::string& appPath, const std::optional<PlistValue>& preferences) {
    const auto all = tiles(preferences);
    return std::any_of(all.begin(), all.end(), [&](const PlistValue& tile) { return matches(tile, appPath); });
}

bool remove(const std::string& appPath, const CommandRunner& runner, const fs::path& temporaryFolder) {
    auto preferences = read(runner);
    if (!preferences) return false;
    std::vector<PlistValue> kept = tiles(preferences);
    const std::size_t before = kept.size();
    std::erase_if(kept, [&](const PlistValue& tile) { return matches(tile, appPath); });
    // When no tile matched, nothing is written, imported or restarted.
    if (kept.size() == before) return false;
    const auto at = std::find(preferences->keys.begin(), preferences->keys.end(), appsKey);
    // A tile was dropped, so the list was not empty and the key exists. The dictionary's keys and
    // items share indices, so the key's position finds its value.
    preferences->items[std::size_t(at - preferences->keys.begin())].items = std::move(kept);
    const auto xml = PlistXml::write(*preferences);
    if (!xml) return false;

    // A folder only this user may enter, so that nobody can put a list of
    // their own in place of ours before the import reads it.
    std::string folder = (temporaryFolder / "dock-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string's own buffer and creates the folder with
    // owner-only permissions.
    if (!::mkdtemp(folder.data())) return false;
    const fs::path file = fs::path(folder) / ("dock-" + newUuid() + ".plist");
    bool done = FileIO::writeAtomically(file, *xml, false);
    if (done) {
        const ShellResult imported = runner.run(defaultsTool, {"import", domain, file.string()});
        done = imported.status == 0 && !imported.timedOut;
    }
    // The Dock only shows the change once restarted; a restart that failed
    // leaves the tile on screen, so the removal is not reported as done.
    if (done) {
        const ShellResult restarted = runner.run(killallTool, {"Dock"});
        done = restarted.status == 0 && !restarted.timedOut;
    }
    // The folder is removed whether or not the import and the restart succeeded.
    FileIO::removeItem(folder);
    return done;
}

bool remove(const std::string& appPath) {
    // Runs the tools with the header's timeout and the default temporary folder.
    return remove(appPath, ShellRunner(timeout));
}

}  // namespace DockTile
