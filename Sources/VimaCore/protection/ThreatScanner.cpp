#include "protection/ThreatScanner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <functional>
#include <future>
#include <queue>
#include <thread>
#include <unordered_set>
#include <utility>

#include "base/FileIO.h"
#include "base/RunFolder.h"
#include "base/StopFlag.h"
#include "base/Text.h"
#include "foundation/Localization.h"
#include "foundation/PropertyList.h"
#include "platform/RunningPrograms.h"
#include "protection/CompiledRules.h"
#include "protection/ThreatFiles.h"
#include "protection/ThreatOutput.h"
#include "system/BackgroundItem.h"

namespace fs = std::filesystem;

namespace {

const std::string appleSource = "Apple XProtect";
constexpr const char* droppedPrefixes[] = {"xprotect", "macos", "osx", "mac"};
// Files above this many bytes in a folder are passed over (200 MiB), as the
// matcher's own walk passes them over.
constexpr std::int64_t largestBytes = 209715200;
constexpr const char* largestFile = "209715200";
constexpr const char* scanFolderPrefix = "kelvra-vima-scan-";

using ThreatFiles::Id;

std::optional<Id> idOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return Id{st.st_dev, st.st_ino};
}

// The program's own rule files hold the rules' strings as plain text, and so
// do its compiled rules: they would match themselves wherever a scan reaches
// them.
class OwnFiles {
public:
    explicit OwnFiles(const ThreatScanner& scanner) {
        add(files_, scanner.rulesFile.string());
        add(files_, (scanner.rulesFile.parent_path() / "threat-rules.json").string());
        if (scanner.system) add(files_, scanner.system->string());
        add(folders_, scanner.rulesFile.parent_path().string());
        if (scanner.cache) add(folders_, scanner.cache->string());
        for (const auto& folder : scanner.ruleFolders) add(folders_, folder.string());
    }

    bool holds(const ThreatFiles::File& file) const {
        if (files_.count(file.id)) return true;
        return Text::lastComponent(file.path).starts_with("threat-rules") && folders_.count(file.folder) > 0;
    }

private:
    static void add(std::set<Id>& ids, const std::string& path) {
        if (auto id = idOf(path)) ids.insert(*id);
    }
    std::set<Id> files_;
    std::set<Id> folders_;
};

// The owner of a target, else of the nearest folder target above the path.
std::optional<std::string> ownerOf(const std::string& path, const std::map<std::string, std::string>& owners) {
    if (auto hit = owners.find(path); hit != owners.end()) return hit->second;
    std::optional<std::string> found;
    std::size_t longest = 0;
    for (const auto& [key, value] : owners) {
        if (key.size() >= longest && path.size() > key.size() && path.compare(0, key.size(), key) == 0 &&
            (path[key.size()] == '/' || key == "/")) {
            longest = key.size();
            found = value;
        }
    }
    return found;
}

std::string itemName(const BackgroundItem& item) {
    return item.owner ? *item.owner + ": " + item.label : item.label;
}

