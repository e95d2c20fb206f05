#include "protection/ThreatScanner.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "base/FileIO.h"
#include "base/StopFlag.h"
#include "base/Text.h"
#include "foundation/Localization.h"
#include "foundation/PropertyList.h"
#include "platform/RunningPrograms.h"
#include "protection/CompiledRules.h"
#include "protection/ThreatOutput.h"
#include "system/BackgroundItem.h"

namespace fs = std::filesystem;

namespace {

const std::string appleSource = "Apple XProtect";
const std::string unreadableMarker = "error scanning";
constexpr const char* droppedPrefixes[] = {"xprotect", "macos", "osx", "mac"};
// Files above this many bytes are skipped by the matcher (200 MiB).
constexpr const char* largestFile = "209715200";

// A file known by its device and inode, so that any path that reaches it is
// recognised.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
    bool operator<(const FileId& other) const {
        return std::pair(device, inode) < std::pair(other.device, other.inode);
    }
};

std::optional<FileId> idOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// The scanner's own rule files hold the rules' strings as plain text and
// would match themselves wherever a scan reaches them.
class OwnFiles {
public:
    explicit OwnFiles(const ThreatScanner& scanner) {
        add(scanner.rulesFile.string());
        add((scanner.rulesFile.parent_path() / "threat-rules.json").string());
        if (scanner.system) add(scanner.system->string());
        if (auto id = idOf(scanner.rulesFile.parent_path().string())) folders_.insert(*id);
        cache_ = scanner.cache;
    }

    bool holds(const std::string& path) const {
        const auto id = idOf(path);
        if (!id) return false;
        if (files_.count(*id)) return true;
        const fs::path file(path);
        if (file.filename().string().rfind("threat-rules", 0) != 0) return false;
        const auto parent = idOf(file.parent_path().string());
        if (!parent) return false;
        // The compiled rules hold the same strings; the scan may make them
        // after it began.
        if (cache_) {
            if (auto cache = idOf(cache_->string()); cache && *cache == *parent) return true;
        }
        return folders_.count(*parent) > 0;
    }

private:
    void add(const std::string& path) {
        if (auto id = idOf(path)) files_.insert(*id);
    }
    std::set<FileId> files_;
    std::set<FileId> folders_;
    std::optional<fs::path> cache_;
};

// The owner of a target, else of the nearest folder target above the path.
std::optional<std::string> ownerOf(const std::string& path, const std::map<std::string, std::string>& owners) {
    if (auto hit = owners.find(path); hit != owners.end()) return hit->second;
    std::optional<std::string> found;
    std::size_t longest = 0;
    for (const auto& [key, value] : owners) {
        if (key.size() >= longest && path.size() > key.size() && path.compare(0, key.size(), key) == 0 &&
            path[key.size()] == '/') {
            longest = key.size();
            found = value;
        }
    }
    return found;
}

std::string itemName(const BackgroundItem& item) {
    return item.owner ? *item.owner + ": " + item.label : item.label;
}

// A private folder for the list file, which must not sit at a name another
// user of the shared temporary folder could guess or claim first.
std::optional<fs::path> privateFolder() {
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    if (error) base = "/tmp";
    std::string pattern = (base / "kelvra-vima-scan-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
    return fs::path(pattern);
}

}  // namespace

const fs::path ThreatScanner::xprotect =
    "/Library/Apple/System/Library/CoreServices/XProtect.bundle/Contents/Resources/XProtect.yara";
const fs::path ThreatScanner::xprotectMeta =
    "/Library/Apple/System/Library/CoreServices/XProtect.bundle/Contents/Resources/XProtect.meta.plist";

ThreatScanner::ThreatScanner(std::optional<fs::path> engine, fs::path rulesFile, std::vector<ThreatRule> index,
                             std::optional<fs::path> system)
    : engine(std::move(engine)), rulesFile(std::move(rulesFile)), index(std::move(index)), system(std::move(system)) {}

