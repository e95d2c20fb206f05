#include "apps/LeftoverFinder.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "apps/AppNames.h"
#include "apps/MachO.h"
#include "base/FileIO.h"
#include "base/ParallelFor.h"
#include "foundation/PropertyList.h"
#include "foundation/Sizer.h"
#include "platform/Spotlight.h"

namespace fs = std::filesystem;

namespace {

std::shared_mutex aliasLock;
std::map<std::string, std::vector<std::string>>& aliasTable() {
    static std::map<std::string, std::vector<std::string>> table;
    return table;
}

bool existsHere(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::optional<AppInfo> readBundle(const fs::path& bundle, const LeftoverFinder::LastUsed& lastUsed) {
    const fs::path contents = bundle / "Contents";
    const auto info = PropertyList::readDictionary(contents / "Info.plist");
    if (!info) return std::nullopt;
    auto bundleID = info->stringFor("CFBundleIdentifier");
    if (!bundleID) return std::nullopt;
    AppInfo app;
    if (auto display = info->stringFor("CFBundleDisplayName")) app.name = std::move(*display);
    else if (auto name = info->stringFor("CFBundleName")) app.name = std::move(*name);
    else app.name = bundle.stem().string();
    app.bundleID = std::move(*bundleID);
    app.path = bundle.string();
    if (lastUsed) app.lastUsed = lastUsed(app.path);
    app.isProtected = AppNames::inAppleNamespace(app.bundleID);
    app.version = info->stringFor("CFBundleShortVersionString");
    app.isAppStore = existsHere(contents / "_MASReceipt" / "receipt");
    app.feed = info->stringFor(updateFeedKey);
    // The executable's name comes from the bundle: it may only name a file
    // of the bundle's MacOS folder.
    if (auto exe = info->stringFor("CFBundleExecutable"); exe && AppNames::usableInPath(*exe))
        app.archs = MachO::architectures(contents / "MacOS" / *exe);
    return app;
}

// Names in the user's language, ignoring case but not accents.
void sortByName(std::vector<AppInfo>& apps) {
    // Loading a collator reads ICU's collation tables, a good part of a
    // short run's time: not for a list with nothing to order.
    if (apps.size() < 2) return;
    // The C locale becomes ICU's POSIX locale, which sorts all capitals
    // before any small letter; the root order is the neutral one.
    icu::Locale locale = icu::Locale::getDefault();
    if (std::string_view(locale.getVariant()) == "POSIX") locale = icu::Locale::getRoot();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator) {
        std::stable_sort(apps.begin(), apps.end(), [](const AppInfo& a, const AppInfo& b) {
            return AppNames::lowered(a.name) < AppNames::lowered(b.name);
        });
        return;
    }
    collator->setStrength(icu::Collator::SECONDARY);
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(apps.size());
    for (std::size_t i = 0; i < apps.size(); ++i) {
        const icu::UnicodeString name = icu::UnicodeString::fromUTF8(apps[i].name);
        const int32_t length = collator->getSortKey(name, nullptr, 0);
        std::string key(std::size_t(std::max(length, 0)), '\0');
        collator->getSortKey(name, reinterpret_cast<uint8_t*>(key.data()), length);
        keys.emplace_back(std::move(key), i);
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<AppInfo> sorted;
    sorted.reserve(apps.size());
    for (const auto& [key, index] : keys) sorted.push_back(std::move(apps[index]));
    apps = std::move(sorted);
}

struct Place {
    fs::path path;
    LeftoverKind kind;
    // Found through a word other vendors use too in these shared folders: a
    // name (the display or executable name, an alias), or an identifier that
    // is not specific. The place is shown, never ticked for the user.
    bool shared = false;
};

// What the entries of a folder name, tested by `keep` in listing order.
template <class Keep>
void entries(std::vector<Place>& out, const fs::path& folder, LeftoverKind kind, Keep keep) {
    const auto names = FileIO::names(folder);
    if (!names) return;
    for (const std::string& name : *names) {
        if (auto shared = keep(name)) out.push_back({folder / name, kind, *shared});
    }
}

}  // namespace

LeftoverFinder::LeftoverFinder(fs::path home) : home(std::move(home)), lastUsed(Spotlight::lastUsedDate) {}

std::vector<AppInfo> LeftoverFinder::apps(const std::vector<fs::path>& folders) const {
    std::vector<fs::path> bundles;
    for (const fs::path& folder : folders) {
        const auto names = FileIO::names(folder);
        if (!names) continue;
        for (const std::string& name : *names)
            if (name.size() > 4 && name.ends_with(".app")) bundles.push_back(folder / name);
    }
    // Each bundle is a few small reads that mostly wait on the disk.
    std::vector<std::optional<AppInfo>> found(bundles.size());
    ParallelFor::run(
        bundles.size(), [&](std::size_t i, std::size_t) { found[i] = readBundle(bundles[i], lastUsed); }, 0, 4);
    std::vector<AppInfo> apps;
    apps.reserve(found.size());
    for (auto& app : found)
        if (app) apps.push_back(std::move(*app));
    sortByName(apps);
    return apps;
}

std::vector<CleanItem> LeftoverFinder::leftovers(const AppInfo& app) const {
    const std::string& id = app.bundleID;
    // Names from bundles and from the remote configuration become parts of
    // paths: one that could climb out of its folder is not used at all.
    const bool idUsable = AppNames::usableInPath(id);
    // Entries that only begin (or end) with the identifier are its own only
    // when the identifier is specific: "com" or "com.apple" is everyone's.
    // Nor is a place named exactly by an identifier that is not specific
    // ticked: "Google" or "AddressBook" names other programs' data too.
    const bool idPrefixes = idUsable && AppNames::specificIdentifier(id);
    const bool idShared = !idPrefixes;
    std::vector<std::string> names;
    if (AppNames::usableInPath(app.name) && AppNames::characters(app.name) >= 4) names.push_back(app.name);
    for (const std::string& alias : aliases(id))
        if (AppNames::usableInPath(alias) && AppNames::characters(alias) >= 4) names.push_back(alias);

    std::string exe = app.name;
    if (const auto info = PropertyList::readDictionary(fs::path(app.path) / "Contents" / "Info.plist"))
        if (auto value = info->stringFor("CFBundleExecutable"); value && AppNames::usableInPath(*value))
            exe = std::move(*value);
    const bool exeUsable = AppNames::usableInPath(exe);

    const fs::path ul = home / "Library";
    const fs::path& sl = systemLibrary;
    std::vector<Place> places;
    auto add = [&](bool usable, fs::path path, LeftoverKind kind, bool shared) {
        if (usable) places.push_back({std::move(path), kind, shared});
    };
    using K = LeftoverKind;

    // Keys: the identifier, then the names.
    add(idUsable, ul / "Application Support" / id, K::appSupport, idShared);
    add(idUsable, ul / "Logs" / id, K::log, idShared);
    for (const std::string& name : names) {
        add(true, ul / "Application Support" / name, K::appSupport, true);
        add(true, ul / "Logs" / name, K::log, true);
    }
    for (const std::string& name : names) add(true, ul / "Caches" / name, K::cache, true);
    add(idUsable, ul / "Caches" / id, K::cache, idShared);
    add(idUsable, ul / "Containers" / id, K::container, idShared);
    add(idUsable, ul / "Preferences" / (id + ".plist"), K::preferences, idShared);
    add(idUsable, ul / "Saved Application State" / (id + ".savedState"), K::savedState, idShared);
    add(idUsable, ul / "HTTPStorages" / id, K::cookies, idShared);
    add(idUsable, ul / "HTTPStorages" / (id + ".binarycookies"), K::cookies, idShared);
    add(idUsable, ul / "WebKit" / id, K::cache, idShared);
    add(idUsable, ul / "Cookies" / (id + ".binarycookies"), K::cookies, idShared);
    add(idUsable, ul / "Application Scripts" / id, K::helper, idShared);

    // What an entry was found through: the identifier (shared as it is) or
    // a name; nothing when it is not the application's.
    const std::optional<bool> own = idShared;
    const std::optional<bool> named = true;
    const std::optional<bool> none;
    if (idPrefixes) {
        entries(places, ul / "Preferences" / "ByHost", K::preferences,
                [&](const std::string& e) { return e.starts_with(id + ".") ? own : none; });
        entries(places, ul / "LaunchAgents", K::loginItem, [&](const std::string& e) {
            return AppNames::startsAtSeparator(e, id) && e.ends_with(".plist") ? own : none;
        });
    }
    if (idUsable) {
        entries(places, ul / "Group Containers", K::groupContainer, [&](const std::string& e) {
            return e == id || e == "group." + id || (idPrefixes && e.ends_with("." + id)) ? own : none;
        });
    }
    if (exeUsable) {
        entries(places, ul / "Logs" / "DiagnosticReports", K::crash, [&](const std::string& e) {
            return e.starts_with(exe + "-") || e.starts_with(exe + "_") ? named : none;
        });
    }
    static constexpr const char* pluginFolders[] = {
        "Internet Plug-Ins", "Audio/Plug-Ins/Components", "Audio/Plug-Ins/VST", "Audio/Plug-Ins/VST3",
        "QuickLook",         "Spotlight",                 "PreferencePanes"};
    for (const char* folder : pluginFolders) {
        entries(places, ul / folder, K::plugin, [&](const std::string& e) -> std::optional<bool> {
            if (idPrefixes && AppNames::startsAtSeparator(e, id)) return own;
            for (const std::string& name : names)
                if (AppNames::startsAtSeparator(e, name)) return named;
            return none;
        });
    }

    add(idUsable, sl / "Application Support" / id, K::system, idShared);
    for (const std::string& name : names) add(true, sl / "Application Support" / name, K::system, true);
    add(idUsable, sl / "Preferences" / (id + ".plist"), K::system, idShared);
    if (idPrefixes) {
        for (const char* folder : {"LaunchAgents", "LaunchDaemons", "PrivilegedHelperTools"})
            entries(places, sl / folder, K::system,
                    [&](const std::string& e) { return AppNames::startsAtSeparator(e, id) ? own : none; });
    }

    std::vector<CleanItem> items;
    CleanItem bundle;
    bundle.path = app.path;
    bundle.label = app.name;
    bundle.bytes = Sizer::size(app.path).bytes;
    bundle.kind = K::application;
    bundle.selectedByDefault = true;
    items.push_back(std::move(bundle));
    std::set<std::string> seen{app.path};
    for (Place& place : places) {
        std::string path = place.path.string();
        if (seen.contains(path) || !existsHere(place.path)) continue;
        seen.insert(path);
        CleanItem item;
        item.label = place.path.filename().string();
        item.bytes = Sizer::size(place.path).bytes;
        item.kind = place.kind;
        item.selectedByDefault = LeftoverKinds::autoSelected(place.kind) && !place.shared;
        item.path = std::move(path);
        items.push_back(std::move(item));
    }
    return items;
}

bool LeftoverFinder::matches(std::string_view query, std::string_view name, std::string_view bundleID,
                             const std::vector<std::string>& aliases) {
    const std::string needle = AppNames::trimmedHorizontally(AppNames::lowered(query));
    if (needle.empty()) return true;
    if (AppNames::lowered(name).find(needle) != std::string::npos) return true;
    if (AppNames::lowered(bundleID).find(needle) != std::string::npos) return true;
    return std::any_of(aliases.begin(), aliases.end(), [&](const std::string& alias) {
        return AppNames::lowered(alias).find(needle) != std::string::npos;
    });
}

std::vector<CleanItem> LeftoverFinder::dataOnly(const std::vector<CleanItem>& items) {
    std::vector<CleanItem> out;
    std::copy_if(items.begin(), items.end(), std::back_inserter(out),
                 [](const CleanItem& item) { return !item.path.ends_with(".app"); });
    return out;
}

void LeftoverFinder::addAliases(const std::map<std::string, std::vector<std::string>>& more) {
    std::unique_lock guard(aliasLock);
    auto& table = aliasTable();
    for (const auto& [id, names] : more) {
        auto& list = table[id];
        list.insert(list.end(), names.begin(), names.end());
    }
}

std::vector<std::string> LeftoverFinder::aliases(const std::string& bundleID) {
    std::shared_lock guard(aliasLock);
    const auto& table = aliasTable();
    const auto found = table.find(bundleID);
    return found == table.end() ? std::vector<std::string>{} : found->second;
}
