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
    // The program and leading arguments that start the matcher so that it
    // writes each match out at once (a scan that runs out of time still
    // tells what it found); empty: the matcher is started itself.
    std::vector<std::string> launcher;
    // The rule compiler of the matcher's version and the folder where the
    // compiled rules are kept; without either, the matcher compiles the rule
    // files at every scan.
    std::optional<std::filesystem::path> compiler;
    std::optional<std::filesystem::path> cache;

    ThreatScanner(std::optional<std::filesystem::path> engine, std::filesystem::path rulesFile,
                  std::vector<ThreatRule> index, std::optional<std::filesystem::path> system);

    static const std::filesystem::path xprotect;
    static const std::filesystem::path xprotectMeta;

    // The rule file and index of `updated` when it holds both, else those
    // among `resources`; nothing when neither pair is there or the index
    // does not decode. The engine and the compiler are the bundle's helpers
    // (the system's copies where the bundle has none); compiled rules are
    // kept in `cache` when it is given.
    static std::optional<ThreatScanner> bundled(const std::optional<std::filesystem::path>& updated,
                                                const std::filesystem::path& resources,
                                                const std::filesystem::path& systemRules = xprotect,
                                                const std::optional<std::filesystem::path>& cache = std::nullopt);

    // Blocks until the matcher has ended, at most `timeout` + 10 seconds.
    // Folder targets are searched recursively; `owners` names what a target
    // (and whatever lies under a folder target) belongs to. Only folders and
    // regular files reach the matcher (a link to one as what it leads to);
    // anything else, a pipe that would block it included, counts as
    // unreadable. A scan that runs out of time keeps the matches it had.
    // With a cache folder the matcher loads compiled rules, compiled first
    // when none are kept for this rule text and matcher version.
    ThreatScan scan(const std::vector<std::string>& targets, const std::map<std::string, std::string>& owners,
                    bool downloads, const std::shared_ptr<StopFlag>& stop, std::chrono::system_clock::time_point now,
                    const Environment::RunnerFor& runners = Environment::shellRunners()) const;

    // The arguments of one scan, the list file's path last: the rule files
    // by their namespaces.
    std::vector<std::string> arguments(bool withSystemRules, const std::string& listFile) const;
    // The same with the rules as `rules` gives them ("-C" and a compiled file).
    std::vector<std::string> arguments(const std::vector<std::string>& rules, const std::string& listFile) const;
    std::vector<std::string> ruleFiles(bool withSystemRules) const;

    struct Targets {
        std::vector<std::string> paths;
        std::map<std::string, std::string> owners;
        bool operator==(const Targets&) const = default;
    };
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