std::optional<ThreatScanner> ThreatScanner::bundled(const std::optional<fs::path>& updated, const fs::path& resources,
                                                    const fs::path& systemRules, const std::optional<fs::path>& cache) {
    std::error_code error;
    fs::path folder = resources;
    if (updated && fs::exists(*updated / "threat-rules.yar", error) &&
        fs::exists(*updated / "threat-rules.json", error))
        folder = *updated;
    const auto indexBytes = FileIO::read(folder / "threat-rules.json");
    const auto ruleText = FileIO::read(folder / "threat-rules.yar");
    if (!indexBytes || !ruleText) return std::nullopt;
    auto decoded = ThreatIndex::decode(*indexBytes);
    auto* index = std::get_if<ThreatIndex>(&decoded);
    if (!index) return std::nullopt;

    std::optional<fs::path> system;
    if (::access(systemRules.c_str(), R_OK) == 0) system = systemRules;
    ThreatScanner scanner(RunningPrograms::helper("yara", resources), folder / "threat-rules.yar",
                          std::move(index->rules), std::move(system));
    scanner.launcher = RunningPrograms::lineBuffered();
    scanner.compiler = RunningPrograms::helper("yarac", resources);
    scanner.cache = cache;
    const auto authors = ruleAuthors(*ruleText);
    for (const auto& rule : scanner.index) {
        if (rule.license.rfind("DRL", 0) != 0) continue;
        if (auto author = authors.find(rule.rule); author != authors.end()) scanner.authors[rule.rule] = author->second;
    }
    return scanner;
}

std::vector<std::string> ThreatScanner::ruleFiles(bool withSystemRules) const {
    std::vector<std::string> rules = {"kelvra:" + rulesFile.string()};
    if (withSystemRules) rules.push_back("apple:" + system->string());
    return rules;
}

std::vector<std::string> ThreatScanner::arguments(bool withSystemRules, const std::string& listFile) const {
    return arguments(ruleFiles(withSystemRules), listFile);
}

std::vector<std::string> ThreatScanner::arguments(const std::vector<std::string>& rules,
                                                  const std::string& listFile) const {
    std::vector<std::string> args = {"-w", "-f", "-N", "-r", "-z", largestFile, "-p", "4",
                                     "-a", std::to_string(static_cast<long long>(timeout)), "--scan-list"};
    args.insert(args.end(), rules.begin(), rules.end());
    args.push_back(listFile);
    return args;
}

