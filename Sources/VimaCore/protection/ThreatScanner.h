#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/Shell.h"
#include "foundation/Environment.h"
#include "protection/ThreatFiles.h"
#include "protection/ThreatRuleUpdate.h"
#include "protection/Threats.h"

class StopFlag;
struct BackgroundItem;

// The known-threat scanner: runs the pattern matcher over a list of paths
// with the program's own rules (and Apple's, where the Mac has them) and
// reads back which files matched. Built once, then only read.
struct ThreatScanner {
    // The matcher program; absent when no executable was found.
    std::optional<std::filesystem::path> engine;
    std::filesystem::path rulesFile;
    std::vector<ThreatRule> index;
    // Seconds one scan may take; the scan modes set their own.
    double timeout = 120;
    // Apple's rule file, when it was readable when the scanner was built.
    std::optional<std::filesystem::path> system;
    // Rule to author, for the rules whose licence asks every match to keep
    // the author's name; filled from the rule file by bundled().
    std::map<std::string, std::string> authors;
    // The program and leading arguments that bind a matcher to the given
    // processor, when the scan's files go to several; none: they run free.
    std::function<std::vector<std::string>(std::size_t)> onCore;
    // The rule compiler of the matcher's version; without it each run of the
    // matcher compiles the rule files itself.
    std::optional<std::filesystem::path> compiler;
    // Other folders where the program keeps rule files (its resources, the
    // updated rules): their files hold the rules' strings as plain text and
    // are never reported, wherever a scan meets them.
    std::vector<std::filesystem::path> ruleFolders;
    // How the scan lists a folder.
    ThreatFiles::Lister list = ThreatFiles::listFolder;
    // The most files one run of the matcher is given (fewer where their
    // paths are long), so that its list and its answer stay a few MB.
    std::size_t mostFilesPerRun = 16384;
    // The updated rules were there and their signature did not check, so
    // the shipped ones are used instead.
    bool updateRefused = false;
    // The updated rule text as its signature was checked when the scanner
    // was built. Each scan hands the matcher this copy from its own folder:
    // the file in the rules folder may have been changed since.
    std::optional<std::string> checkedRules;

    ThreatScanner(std::optional<std::filesystem::path> engine, std::filesystem::path rulesFile,
                  std::vector<ThreatRule> index, std::optional<std::filesystem::path> system);

    static const std::filesystem::path xprotect;
    static const std::filesystem::path xprotectMeta;

    // The rule file and index of `updated` when an update signed with `key`
    // left them there and they are still as it signed them (checked anew at
    // each call), else those among `resources`; nothing when neither pair
    // is there or the index does not decode. The engine and the compiler
    // are the bundle's helpers (the system's copies where the bundle has
    // none).
    static std::optional<ThreatScanner> bundled(const std::optional<std::filesystem::path>& updated,
                                                const std::filesystem::path& resources,
                                                const std::filesystem::path& systemRules = xprotect,
                                                const std::string& key = ThreatRuleUpdate::publicKey());

    // Blocks until the scan has ended, at most `timeout` + 10 seconds (and
    // the few the runner takes to end a matcher), whatever a folder's
    // listing does. Targets are made absolute against the working folder.
    // Folder targets are walked to their files through open folders, never
    // through a link (a link to a folder given as a target is not followed
    // either, and is named unreadable); file targets are read as they are
    // (a link to one as the file it leads to); a target that is not there
    // is nothing unread. `owners` names what a target (and whatever lies
    // under a folder target) belongs to. Anything but folders and regular
    // files counts as unreadable: a pipe would block the matcher.
    //
    // The walk feeds batches of files to matchers of one thread each, one
    // per core the scan may use, pinned to it; each free matcher runs over
    // the next batch with the time left, and only the matches of its answer
    // are kept, so the scan holds about the same whatever the number of
    // files. A name that a list cannot carry goes in under a name of the
    // scan's own. The rules are compiled once for the scan, where the
    // compiler allows.
    //
    // `read` counts the files the matchers finished. Files given to a
    // matcher and never finished, or found and never given, make the scan
    // timedOut when its time ran out, named in `unfinished`; so does a walk
    // the time ran out on. A part that failed (a matcher that could not run
    // or whose answer was lost) makes it failed, `detail` saying why; the
    // matches found elsewhere are kept either way. What could not be read
    // is named in `unreadablePaths`.
    ThreatScan scan(const std::vector<std::string>& targets, const std::map<std::string, std::string>& owners,
                    bool downloads, const std::shared_ptr<StopFlag>& stop, std::chrono::system_clock::time_point now,
                    const Environment::RunnerFor& runners = Environment::shellRunners()) const;

    // The rule every file matches, which the scan adds to the rules so that
    // the matcher names each file it finished.
    static constexpr const char* readRule = "kelvra_vima_read";

    struct Targets {
        std::vector<std::string> paths;
        std::map<std::string, std::string> owners;
        bool operator==(const Targets&) const = default;
    };
    // The files the startup items start, each named by its item; a folder
    // given as an item's program is no target.
    static Targets targets(const std::vector<BackgroundItem>& items);

    struct Blocked {
        std::set<std::string> teams;
        std::set<std::string> ids;
        bool operator==(const Blocked&) const = default;
    };
    static Blocked blockedDevelopers(const std::filesystem::path& meta);
    static std::vector<ThreatMatch> teamMatches(const std::vector<BackgroundItem>& items, const Blocked& blocked);

    static std::string family(std::string_view systemRule);
    // Rules declared in the first column without a modifier.
    static std::set<std::string> ruleNames(std::string_view ruleText);
    // The "author" meta of every rule that has one.
    static std::map<std::string, std::string> ruleAuthors(std::string_view ruleText);
};
