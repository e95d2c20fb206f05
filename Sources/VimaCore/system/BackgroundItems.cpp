/*
 * Lists what makes programs start on their own: launchd property lists in the user's and the
 * system's launch folders, helpers and launchd lists inside application bundles, crontab lines,
 * configuration profiles and extensions, then records from the system's background task store.
 * scan() runs these in that order and returns one BackgroundScan. It first gathers the executable
 * names of the applications found, which isMissing uses before calling a program gone. Store
 * records come last: each earlier item takes its enabled flag from the first record that matches
 * it, and the store's login items are then appended.
 */
#include "system/BackgroundItems.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <system_error>

#include "base/Text.h"
#include "foundation/PropertyList.h"
#include "base/StopFlag.h"
#include "system/BackgroundTaskStore.h"

namespace fs = std::filesystem;

namespace {

using Scope = BackgroundItem::Scope;
using Names = std::set<std::string, std::less<>>;

// Handed to runnerFor for crontab and profiles; the identity lookup gets identityTimeout instead.
constexpr double toolTimeout = 10;
constexpr double identityTimeout = 5;
constexpr const char* storeFolder = "/private/var/db/com.apple.backgroundtaskmanagement";
constexpr const char* directoryTool = "/usr/bin/dsmemberutil";
constexpr const char* cronTool = "/usr/bin/crontab";
constexpr const char* profilesTool = "/usr/bin/profiles";
// Each `profiles list` line holding this marker gives one profile, named by the text after its
// last occurrence.
constexpr std::string_view profileMarker = "profileIdentifier:";
constexpr std::string_view enrolledMarker = "MDM enrollment: Yes";

bool isThere(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// The entries of a folder in listing order; nothing when it cannot be listed.
std::optional<std::vector<fs::path>> list(const fs::path& folder) {
    // Any error, on opening or midway, gives nothing rather than a partial list, so callers never
    // take half a folder for all of it.
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    std::vector<fs::path> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return std::nullopt;
        entries.push_back(it->path());
    }
    if (ec) return std::nullopt;
    return entries;
}

// The file system ends a path at its first NUL: such a text would be checked
// and reported as another file than the one it names.
bool hasNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// A program named by a bundle's own list lives inside that bundle: a name
// that is absolute or climbs out with ".." would have the bundle vouch for
// another file.
std::optional<fs::path> insideBundle(const fs::path& folder, std::string_view relative) {
    // For example "Contents/MacOS/agent" is joined to the folder, while "/bin/sh", "../x" and
    // "a/../../x" all give nothing.
    if (relative.empty() || relative.starts_with('/') || hasNul(relative)) return std::nullopt;
    for (std::string_view piece : Text::pieces(relative, '/'))
        if (piece == "..") return std::nullopt;
    return folder / relative;
}

std::string nameWithoutExtension(const fs::path& path) {
    return path.filename().replace_extension().string();
}

// Empty and "." components go, and in a full path ".." takes its parent
// away; no trailing slash.
std::string standardized(const std::string& path) {
    // For example "/usr/./bin//tool/" becomes "/usr/bin/tool".
    if (path.starts_with("/")) {
        return std::string(Text::withoutTrailingSlashes(fs::path(path).lexically_normal().string()));
    }
    // A relative path loses its "." pieces but keeps "..", having no known parent: "./bin/./x"
    // gives "bin/x". A path of only "." pieces comes back as written.
    std::string out;
    for (std::string_view piece : Text::pieces(path, '/')) {
        if (piece == ".") continue;
        if (!out.empty()) out += '/';
        out += piece;
    }
    return out.empty() ? path : out;
}

// A crontab line such as "MAILTO=root" or "PATH = /usr/bin" sets a variable: a name not starting
// with a digit, optional spaces, then "=". A schedule like "0 3 * * * /x" starts with a digit, so
// it is not one.
bool isVariableAssignment(std::string_view line) {
    if (line.empty() || !(std::isalpha(static_cast<unsigned char>(line[0])) || line[0] == '_')) return false;
    std::size_t i = 1;
    while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_')) ++i;
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    return i < line.size() && line[i] == '=';
}

// Only the 8-4-4-4-12 form with hex digits of either case passes; any surrounding text fails.
bool isUuid(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

// A path as the system reaches it, symbolic links followed; remembered,
// since every item is compared with every store record.
class Resolver {
public:
    // The reference points into a std::map, whose elements never move, so matches can compare the
    // results of two calls. A path that cannot be resolved is kept as written.
    const std::string& operator()(const std::string& path) {
        auto found = cache_.find(path);
        if (found != cache_.end()) return found->second;
        std::error_code ec;
        fs::path resolved = fs::weakly_canonical(fs::absolute(path, ec), ec);
        return cache_.emplace(path, ec ? path : resolved.string()).first->second;
    }

private:
    std::map<std::string, std::string> cache_;
};

// The list's own path or the program it runs is enough; literal text is compared first, so equal
// texts need no file system work.
bool matches(const BTMRecord& record, const BackgroundItem& item, Resolver& resolve) {
    if (record.path && (*record.path == item.path || resolve(*record.path) == resolve(item.path))) return true;
    return record.executable && item.program &&
           (*record.executable == *item.program || resolve(*record.executable) == resolve(*item.program));
}

// Only an absolute path other than "/" can mark the item missing; relative paths are never
// checked.
BackgroundItem loginItem(const BTMRecord& record) {
    bool missing = false;
    for (const auto* candidate : {&record.path, &record.executable}) {
        if (!*candidate) continue;
        const std::string& path = **candidate;
        // A program moved to a Trash folder counts as gone.
        if (path.starts_with("/") && path != "/" && (!isThere(path) || path.find("/.Trash/") != std::string::npos))
            missing = true;
    }
    BackgroundItem item;
    // Without a path the record's name becomes the path, and the executable, when there, is
    // preferred to the path as the program.
    item.path = record.path.value_or(record.name);
    item.label = record.name;
    item.program = record.executable ? record.executable : record.path;
    item.scope = Scope::loginItem;
    item.runAtLoad = true;
    item.programMissing = missing;
    item.signer = record.team;
    item.owner = record.developer;
    // A missing program leaves targets empty: known, but nothing to scan.
    item.targets = std::vector<std::string>{};
    if (!missing && item.program) item.targets->push_back(*item.program);
    item.enabled = record.enabled();
    return item;
}

}  // namespace

// When a launchd program's file name is one of these, the first later argument that is an existing
// absolute path is scanned as well.
const std::set<std::string, std::less<>> BackgroundItems::interpreters = {
    "sh", "bash", "zsh", "dash", "python", "python3", "perl", "ruby", "node", "osascript", "open", "sudo", "env",
};

// The three launch folders, in the order scan walks them; application folders default to the
// system's and the user's Applications. btmUser is left unset, so scan looks the identity up
// itself.
BackgroundItems::BackgroundItems(const Environment& env, std::optional<std::vector<fs::path>> appFolders)
    : folders{{env.home / "Library/LaunchAgents", Scope::userAgent},
              {env.root / "Library/LaunchAgents", Scope::systemAgent},
              {env.root / "Library/LaunchDaemons", Scope::systemDaemon}},
      home(env.home),
      appFolders(appFolders ? std::move(*appFolders)
                            : std::vector<fs::path>{env.root / "Applications", env.home / "Applications"}),
      runnerFor(env.runnerFor),
      signer(env.signer),
      btmFolder(storeFolder) {}

std::optional<std::string> BackgroundItems::executableName(const fs::path& bundle) {
    auto info = PropertyList::readDictionary(bundle / "Contents/Info.plist");
    return info ? info->stringFor("CFBundleExecutable") : std::nullopt;
}

std::optional<std::string> BackgroundItems::currentUserUUID(const CommandRunner& run) {
    // A nonzero exit, a timeout, or output that is not one UUID after trimming gives nothing.
    ShellResult result = run.run(directoryTool, {"getuuid", "-u", std::to_string(static_cast<unsigned long>(getuid()))});
    if (result.status != 0 || result.timedOut) return std::nullopt;
    std::string_view text = Text::trimmed(result.stdoutText);
    if (!isUuid(text)) return std::nullopt;
    return std::string(text);
}

std::vector<fs::path> BackgroundItems::appBundles() const {
    // Only entries directly in each folder with the ".app" extension count; an unlistable folder
    // is skipped without being reported.
    std::vector<fs::path> bundles;
    for (const auto& folder : appFolders) {
        auto entries = list(folder);
        if (!entries) continue;
        for (const auto& entry : *entries)
            if (entry.extension() == ".app") bundles.push_back(entry);
    }
    return bundles;
}

bool BackgroundItems::isMissing(const std::string& program, const Names& executables) const {
    // For example, when "/opt/x/bin/tool" is absent, the walk climbs to its nearest existing
    // ancestor. If that cannot be listed, the answer is false. Otherwise the program is missing
    // unless "tool" is some installed application's executable name.
    if (isThere(program)) return false;
    fs::path folder = fs::path(program).parent_path();
    while (!folder.empty() && folder != "/" && !isThere(folder)) folder = folder.parent_path();
    // Where we may not look, we cannot say the program is gone.
    if (!list(folder.empty() ? fs::path("/") : folder)) return false;
    return !executables.contains(fs::path(program).filename().string());
}

BackgroundItem BackgroundItems::launchdItem(const fs::path& url, const PlistValue& plist, Scope scope,
                                            const std::optional<fs::path>& bundle, const Names& executables,
                                            bool signers) const {
    // A ProgramArguments array with any non-text element is ignored whole, not in part.
    std::vector<std::string> args;
    if (const PlistValue* list = plist.get("ProgramArguments"); list && list->is(PlistValue::Kind::array)) {
        bool allText = std::all_of(list->items.begin(), list->items.end(),
                                   [](const PlistValue& v) { return v.is(PlistValue::Kind::string); });
        if (allText)
            for (const auto& v : list->items) args.push_back(v.text);
    }

    // Program wins over the first argument. BundleProgram counts only inside a bundle and only
    // when neither of the others exists.
    std::optional<std::string> programText = plist.stringFor("Program");
    if (!programText && !args.empty()) programText = args.front();
    bool refused = false;
    if (!programText && bundle) {
        if (auto named = plist.stringFor("BundleProgram")) {
            auto inside = insideBundle(*bundle, *named);
            refused = !inside;
            if (inside) programText = inside->string();
        }
    }
    auto folder = plist.stringFor("WorkingDirectory");
    if (programText) {
        // Paths starting with "/" or "~" are not relative. A NUL in the working directory matters
        // only when it would be joined to the program.
        const bool relative = !programText->starts_with("/") && !programText->starts_with("~");
        if (hasNul(*programText) || (relative && folder && hasNul(*folder))) refused = true;
    }

    BackgroundItem item;
    item.path = url.string();
    item.label = plist.stringFor("Label").value_or(nameWithoutExtension(url));
    item.scope = scope;
    item.runAtLoad = plist.boolFor("RunAtLoad").value_or(false);
    item.targets = std::vector<std::string>{};
    if (bundle) item.owner = nameWithoutExtension(*bundle);
    // A refused program is reported missing with no program and nothing to scan, so neither an
    // escaping path nor a cut one is ever read.
    if (refused) {
        item.programMissing = true;
        return item;
    }
    // No program at all is not missing; there is just nothing to scan.
    if (!programText) return item;

    std::string program = *programText;
    // For example "bin/agent" with WorkingDirectory "/opt/app" becomes "/opt/app/bin/agent";
    // without a working directory it stays relative.
    if (!program.starts_with("/") && !program.starts_with("~")) {
        if (folder) program = (fs::path(*folder) / program).string();
    }
    // Only "~" and "~/..." take the home folder; "~name/..." is left alone and, not being
    // absolute, ends the item below.
    if (program == "~" || program.starts_with("~/")) program = home.string() + program.substr(1);
    program = standardized(program);
    item.program = program;
    // A program that is still relative is recorded but neither checked nor scanned.
    if (!program.starts_with("/")) return item;

    if (isMissing(program, executables)) {
        item.programMissing = true;
        return item;
    }
    item.targets->push_back(program);
    // For example "/usr/bin/python3" followed by "/opt/t/run.py" adds the script when it exists.
    // The first argument is skipped, and only one argument is added.
    if (interpreters.contains(fs::path(program).filename().string())) {
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i].starts_with("/") && !hasNul(args[i]) && isThere(args[i])) {
                item.targets->push_back(args[i]);
                break;
            }
        }
    }
    // Signers are looked up only when the caller asks for them.
    if (signers) item.signer = signer(program);
    return item;
}

