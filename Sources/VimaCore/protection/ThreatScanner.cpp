#include "protection/ThreatScanner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <functional>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "base/FileIO.h"
#include "base/RunFolder.h"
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

using Clock = std::chrono::steady_clock;
using ThreatFiles::Id;
using ThreatFiles::idOf;

const std::string appleSource = "Apple XProtect";
constexpr const char* droppedPrefixes[] = {"xprotect", "macos", "osx", "mac"};
// Files above this many bytes in a folder are passed over (200 MiB), as the
// matcher's own walk passes them over.
constexpr std::int64_t largestBytes = 209715200;
constexpr const char* largestFile = "209715200";
// What the runner allows a matcher beyond its own time-out, by which it
// ends by itself, saying all it found.
constexpr double kMargin = 10;
// The most of a matcher's complaint that the report carries.
constexpr std::size_t kLongestComplaint = 300;

// The program's own rule files hold the rules' strings as plain text, and so
// do the compiled rules in the scan's own folder: they would match
// themselves wherever a scan reaches them.
class OwnFiles {
public:
    OwnFiles(const ThreatScanner& scanner, const fs::path& runFolder) {
        add(files_, scanner.rulesFile.string());
        add(files_, (scanner.rulesFile.parent_path() / "threat-rules.json").string());
        if (scanner.system) add(files_, scanner.system->string());
        add(folders_, scanner.rulesFile.parent_path().string());
        for (const auto& folder : scanner.ruleFolders) add(folders_, folder.string());
        add(runFolders_, runFolder.string());
    }

    bool holds(const ThreatFiles::File& file) const {
        if (files_.count(file.id) || runFolders_.count(file.folder)) return true;
        return Text::lastComponent(file.path).starts_with("threat-rules") && folders_.count(file.folder) > 0;
    }

private:
    static void add(std::set<Id>& ids, const std::string& path) {
        if (auto id = idOf(path)) ids.insert(*id);
    }
    std::set<Id> files_;
    std::set<Id> folders_;
    std::set<Id> runFolders_;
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

// Whether a list line carries the path as it is and the matcher's answer
// comes back naming it unchanged: no line feed, and text that needs no
// repair on the way back.
bool listable(const std::string& path) { return path.find('\n') == std::string::npos && Text::wellFormedUtf8(path); }

std::string rulesOf(const std::string& name) { return std::string("rule ") + name + " { condition: true }\n"; }

// The arguments of one run of the matcher, the list file's path last.
std::vector<std::string> matcherArguments(const std::vector<std::string>& rules, const std::string& listFile,
                                          long long seconds) {
    std::vector<std::string> args = {"-w", "-f", "-N", "-z", largestFile, "-p", "1",
                                     "-a", std::to_string(seconds), "--scan-list"};
    args.insert(args.end(), rules.begin(), rules.end());
    args.push_back(listFile);
    return args;
}

// The first line of a program's complaint, bounded.
std::string complaint(const ShellResult& output) {
    std::string line = output.stderrText.substr(0, output.stderrText.find('\n'));
    if (line.size() > kLongestComplaint) line.resize(kLongestComplaint);
    if (line.empty()) line = "status " + std::to_string(output.status);
    return line;
}

// What the runs of the matchers told, gathered as each ends.
struct Tally {
    std::mutex lock;
    // Rule and path, in the order they were told.
    std::vector<std::pair<std::string, std::string>> matches;
    std::int64_t read = 0;
    ThreatFiles::Named unreadable{ThreatScan::mostUnreadable};
    ThreatFiles::Named unfinished{ThreatScan::mostUnfinished};
    std::int64_t unattributed = 0;
    bool outOfTime = false;
    std::optional<std::string> failure;

    void fail(std::string why) {
        if (!failure) failure = std::move(why);
    }
};

// The matchers of one scan, one a slot: each takes the next batch of the
// walk when it is free, runs one matcher over it with the time left, keeps
// what the answer tells of its files and drops the batch.
class Matchers {
public:
    struct Setup {
        const ThreatScanner& scanner;
        const RunFolder& folder;
        std::shared_future<std::vector<std::string>> rules;
        Environment::RunnerFor runners;
        std::shared_ptr<StopFlag> stop;
        Clock::time_point deadline;
        std::function<bool(std::string_view)> known;
        std::size_t slots = 1;
    };

    explicit Matchers(Setup setup) : setup_(std::move(setup)) {}