// A target as the matcher is to see it: absolute (a relative one against the
// working folder), without trailing slashes.
std::string absolute(const std::string& target) {
    std::error_code error;
    std::string path = fs::absolute(target, error).string();
    if (error) path = target;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Whether a list line carries the path as it is and the matcher's answer
// comes back naming it unchanged: no line feed, and text that needs no
// repair on the way back.
bool listable(const std::string& path) { return path.find('\n') == std::string::npos && Text::wellFormedUtf8(path); }

std::string rulesOf(const std::string& name) { return std::string("rule ") + name + " { condition: true }\n"; }

// What a file costs a matcher beyond its bytes (opening, mapping, the rules'
// set-up for each file), as bytes read.
constexpr std::int64_t fileWeight = 16 * 1024;
// Each matcher loads the rules anew: one is not worth starting for fewer
// files than this.
constexpr std::size_t leastFilesPerShare = 256;

// The files not yet `done` shared out over at most `cores` matchers, each
// share about as much work as the others: the heaviest files first, each to
// the lightest share so far.
std::vector<std::vector<std::size_t>> shareOut(const std::vector<ThreatFiles::File>& files, const std::vector<char>& done,
                                               std::size_t cores) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!done[i]) order.push_back(i);
    const std::size_t count = std::clamp<std::size_t>(order.size() / leastFilesPerShare, 1, std::max<std::size_t>(cores, 1));
    const auto weight = [&](std::size_t i) { return files[i].bytes + fileWeight; };
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return weight(a) > weight(b); });
    std::vector<std::vector<std::size_t>> shares(count);
    // The lightest share on top.
    using Load = std::pair<std::int64_t, std::size_t>;
    std::priority_queue<Load, std::vector<Load>, std::greater<>> lightest;
    for (std::size_t i = 0; i < count; ++i) lightest.push({0, i});
    for (std::size_t file : order) {
        auto [load, share] = lightest.top();
        lightest.pop();
        shares[share].push_back(file);
        lightest.push({load + weight(file), share});
    }
    std::erase_if(shares, [](const auto& share) { return share.empty(); });
    return shares;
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
    scanner.onCore = RunningPrograms::onCore;
    scanner.compiler = RunningPrograms::helper("yarac", resources);
    scanner.cache = cache;
    scanner.ruleFolders.push_back(resources);
    if (updated) scanner.ruleFolders.push_back(*updated);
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
    std::vector<std::string> args = {"-w", "-f", "-N", "-z", largestFile, "-p", "1",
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

    // What the matcher is given, checked here without following a link: a
    // pipe or a device would block it until the time-out.
    const OwnFiles own(*this);
    std::map<std::string, std::string> owned;
    for (const auto& [target, owner] : owners) owned.insert_or_assign(absolute(target), owner);
    std::set<std::string> folders;
    std::vector<ThreatFiles::File> given;
    std::set<std::string> places;
    for (const auto& raw : targets) {
        std::string target = absolute(raw);
        struct stat st;
        if (::lstat(target.c_str(), &st) != 0) {
            ++result.unreadable;
            continue;
        }
        // A link leads to the program it names; a folder it leads to is not
        // followed, as no link in a folder is.
        if (S_ISLNK(st.st_mode)) {
            std::error_code error;
            const std::string resolved = fs::canonical(target, error).string();
            if (error || ::lstat(resolved.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                ++result.unreadable;
                continue;
            }
            if (auto owner = owned.find(target); owner != owned.end()) owned.insert_or_assign(resolved, owner->second);
            target = resolved;
        }
        if (S_ISDIR(st.st_mode)) {
            folders.insert(target);
            places.insert(target);
        } else if (S_ISREG(st.st_mode)) {
            ThreatFiles::File file{target, st.st_size, {st.st_dev, st.st_ino}, {}};
            if (auto folder = idOf(fs::path(target).parent_path().string())) file.folder = *folder;
            if (own.holds(file)) continue;
            places.insert(target);
            given.push_back(std::move(file));
        } else {
            ++result.unreadable;
        }
    }
    result.read = static_cast<std::int64_t>(places.size());
    if (places.empty()) return result;

    auto folder = RunFolder::make(scanFolderPrefix);
    const auto readRules = folder ? folder->put("read.yar", rulesOf(readRule)) : std::nullopt;
    if (!readRules) {
        result.state = ThreatScan::State::failed;
        return result;
    }
    const bool withSystem = !systemNames.empty();

    // The rules are made ready while the folders are walked.
    auto ready = std::async(std::launch::async, [&]() -> std::vector<std::string> {
        std::vector<std::string> rules = ruleFiles(withSystem);
        rules.push_back("read:" + readRules->string());
        if (!cache || !compiler) return rules;
        std::vector<CompiledRules::Source> sources = {{"kelvra", rulesFile}};
        if (withSystem) sources.push_back({"apple", *system});
        sources.push_back({"read", *readRules});
        if (auto compiled = CompiledRules::prepare(*cache, {*engine, *compiler}, sources, runners, stop, *folder))
            return {"-C", compiled->string()};
        return rules;
    });
    ThreatFiles::Found walked = ThreatFiles::walk({folders.begin(), folders.end()}, largestBytes, stop);
    const std::vector<std::string> rules = ready.get();
    if (stop && stop->stopped()) {
        result.state = ThreatScan::State::stopped;
        return result;
    }
    result.unreadable += walked.unreadable;

    // One file once, however many targets reach it. The compiled rules may
    // have been made meanwhile, in a folder that did not exist before.
    const OwnFiles ownNow(*this);
    std::vector<ThreatFiles::File> files;
    std::unordered_set<std::string> seen;
    for (auto* from : {&given, &walked.files})
        for (auto& file : *from)
            if (!ownNow.holds(file) && seen.insert(file.path).second) files.push_back(std::move(file));
    seen.clear();
    if (files.empty()) return result;

    // A path the list cannot carry goes in under a link of the scan's own,
    // which the matcher opens as the file it leads to.
    ThreatOutput::Listed listed;
    std::vector<std::string> listedAs(files.size());
    std::vector<char> done(files.size(), 0);
    const fs::path aliases = folder->path() / "a";
    bool aliasFolder = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string path = files[i].path;
        if (!listable(path)) {
            aliasFolder = aliasFolder || ::mkdir(aliases.c_str(), 0700) == 0;
            path = (aliases / std::to_string(i)).string();
            if (!aliasFolder || ::symlink(files[i].path.c_str(), path.c_str()) != 0) {
                ++result.unreadable;
                done[i] = 1;
                continue;
            }
        }
        listedAs[i] = path;
        listed.emplace(std::move(path), i);
    }

    // The matcher's own threads hardly gain on one another, while matchers
    // of one thread each, one per core, each with its share of the files,
    // scale: the files are shared out by the work they make.
    const auto shares = shareOut(files, done, RunningPrograms::cores());
    std::vector<fs::path> lists;
    for (std::size_t i = 0; i < shares.size(); ++i) {
        std::string list;
        for (std::size_t file : shares[i]) {
            list += listedAs[file];
            list += '\n';
        }
        auto written = folder->put("targets-" + std::to_string(i) + ".txt", list);
        if (!written) {
            result.state = ThreatScan::State::failed;
            return result;
        }
        lists.push_back(std::move(*written));
    }
    const auto runOne = [&](std::size_t share) {
        // A matcher's threads that share one processor hand each file over
        // without waking another, and it unmaps each file without stopping
        // one: a quarter of its time here.
        std::vector<std::string> line;
        if (onCore && shares.size() > 1) line = onCore(share);
        line.push_back(engine->string());
        auto args = arguments(rules, lists[share].string());
        args.insert(args.begin(), line.begin() + 1, line.end());
        return runners(timeout + 10, stop)->run(line.front(), args);
    };
    // Each matcher is waited for on a thread of its own, so that all run
    // at once and each keeps the whole time limit. Its answer comes through
    // the pipe's buffer, not line by line (a system call for each file it
    // names): it ends by itself at its own time-out, saying all it found.
    std::vector<ShellResult> outputs(lists.size());
    {
        std::vector<std::jthread> waiting;
        for (std::size_t i = 1; i < lists.size(); ++i) waiting.emplace_back([&, i] { outputs[i] = runOne(i); });
        if (!lists.empty()) outputs[0] = runOne(0);
    }
    if (stop && stop->stopped()) {
        result.state = ThreatScan::State::stopped;
        return result;
    }

    std::map<std::string, const ThreatRule*> ownRules;
    for (const auto& rule : index) ownRules.emplace(rule.rule, &rule);
    const auto known = [&](std::string_view rule) {
        return ownRules.count(std::string(rule)) || systemNames.count(std::string(rule));
    };
    ThreatOutput::Reading reading;
    bool outOfTime = false, broken = false;
    for (const auto& output : outputs) {
        const auto errors = ThreatOutput::errors(output.stderrText, listed);
        auto one = ThreatOutput::read(output.stdoutText, listed, readRule, known);
        result.unreadable += static_cast<std::int64_t>(errors.unreadable.size()) + errors.unattributed;
        for (std::size_t file : errors.unreadable) done[file] = 1;
        for (std::size_t file : one.finished) done[file] = 1;
        reading.matches.insert(reading.matches.end(), one.matches.begin(), one.matches.end());
        reading.unattributed += one.unattributed;
        outOfTime = outOfTime || output.timedOut || !errors.unfinished.empty();
        // A matcher that ended badly and told nothing could not run at all.
        const bool toldAFile = !errors.unreadable.empty() || !errors.unfinished.empty() || errors.unattributed > 0;
        broken = broken || (!output.timedOut && output.status != 0 && !toldAFile && output.stdoutText.empty());
    }
    if (broken && !outOfTime) {
        result.state = ThreatScan::State::failed;
        return result;
    }

    // Every file the matchers were given is finished, unreadable, or was
    // left when their time ran out: a run cut short names no file it never
    // reached.
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!done[i]) result.unfinished.push_back(files[i].path);
    // The same files name the same ones, whatever order the walk met them in.
    std::sort(result.unfinished.begin(), result.unfinished.end());
    if (result.unfinished.size() > ThreatScan::mostUnfinished) result.unfinished.resize(ThreatScan::mostUnfinished);
    if (outOfTime) {
        result.state = ThreatScan::State::timedOut;
    } else if (!result.unfinished.empty() || reading.unattributed > 0) {
        // Ended without a word on some files, or named one it was never
        // given: the scan cannot say it read everything.
        result.state = ThreatScan::State::failed;
    }

    std::vector<ThreatOutput::Match> found = reading.matches;
    std::stable_sort(found.begin(), found.end(),
                     [&](const auto& a, const auto& b) { return files[a.file].path < files[b.file].path; });
    for (const auto& [rule, file] : found) {
        const std::string& path = files[file].path;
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
            // What a startup item runs is a file: a folder named as its
            // program (even "/") would make the scan read all of it.
            struct stat st;
            if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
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