std::vector<BackgroundItem> BackgroundItems::helpers(const fs::path& app, const Names& executables,
                                                     bool signers) const {
    std::vector<BackgroundItem> items;
    const fs::path library = app / "Contents/Library";
    const std::string owner = nameWithoutExtension(app);
    // Each .app under LoginItems becomes a helper, even when its Info.plist cannot be read; it
    // then has no program and is not marked missing. The program found is never checked for
    // existence.
    for (const auto& helper : list(library / "LoginItems").value_or(std::vector<fs::path>{})) {
        if (helper.extension() != ".app") continue;
        BackgroundItem item;
        item.path = helper.string();
        item.label = nameWithoutExtension(helper);
        item.scope = Scope::insideApps;
        item.owner = owner;
        item.targets = std::vector<std::string>{};
        if (auto name = executableName(helper)) {
            // An executable name that is absolute or climbs out marks the helper missing.
            if (auto program = insideBundle(helper / "Contents/MacOS", *name)) {
                item.program = program->string();
                item.targets->push_back(*item.program);
                if (signers) item.signer = signer(*item.program);
            } else {
                item.programMissing = true;
            }
        }
        items.push_back(std::move(item));
    }
    for (const char* folder : {"LaunchAgents", "LaunchDaemons"}) {
        for (const auto& entry : list(library / folder).value_or(std::vector<fs::path>{})) {
            if (entry.extension() != ".plist") continue;
            // Inside a bundle an unreadable list is the application's business.
            auto plist = PropertyList::readDictionary(entry);
            // Passing the owning bundle makes BundleProgram usable and sets the owner.
            if (plist) items.push_back(launchdItem(entry, *plist, Scope::insideApps, app, executables, signers));
        }
    }
    return items;
}