    // Returns once no slot has anything more to take and every run has ended.
    void drain(ThreatFiles::Feed& feed) {
        // A matcher takes its first batch once the rules are ready, by which
        // time the walk of a scan of modest size has found all there is.
        const auto slot = [&](std::size_t index) {
            setup_.rules.wait();
            for (auto batch = feed.take(true); batch; batch = feed.take()) runOver(*batch, index);
        };
        std::vector<std::jthread> others;
        for (std::size_t i = 1; i < setup_.slots; ++i) {
            try {
                others.emplace_back(slot, i);
            } catch (const std::system_error&) {
                // Fewer matchers only read slower.
                break;
            }
        }
        slot(0);
    }

    Tally tally;

private:
    void runOver(const ThreatFiles::Batch& batch, std::size_t slot) {
        const std::vector<ThreatFiles::File>& files = batch.files;
        const std::string number = std::to_string(batches_++);
        // A path the list cannot carry goes in under a link of the scan's
        // own, which the matcher opens as the file it leads to.
        ThreatOutput::Listed listed;
        std::string list;
        std::vector<fs::path> made;
        const fs::path aliases = setup_.folder.path() / "a";
        const bool aliasing =
            std::any_of(files.begin(), files.end(), [](const ThreatFiles::File& file) { return !listable(file.path); }) &&
            (::mkdir(aliases.c_str(), 0700) == 0 || errno == EEXIST);
        for (std::size_t i = 0; i < files.size(); ++i) {
            std::string path = files[i].path;
            if (!listable(path)) {
                path = (aliases / (number + "-" + std::to_string(i))).string();
                if (!aliasing || ::symlink(files[i].path.c_str(), path.c_str()) != 0) {
                    std::lock_guard hold(tally.lock);
                    tally.unreadable.add(files[i].path);
                    continue;
                }
                made.push_back(path);
            }
            list += path;
            list += '\n';
            listed.emplace(std::move(path), i);
        }
        const auto written = listed.empty() ? std::nullopt : setup_.folder.put("list-" + number, list);
        if (written) made.push_back(*written);
        std::string().swap(list);
        const ShellResult output = written ? run(*written, slot) : ShellResult{};
        for (const auto& file : made) ::unlink(file.c_str());
        if (listed.empty() || (setup_.stop && setup_.stop->stopped())) return;

        if (!written) {
            std::lock_guard hold(tally.lock);
            tally.fail("the list of files for the pattern matcher could not be written");
            return;
        }
        tell(output, files, listed);
    }

    ShellResult run(const fs::path& list, std::size_t slot) {
        const std::vector<std::string>& rules = setup_.rules.get();
        const double left = std::chrono::duration<double>(setup_.deadline - Clock::now()).count();
        // The whole seconds of the limit at most, so that a limit of 120.5
        // seconds is 120 to the matcher.
        const long long seconds = std::max(
            1LL, std::min(static_cast<long long>(setup_.scanner.timeout), static_cast<long long>(std::ceil(left))));
        // A matcher's threads that share one processor hand each file over
        // without waking another, and it unmaps each file without stopping
        // one: a quarter of its time here.
        std::vector<std::string> line;
        if (setup_.scanner.onCore && setup_.slots > 1) line = setup_.scanner.onCore(slot);
        line.push_back(setup_.scanner.engine->string());
        auto args = matcherArguments(rules, list.string(), seconds);
        args.insert(args.begin(), line.begin() + 1, line.end());
        // Its answer comes through the pipe's buffer, not line by line (a
        // system call for each file it names).
        return setup_.runners(std::max(left, 0.0) + kMargin, setup_.stop)->run(line.front(), args);
    }

    // What one answer tells of the batch's files, added to the tally.
    void tell(const ShellResult& output, const std::vector<ThreatFiles::File>& files,
              const ThreatOutput::Listed& listed) {
        const auto errors = ThreatOutput::errors(output.stderrText, listed);
        const auto answer = ThreatOutput::read(output.stdoutText, listed, ThreatScanner::readRule, setup_.known);
        const bool outOfTime = output.timedOut || !errors.unfinished.empty();
        const bool toldAFile = !errors.unreadable.empty() || !errors.unfinished.empty() || errors.unattributed > 0;
        std::lock_guard hold(tally.lock);
        // A matcher that ended badly and told nothing could not run at all
        // (or its answer was lost).
        if (!outOfTime && output.status != 0 && !toldAFile && output.stdoutText.empty()) {
            tally.fail("the pattern matcher failed: " + complaint(output));
            return;
        }
        std::vector<char> done(files.size(), 0);
        for (std::size_t file : errors.unreadable) {
            done[file] = 1;
            tally.unreadable.add(files[file].path);
        }
        tally.unreadable.count(errors.unattributed);
        for (std::size_t file : answer.finished) {
            tally.read += done[file] ? 0 : 1;
            done[file] = 1;
        }
        for (const auto& match : answer.matches) tally.matches.emplace_back(match.rule, files[match.file].path);
        tally.unattributed += answer.unattributed;
        tally.outOfTime = tally.outOfTime || outOfTime;
        // Every file of the list is finished, unreadable, or was left when
        // the time ran out: a run cut short names no file it never reached.
        for (const auto& [path, file] : listed)
            if (!done[file]) tally.unfinished.add(files[file].path);
    }

