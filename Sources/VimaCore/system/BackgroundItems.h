#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/Shell.h"
#include "foundation/Environment.h"
#include "system/BackgroundItem.h"

class StopFlag;
struct BTMRecord;
struct PlistValue;

// The background item scanner: where it looks and how it runs the macOS
// tools. Made for one scan and dropped afterwards; it keeps nothing between
// scans and changes nothing on disk.
struct BackgroundItems {
    struct Folder {
        std::filesystem::path url;
        BackgroundItem::Scope scope;
        bool operator==(const Folder&) const = default;
    };

    // The user's agents, the system's agents, the system's daemons.
    std::vector<Folder> folders;
    std::filesystem::path home;
    // Folders whose applications are searched for helpers.
    std::vector<std::filesystem::path> appFolders;
    // Makes the runners of the tools, without a stop flag: 10 seconds for
    // each listing, 5 for the identity look-up.
    Environment::RunnerFor runnerFor;
    // Who signed a program, for the items' signers.
    Environment::Signer signer;
    // macOS's own store of login items, whatever the root folder.
    std::filesystem::path btmFolder;
    // The current user's identity in that store; when absent, the scan looks
    // it up with the directory tool.
    std::optional<std::string> btmUser;

    // The environment's home, root, runner and signer. Without `appFolders`:
    // "Applications" inside the root, then inside the home folder. Runs nothing.
    explicit BackgroundItems(const Environment& env,
                             std::optional<std::vector<std::filesystem::path>> appFolders = std::nullopt);

    // Program names that run a script or another program; the script then
    // joins the item's targets too.
    static const std::set<std::string, std::less<>> interpreters;

    // Reads everything, in a fixed order; a raised stop ends the reading of
    // launch folders and applications early. Never fails as a whole.
    BackgroundScan scan(bool signers, const std::shared_ptr<StopFlag>& stop = nullptr) const;

    // Application bundles directly inside the application folders.
    std::vector<std::filesystem::path> appBundles() const;
    BackgroundItem launchdItem(const std::filesystem::path& url, const PlistValue& plist, BackgroundItem::Scope scope,
                               const std::optional<std::filesystem::path>& bundle,
                               const std::set<std::string, std::less<>>& executables, bool signers) const;
    // Login helpers and launchd property lists inside one application.
    std::vector<BackgroundItem> helpers(const std::filesystem::path& app,
                                        const std::set<std::string, std::less<>>& executables, bool signers) const;
    // The lines of the user's cron table.
    std::vector<BackgroundItem> cron() const;
    // Browser extensions of the Chromium family, Firefox and Safari; defined
    // with the browser extension lister.
    std::vector<BackgroundItem> extensions(bool signers) const;
    // Installed configuration profiles, and whether the Mac is enrolled in
    // device management (absent when that could not be read).
    std::pair<std::vector<BackgroundItem>, std::optional<bool>> profiles() const;
    // A program counts as missing only when the nearest existing folder
    // above it can be listed and its name is no application's executable.
    bool isMissing(const std::string& program, const std::set<std::string, std::less<>>& executables) const;
    // macOS's own list of login items with their switches; absent when it
    // could not be read at all.
    std::optional<std::vector<BTMRecord>> btmRecords() const;

    // CFBundleExecutable of the bundle's Info.plist.
    static std::optional<std::string> executableName(const std::filesystem::path& bundle);
    static std::optional<std::string> currentUserUUID(const CommandRunner& run);
};