std::vector<BackgroundItem> BackgroundItems::cron() const {
    // A failure or timeout yields no items, the same as an empty crontab.
    ShellResult result = runnerFor(toolTimeout, nullptr)->run(cronTool, {"-l"});
    if (result.status != 0 || result.timedOut) return {};
    std::vector<BackgroundItem> items;
    for (std::string_view raw : Text::pieces(result.stdoutText, '\n')) {
        std::string_view line = Text::trimmed(raw);
        if (line.empty() || line.starts_with("#") || isVariableAssignment(line)) continue;
        BackgroundItem item;
        // Every cron line gets the same path, so all cron items share the id "scheduled:crontab".
        item.path = "crontab";
        item.label = std::string(line);
        item.scope = Scope::scheduled;
        item.targets = std::vector<std::string>{};
        // Only the first word starting with "/" counts: "0 3 * * * /usr/local/bin/backup --all"
        // gives "/usr/local/bin/backup". A line without one has no program and is not missing.
        for (std::string_view word : Text::pieces(line, ' ')) {
            if (!word.starts_with("/")) continue;
            item.program = std::string(word);
            if (isThere(*item.program)) item.targets->push_back(*item.program);
            else item.programMissing = true;
            break;
        }
        items.push_back(std::move(item));
    }
    return items;
}