    Setup setup_;
    std::atomic<std::size_t> batches_{0};
};

// The rules as each run of the matcher is handed them: compiled once for the
// scan where the compiler allows, else the rule files by their namespaces.
std::vector<std::string> ruleArguments(const ThreatScanner& scanner, const fs::path& ownRules, bool withSystem,
                                       const fs::path& readRules, Clock::time_point deadline,
                                       const Environment::RunnerFor& runners, const std::shared_ptr<StopFlag>& stop,
                                       const RunFolder& folder) {
    std::vector<std::string> files = {"kelvra:" + ownRules.string()};
    if (withSystem) files.push_back("apple:" + scanner.system->string());
    files.push_back("read:" + readRules.string());
    if (!scanner.compiler) return files;
    std::vector<CompiledRules::Source> sources = {{"kelvra", ownRules}};
    if (withSystem) sources.push_back({"apple", *scanner.system});
    sources.push_back({"read", readRules});
    if (auto compiled =
            CompiledRules::compile({*scanner.engine, *scanner.compiler}, sources, deadline, runners, stop, folder))
        return {"-C", compiled->string()};
    return files;
}

// The matches told, in path order, each with its rule's kind, family and
// source and what its file belongs to.
std::vector<ThreatMatch> matchesOf(const ThreatScanner& scanner, std::vector<std::pair<std::string, std::string>> told,
                                   const std::map<std::string, const ThreatRule*>& ownRules,
                                   const std::map<std::string, std::string>& owners) {
    std::stable_sort(told.begin(), told.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<ThreatMatch> out;
    for (auto& [rule, path] : told) {
        ThreatMatch match;
        match.item = ownerOf(path, owners);
        if (const auto own = ownRules.find(rule); own != ownRules.end()) {
            match.kind = own->second->kind;
            match.family = own->second->name();
            match.source = own->second->source;
            if (auto author = scanner.authors.find(rule); author != scanner.authors.end())
                match.source += " — " + author->second;
        } else {
            match.kind = ThreatKind::malware;
            match.family = ThreatScanner::family(rule);
            match.source = appleSource;
        }
        match.rule = std::move(rule);
        match.path = std::move(path);
        out.push_back(std::move(match));
    }
    return out;
}

// How the scan ended, from what the walk reached and the matchers told.
void conclude(ThreatScan& result, Tally& tally, ThreatFiles::Summary& walked, double limit) {
    result.read = tally.read;
    ThreatFiles::Named unreadable(ThreatScan::mostUnreadable);
    unreadable.add(walked.unreadable);
    unreadable.add(tally.unreadable);
    result.unreadable = unreadable.count();
    result.unreadablePaths = unreadable.paths();
    ThreatFiles::Named unfinished(ThreatScan::mostUnfinished);
    unfinished.add(tally.unfinished);
    unfinished.add(walked.left);
    unfinished.add(walked.unlisted);
    // The same files name the same ones, whatever order the walk met them in.
    result.unfinished = unfinished.paths();

    std::vector<std::string> why;
    if (walked.failure) {
        result.state = ThreatScan::State::failed;
        why.push_back(*walked.failure);
    } else if (tally.outOfTime || !walked.whole) {
        result.state = ThreatScan::State::timedOut;
        why.push_back("the time limit of " + std::to_string(static_cast<long long>(limit)) + " seconds ran out before " +
                      (walked.whole ? "every file was read" : "every folder was listed"));
    } else if (tally.failure || unfinished.count() > 0 || tally.unattributed > 0) {
        result.state = ThreatScan::State::failed;
    }
    if (tally.failure) why.push_back(*tally.failure);
    // Ended without a word on some files, or named one it was never given:
    // the scan cannot say it read everything.
    if (!tally.outOfTime && walked.whole && unfinished.count() > 0)
        why.push_back("the pattern matcher ended without a word on " + std::to_string(unfinished.count()) + " files");
    if (tally.unattributed > 0) why.push_back("the pattern matcher named files it was not given");
    if (!why.empty()) {
        result.detail = why.front();
        for (std::size_t i = 1; i < why.size(); ++i) *result.detail += "; " + why[i];
    }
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
                                                    const fs::path& systemRules, const std::string& key) {
    fs::path folder = resources;
    std::optional<std::string> indexBytes;
    std::optional<std::string> ruleText;
    bool refused = false;
    // Anything the user's processes can write is taken only as the maker
    // signed it.
    if (updated) {
        if (auto kept = ThreatRuleUpdate::stored(*updated, key)) {
            folder = *updated;
            indexBytes = std::move(kept->index);
            ruleText = std::move(kept->yar);
        } else {
            std::error_code error;
            refused = fs::exists(fs::symlink_status(*updated / "threat-rules.yar", error)) ||
                      fs::exists(fs::symlink_status(*updated / "threat-rules.json", error));
        }
    }
    if (!ruleText) {
        indexBytes = FileIO::read(folder / "threat-rules.json");
        ruleText = FileIO::read(folder / "threat-rules.yar");
    }
    if (!indexBytes || !ruleText) return std::nullopt;
    auto decoded = ThreatIndex::decode(*indexBytes);
    auto* index = std::get_if<ThreatIndex>(&decoded);
    if (!index) return std::nullopt;

    std::optional<fs::path> system;
    if (::access(systemRules.c_str(), R_OK) == 0) system = systemRules;
    ThreatScanner scanner(RunningPrograms::helper("yara", resources), folder / "threat-rules.yar",
                          std::move(index->rules), std::move(system));
    scanner.updateRefused = refused;
    if (folder != resources) scanner.checkedRules = *ruleText;
    scanner.onCore = RunningPrograms::onCore;
    scanner.compiler = RunningPrograms::helper("yarac", resources);
    scanner.ruleFolders.push_back(resources);
    if (updated) scanner.ruleFolders.push_back(*updated);
    const auto authors = ruleAuthors(*ruleText);
    for (const auto& rule : scanner.index) {
        if (rule.license.rfind("DRL", 0) != 0) continue;
        if (auto author = authors.find(rule.rule); author != authors.end()) scanner.authors[rule.rule] = author->second;
    }
    return scanner;
}

ThreatScan ThreatScanner::scan(const std::vector<std::string>& targets, const std::map<std::string, std::string>& owners,
                               bool downloads, const std::shared_ptr<StopFlag>& stop,
                               std::chrono::system_clock::time_point now, const Environment::RunnerFor& runners) const {
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout));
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
    if (targets.empty()) return result;

