#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cleanup/CacheCategory.h"
#include "foundation/Environment.h"

class SizeMemo;
class SizingPlan;
class StopFlag;
struct CleanupPaths;

// The inputs of the junk scan and its sub-scanners. Created for one scan and
// thrown away afterwards. Every operation only reads.
struct CacheScanner {
    std::filesystem::path home;
    // Folders directly inside `home` that the scan must not enter.
    std::set<std::string> leaveOut;
    // Whether the system-wide locations are scanned too.
    bool system = true;
    std::shared_ptr<StopFlag> stop;
    // Where the system folders ("/Library", "/Volumes", ...) are looked up:
    // "/" on a real system, a fixture in tests and benchmarks.
    std::filesystem::path root;
    // The rest of what the scan reads and runs: the Darwin cache folder, the
    // rule file's folder, the version store and the tools. `home` and `root`
    // above start as its own.
    Environment env;

    explicit CacheScanner(const Environment& env, std::set<std::string> leaveOut = {});

    // The home folders that macOS guards with a consent prompt, in order.
    static const std::vector<std::string> consentFolders;
    // The devtools rules' folders directly inside the user's cache folder,
    // which the "caches" category leaves to "devtools"; worked out once per
    // rule file.
    static const std::vector<std::string>& devInCaches(const CleanupPaths& rules);
    // The rule file of this scan's resources.
    const CleanupPaths& rules() const;
    // The note of downloaded AI models, in the language of its first use.
    static const std::string& modelNote();
    // The system folders whose entries only an administrator may delete.
    static const std::vector<std::string>& adminRoots();
    // The per-user macOS cache folder, when the system has one.
    std::optional<std::filesystem::path> darwinCache() const;

    // The eleven junk categories, in their fixed order. Never fails; a raised
    // stop flag only shortens the listings.
    std::vector<CacheCategory> scan(std::int64_t largeFilesFrom) const;
    // The Trash Bins category alone, measured as the scan measures it: the
    // Trash again after a clean moved things into it or an undo took them out.
    CacheCategory trashBins() const;

    // One source per rule of the category in the rule file, then one per
    // usable adopted upstream entry of it.
    std::vector<CacheSource> listed(const std::string& category) const;

    std::vector<CacheSource> moreCaches() const;
    // Module cache, Xcode's own cache, simulator devices.
    std::vector<CacheSource> moreXcode() const;
    std::vector<CacheSource> aiTools() const;
    static CacheSource childrenOf(const std::filesystem::path& folder, const std::string& group,
                                  const std::shared_ptr<StopFlag>& stop);

    // One source per administrator root; none with `system` off.
    std::vector<CacheSource> systemWide() const;
    CacheSource quarantineLog() const;
    CacheSource brokenPreferences() const;
    static bool isBrokenPreference(const std::filesystem::path& file);
    CacheSource iosBackups() const;
    // Current Mail first, then older Mail.
    std::vector<CacheSource> mailAttachments() const;
    CacheSource installers() const;
    CacheSource largeFiles(std::int64_t minBytes, int limit) const;

private:
    // The sub-scanners write their candidates into a plan so that the scan
    // can size several sources at once.
    void planListed(SizingPlan& plan, const std::string& category) const;
    void planMoreCaches(SizingPlan& plan) const;
    void planMoreXcode(SizingPlan& plan) const;
    void planAiTools(SizingPlan& plan) const;
    void planSystemWide(SizingPlan& plan) const;
    void planQuarantineLog(SizingPlan& plan) const;
    void planBrokenPreferences(SizingPlan& plan) const;
    void planIosBackups(SizingPlan& plan) const;
    void planMailAttachments(SizingPlan& plan) const;
    void planInstallers(SizingPlan& plan) const;
    void planTrash(SizingPlan& plan) const;

    // The eleven categories by identifier, each with the steps that plan it.
    struct CategoryPlan;
    static const std::vector<CategoryPlan>& categoryPlans();

    std::vector<CacheSource> run(const SizingPlan& plan, SizeMemo* memo = nullptr) const;
    // The category of a plan from its sized sources.
    CacheCategory finished(const CategoryPlan& plan, const std::vector<CacheSource>& sources) const;
    // The sources of one planning step, sized on their own.
    std::vector<CacheSource> planned(void (CacheScanner::*step)(SizingPlan&) const) const;
    bool stopped() const;
};