std::pair<std::vector<BackgroundItem>, std::optional<bool>> BackgroundItems::profiles() const {
    std::vector<BackgroundItem> items;
    ShellResult listed = runnerFor(toolTimeout, nullptr)->run(profilesTool, {"list"});
    if (listed.status == 0 && !listed.timedOut) {
        for (std::string_view line : Text::pieces(listed.stdoutText, '\n')) {
            std::size_t at = line.rfind(profileMarker);
            if (at == std::string_view::npos) continue;
            std::string identifier(Text::trimmed(line.substr(at + profileMarker.size())));
            // Profile items leave targets absent, not empty, and have no program.
            BackgroundItem item;
            item.path = "profile:" + identifier;
            item.label = identifier;
            item.scope = Scope::profile;
            items.push_back(std::move(item));
        }
    }
    std::optional<bool> managed;
    ShellResult status = runnerFor(toolTimeout, nullptr)->run(profilesTool, {"status", "-type", "enrollment"});
    // managed stays absent when the status command fails or times out; otherwise it records
    // whether the output holds the enrollment marker.
    if (status.status == 0 && !status.timedOut) managed = status.stdoutText.find(enrolledMarker) != std::string::npos;
    return {std::move(items), managed};
}

BackgroundScan BackgroundItems::scan(bool signers, const std::shared_ptr<StopFlag>& stop) const {
    BackgroundScan result;
    // A null stop flag means the scan is never stopped.
    auto stopped = [stop] { return stop && stop->stopped(); };
    auto append = [&result](std::vector<BackgroundItem> more) {
        result.items.insert(result.items.end(), std::make_move_iterator(more.begin()),
                            std::make_move_iterator(more.end()));
    };

    // Bundles and executable names are gathered before any launchd list is read, because isMissing
    // needs the names.
    const std::vector<fs::path> bundles = appBundles();
    Names executables;
    for (const auto& bundle : bundles)
        if (auto name = executableName(bundle)) executables.insert(*name);

    for (const auto& [folder, scope] : folders) {
        // A launch folder that is not there is skipped silently; one that exists but cannot be
        // listed is reported.
        if (!isThere(folder)) continue;
        auto entries = list(folder);
        if (!entries) {
            result.unreadable.push_back(folder.string());
            continue;
        }
        std::vector<std::string> names;
        for (const auto& entry : *entries) names.push_back(entry.filename().string());
        // Sorting by name makes the item order independent of the listing order.
        std::sort(names.begin(), names.end());
        for (const auto& name : names) {
            if (!name.ends_with(".plist")) continue;
            // Entries that are not .plist files are skipped before the stop check, which comes
            // before each list, so a list already under way is finished.
            if (stopped()) break;
            fs::path file = folder / name;
            auto plist = PropertyList::readDictionary(file);
            if (!plist) {
                result.unreadable.push_back(file.string());
                continue;
            }
            result.items.push_back(launchdItem(file, *plist, scope, std::nullopt, executables, signers));
        }
    }

    // After a stop the bundles are skipped, but crontab, extensions, profiles and the store below
    // still run.
    for (const auto& bundle : bundles)
        if (!stopped()) append(helpers(bundle, executables, signers));

    append(cron());
    append(extensions(signers));
    auto [profileItems, managed] = profiles();
    append(std::move(profileItems));
    result.managed = managed;

    // The user's identity in the store is looked up by the scan, never when
    // the scanner is made.
    auto records = btmUser ? btmRecords() : [this] {
        // A copy receives the identity, leaving this scanner untouched and scan const; each scan
        // without a set btmUser looks it up again.
        BackgroundItems identified = *this;
        identified.btmUser = currentUserUUID(*runnerFor(identityTimeout, nullptr));
        return identified.btmRecords();
    }();
    // switches tells whether the store was read; without records, items keep the enabled values
    // they already have.
    result.switches = records.has_value();
    if (!records) return result;
    Resolver resolve;
    // Records are gone through in store order, so when several match an item, the first decides
    // its enabled flag.
    for (auto& item : result.items) {
        for (const auto& record : *records) {
            if (matches(record, item, resolve)) {
                item.enabled = record.enabled();
                break;
            }
        }
    }
    // Login items are appended after the matching loop, so they keep the enabled value loginItem
    // gives them.
    for (const auto& record : *records)
        if (record.isLoginItem()) result.items.push_back(loginItem(record));
    return result;
}