    auto folder = RunFolder::make(RunFolder::scanPrefix);
    const auto readRules = folder ? folder->put("read.yar", rulesOf(readRule)) : std::nullopt;
    std::optional<fs::path> ruleFile = rulesFile;
    if (folder && checkedRules) ruleFile = folder->put("kelvra.yar", *checkedRules);
    if (!readRules || !ruleFile) {
        result.state = ThreatScan::State::failed;
        result.detail = "the scan's own folder could not be made";
        return result;
    }
    const bool withSystem = !systemNames.empty();

    // The rules are made ready while the folders are walked (or, where no
    // thread can be had for it, by the first matcher).
    const std::shared_future<std::vector<std::string>> rules =
        std::async([&] {
            return ruleArguments(*this, *ruleFile, withSystem, *readRules, deadline, runners, stop, *folder);
        })
            .share();

    ThreatFiles::Options options;
    options.largest = largestBytes;
    options.takers = std::max<std::size_t>(RunningPrograms::cores(), 1);
    options.mostFiles = std::max<std::size_t>(mostFilesPerRun, 1);
    options.deadline = deadline;
    options.stop = stop;
    options.list = list;
    options.own = [own = OwnFiles(*this, folder->path())](const ThreatFiles::File& file) { return own.holds(file); };
    options.mostNamed = std::max(ThreatScan::mostUnreadable, ThreatScan::mostUnfinished);
    ThreatFiles::Feed feed = ThreatFiles::walk(targets, options);

    std::map<std::string, const ThreatRule*> ownRules;
    for (const auto& rule : index) ownRules.emplace(rule.rule, &rule);
    const auto known = [&](std::string_view rule) {
        return ownRules.count(std::string(rule)) || systemNames.count(std::string(rule));
    };
    Matchers matchers({*this, *folder, rules, runners, stop, deadline, known, options.takers});
    matchers.drain(feed);
    ThreatFiles::Summary walked = feed.finish();
    if (stop && stop->stopped()) {
        result.state = ThreatScan::State::stopped;
        return result;
    }
    Tally& tally = matchers.tally;
    conclude(result, tally, walked, timeout);

    // A given link's file belongs to what the link belonged to.
    std::map<std::string, std::string> owned;
    for (const auto& [target, owner] : owners) owned.insert_or_assign(ThreatFiles::absolute(target), owner);
    for (const auto& [file, link] : walked.linked)
        if (auto owner = owned.find(link); owner != owned.end()) owned.insert_or_assign(file, owner->second);
    result.matches = matchesOf(*this, tally.matches, ownRules, owned);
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