ThreatScan ThreatScanner::scan(const std::vector<std::string>& targets, const std::map<std::string, std::string>& owners,
                               bool downloads, const std::shared_ptr<StopFlag>& stop,
                               std::chrono::system_clock::time_point now, const Environment::RunnerFor& runners) const {
    std::set<std::string> systemNames;
    if (system) {
        if (auto text = FileIO::read(*system)) systemNames = ruleNames(*text);
    }
    ThreatScan result;
    result.date = now;
    result.rules = static_cast<std::int64_t>(index.size() + systemNames.size());
    result.downloads = downloads;
    if (!engine) {
        result.state = ThreatScan::State::noEngine;
        return result;
    }

    const OwnFiles own(*this);
    // What the matcher is given, checked here without following a link: a
    // pipe or a device would block it until the time-out, and a line feed
    // inside a path would split it in the list file into two wrong paths.
    ThreatOutput::Places places;
    std::map<std::string, std::string> owned = owners;
    for (std::string target : targets) {
        while (target.size() > 1 && target.back() == '/') target.pop_back();
        if (own.holds(target)) continue;
        struct stat st;
        bool usable = target.find('\n') == std::string::npos && ::lstat(target.c_str(), &st) == 0;
        if (usable && S_ISLNK(st.st_mode)) {
            std::error_code error;
            const std::string resolved = fs::canonical(target, error).string();
            usable = !error && resolved.find('\n') == std::string::npos && !own.holds(resolved) &&
                     ::lstat(resolved.c_str(), &st) == 0;
            if (usable) {
                if (auto owner = owners.find(target); owner != owners.end()) owned.insert_or_assign(resolved, owner->second);
                target = resolved;
            }
        }
        if (usable && S_ISDIR(st.st_mode))
            places.folders.insert(target);
        else if (usable && S_ISREG(st.st_mode))
            places.files.insert(target);
        else
            ++result.unreadable;
    }
    std::set<std::string> unique(places.files);
    unique.insert(places.folders.begin(), places.folders.end());
    result.read = static_cast<std::int64_t>(unique.size());
    if (unique.empty()) return result;

    std::string list;
    for (const auto& target : unique) {
        if (!list.empty()) list += '\n';
        list += target;
    }
    const auto folder = privateFolder();
    const fs::path listFile = folder ? *folder / "targets.txt" : fs::path();
    struct Removal {
        const std::optional<fs::path>& folder;
        ~Removal() {
            if (folder) FileIO::removeItem(*folder);
        }
    } removal{folder};
    if (!folder || !FileIO::writeAtomically(listFile, list, false)) {
        result.state = ThreatScan::State::failed;
        return result;
    }

    const auto runner = runners(timeout + 10, stop);
    auto run = [&](std::vector<std::string> args) {
        std::string program = engine->string();
        if (!launcher.empty()) {
            args.insert(args.begin(), program);
            args.insert(args.begin(), launcher.begin() + 1, launcher.end());
            program = launcher.front();
        }
        return runner->run(program, args);
    };
    const bool withSystem = !systemNames.empty();
    std::vector<std::string> rules = ruleFiles(withSystem);
    if (cache && compiler) {
        std::vector<CompiledRules::Source> sources = {{"kelvra", rulesFile}};
        if (withSystem) sources.push_back({"apple", *system});
        if (auto compiled = CompiledRules::prepare(*cache, {*engine, *compiler}, sources, runners, stop))
            rules = {"-C", compiled->string()};
    }
    const ShellResult output = run(arguments(rules, listFile.string()));
    if (stop && stop->stopped()) {
        result.state = ThreatScan::State::stopped;
        return result;
    }
    std::int64_t unreadable = 0;
    for (auto line : Text::pieces(output.stderrText, '\n'))
        if (line.rfind(unreadableMarker, 0) == 0) ++unreadable;
    result.unreadable += unreadable;
    if (!output.timedOut && output.status != 0 && unreadable == 0 && output.stdoutText.empty()) {
        result.state = ThreatScan::State::failed;
        return result;
    }

    std::map<std::string, const ThreatRule*> ownRules;
    for (const auto& rule : index) ownRules.emplace(rule.rule, &rule);
    const auto known = [&](std::string_view rule) {
        return ownRules.count(std::string(rule)) || systemNames.count(std::string(rule));
    };
    // The one file alone, given as an argument: its path needs no list.
    const auto confirm = [&](const std::string& rule, const std::string& path) {
        if (stop && stop->stopped()) return false;
        std::vector<std::string> args = {"-w", "-N", "-z", largestFile, "-a",
                                         std::to_string(static_cast<long long>(timeout))};
        args.insert(args.end(), rules.begin(), rules.end());
        args.push_back(path);
        return ThreatOutput::names(run(std::move(args)).stdoutText, rule, path);
    };
    const auto reading = ThreatOutput::read(output.stdoutText, places, known, confirm, !output.timedOut);
    result.unreadable += reading.unattributed;
    if (stop && stop->stopped()) {
        result.state = ThreatScan::State::stopped;
        return result;
    }
    if (output.timedOut) result.state = ThreatScan::State::timedOut;

    for (const auto& record : reading.records) {
        const std::string& rule = record.rule;
        const std::string& path = record.path;
        if (own.holds(path)) continue;
        const auto ownRule = ownRules.find(rule);
        ThreatMatch match;
        match.rule = rule;
        match.path = path;
        match.item = ownerOf(path, owned);
        if (ownRule != ownRules.end()) {
            match.kind = ownRule->second->kind;
            match.family = ownRule->second->name();
            match.source = ownRule->second->source;
            if (auto author = authors.find(rule); author != authors.end()) match.source += " — " + author->second;
        } else {
            match.kind = ThreatKind::malware;
            match.family = family(rule);
            match.source = appleSource;
        }
        result.matches.push_back(std::move(match));
    }
    return result;
}

ThreatScanner::Targets ThreatScanner::targets(const std::vector<BackgroundItem>& items) {
    Targets out;
    for (const auto& item : items) {
        if (!item.targets) continue;
        for (const auto& path : *item.targets) {
            out.paths.push_back(path);
            out.owners[path] = itemName(item);
        }
    }
    return out;
}

ThreatScanner::Blocked ThreatScanner::blockedDevelopers(const fs::path& meta) {
    Blocked out;
    const auto top = PropertyList::readDictionary(meta);
    if (!top) return out;
    const PlistValue* blacklist = top->get("ExtensionBlacklist");
    if (!blacklist || !blacklist->is(PlistValue::Kind::dictionary)) return out;
    const PlistValue* extensions = blacklist->get("Extensions");
    if (!extensions || !extensions->is(PlistValue::Kind::array)) return out;
    for (const auto& entry : extensions->items) {
        if (!entry.is(PlistValue::Kind::dictionary)) continue;
        if (auto team = entry.stringFor("Developer Identifier")) out.teams.insert(*team);
        if (auto id = entry.stringFor("CFBundleIdentifier")) out.ids.insert(*id);
    }
    return out;
}

std::vector<ThreatMatch> ThreatScanner::teamMatches(const std::vector<BackgroundItem>& items, const Blocked& blocked) {
    std::vector<ThreatMatch> out;
    for (const auto& item : items) {
        std::string key;
        std::string name;
        if (item.signer && blocked.teams.count(*item.signer)) {
            key = "team " + *item.signer;
            name = *item.signer;
        } else if (blocked.ids.count(item.label)) {
            key = name = item.label;
        } else {
            continue;
        }
        out.push_back(ThreatMatch{"XProtect " + key, ThreatKind::malware, T("Blocked developer", "차단된 개발자") + " " + name,
                                 appleSource, item.program.value_or(item.path), itemName(item)});
    }
    return out;
}

std::string ThreatScanner::family(std::string_view systemRule) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= systemRule.size()) {
        std::size_t end = systemRule.find('_', start);
        if (end == std::string_view::npos) end = systemRule.size();
        if (end > start) pieces.emplace_back(systemRule.substr(start, end - start));
        start = end + 1;
    }
    auto lower = [](std::string text) {
        for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    std::size_t first = 0;
    while (pieces.size() - first >= 2 &&
           std::find(std::begin(droppedPrefixes), std::end(droppedPrefixes), lower(pieces[first])) !=
               std::end(droppedPrefixes))
        ++first;
    std::string name = lower(pieces.empty() ? std::string(systemRule) : pieces[first]);
    bool wordStart = true;
    for (auto& c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (wordStart && std::isalpha(u)) c = static_cast<char>(std::toupper(u));
        wordStart = std::isspace(u) != 0;
    }
    return name;
}

std::set<std::string> ThreatScanner::ruleNames(std::string_view ruleText) {
    std::set<std::string> names;
    for (auto line : Text::pieces(ruleText, '\n')) {
        if (line.rfind("rule ", 0) != 0) continue;
        const auto rest = line.substr(5);
        const auto begin = rest.find_first_not_of(" :{");
        if (begin == std::string_view::npos) continue;
        const auto end = rest.find_first_of(" :{", begin);
        names.emplace(rest.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
    }
    return names;
}

std::map<std::string, std::string> ThreatScanner::ruleAuthors(std::string_view ruleText) {
    std::map<std::string, std::string> out;
    std::string current;
    for (auto line : Text::pieces(ruleText, '\n')) {
        const auto begin = line.find_first_not_of(" \t");
        if (begin == std::string_view::npos) continue;
        auto text = line.substr(begin);
        for (std::string_view modifier : {"private ", "global "})
            if (text.rfind(modifier, 0) == 0) text = text.substr(modifier.size());
        if (text.rfind("rule ", 0) == 0) {
            const auto rest = text.substr(5);
            const auto start = rest.find_first_not_of(" ");
            const auto end = rest.find_first_of(" :{", start);
            current = start == std::string_view::npos ? "" : std::string(rest.substr(start, end - start));
            continue;
        }
        if (current.empty() || out.count(current) || text.rfind("author", 0) != 0) continue;
        const auto open = text.find('"');
        const auto close = open == std::string_view::npos ? open : text.find('"', open + 1);
        const auto equals = text.find('=');
        if (close == std::string_view::npos || equals == std::string_view::npos || equals > open) continue;
        const auto between = text.substr(6, equals - 6);
        if (between.find_first_not_of(" \t") != std::string_view::npos) continue;
        out[current] = std::string(text.substr(open + 1, close - open - 1));
    }
    return out;
}
