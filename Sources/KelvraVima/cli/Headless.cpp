#include "cli/Headless.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <ostream>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/LeftoverFinder.h"
#include "base/FileIO.h"
#include "base/StopFlag.h"
#include "cleanup/CacheScanner.h"
#include "foundation/JsonFile.h"
#include "protection/Evaluator.h"
#include "protection/FullDiskAccess.h"
#include "protection/HealthReport.h"
#include "protection/Permissions.h"
#include "protection/RulePack.h"
#include "protection/Sofa.h"
#include "protection/ThreatScanner.h"
#include "protection/ThreatTargets.h"
#include "system/BackgroundItem.h"
#include "system/BackgroundItems.h"
#include "system/KnockKnock.h"

using Clock = std::chrono::system_clock;

namespace Headless {

namespace {

constexpr double kKnockKnockTimeout = 240;
constexpr std::int64_t kLargeFilesFrom = 100'000'000;
constexpr int kUnusedMonths = 6;
constexpr std::size_t kTopItems = 3;
constexpr const char* kDryRunNote = "dry run: sizes only, nothing was moved";

const char* yesNo(bool value) { return value ? "true" : "false"; }

// A report that was not written must not pass for one that was: the summary
// still prints, and the caller turns this into a failing status. The report
// goes where the path leads, as a shell's redirection would take it: a link
// stays a link and its target gets the report, written whole beside it and
// then put in its place, so that a full disk leaves the earlier one as it
// was; a terminal, a pipe or the process's own standard output holds no
// earlier report and is written into as it is. What standard error says
// when it was not written, with the reason; nothing when it was.
std::optional<std::string> notWritten(const std::string& path, const std::vector<int>& inherited,
                                      const std::optional<std::string>& encoded) {
    using Refused = FileIO::NamedWrite::Refused;
    const auto written = encoded ? FileIO::writeToNamed(path, *encoded, inherited) : FileIO::NamedWrite{EIO};
    if (written.error == 0) return std::nullopt;
    std::string why = FileIO::describeError(written.error);
    if (written.refused == Refused::folder) why = "it is a folder";
    if (written.refused == Refused::disk) why = "it is a disk, and writing there would destroy what it holds";
    if (written.refused == Refused::loop) why = "its links lead round in a loop";
    return "could not write " + path + ": " + why + "\n";
}

ScanMode modeOf(const std::optional<std::string>& raw) {
    if (!raw) return ScanMode::quick;
    return scanMode(*raw).value_or(ScanMode::quick);
}

bool stopped(const std::shared_ptr<StopFlag>& stop) { return stop && stop->stopped(); }

std::string finding(const RuleResult& result) {
    return "[" + std::string(name(result.rule.category)) + "] " + std::string(name(result.status)) + ": " +
           result.sentence();
}

}  // namespace

std::optional<std::string> encode(const nlohmann::json& value) {
    // nlohmann::json keeps object keys in a sorted map, so every level comes
    // out in ascending key order.
    auto text = JsonFile::encode(value, 2);
    if (text) *text += "\n";
    return text;
}

int report(const std::string& path, const std::vector<int>& inherited, const Environment& env,
           const ReportSettings& settings, std::ostream& out, std::ostream& err,
           const std::shared_ptr<StopFlag>& stop) {
    // The checkup: release status first, then the pack, then every rule.
    auto host = Evaluator::Host::current();
    host.macOSVersion = settings.macOSVersion;
    const OSUpdateStatus os = Sofa::fetch(host.macOSVersion.value_or(""), settings.serviceBase).get();
    std::optional<HealthReport> checked;
    auto pack = RulePack::load({env.resources});
    if (auto* loaded = std::get_if<RulePack>(&pack)) {
        const Evaluator::ToolCheckingRunner runner(env.runner(Evaluator::kCheckTimeout, stop), env.root);
        checked = Evaluator::run(*loaded, runner, os, Clock::now(), {}, stop, {}, host);
    }
    if (stopped(stop)) return 1;
    if (!checked) {
        err << "checkup failed\n";
        return 1;
    }
    HealthReport report = std::move(*checked);

    // Startup items: the scanner's, then the other launch places'.
    BackgroundScan background = BackgroundItems(env).scan(true, stop);
    auto [others, othersState] = KnockKnock::run(KnockKnock::bundled(env.resources), kKnockKnockTimeout, stop, env);
    background.items.insert(background.items.end(), others.begin(), others.end());
    background.otherPlaces = othersState;

    const bool granted = DiskAccess::status(env.home).granted;

    // Targets: what the startup items start, the running programs, then the
    // folders of the scan mode. Duplicates stay; a process names its owner last.
    auto fromItems = ThreatScanner::targets(background.items);
    std::vector<std::string> targets = std::move(fromItems.paths);
    std::map<std::string, std::string> owners = std::move(fromItems.owners);
    for (const auto& [program, label] : ThreatTargets::processes(env)) {
        targets.push_back(program);
        owners[program] = label;
    }
    const ScanMode mode = modeOf(settings.scanMode);
    const ThreatTargets::Options options{mode, true, false, false, false, true, granted};
    for (auto& folder : ThreatTargets::folders(options, env.home)) targets.push_back(std::move(folder));

    auto scanner = ThreatScanner::bundled(std::nullopt, env.resources, ThreatScanner::xprotect);
    if (scanner) scanner->timeout = ThreatTargets::timeLimit(mode);
    const auto started = std::chrono::steady_clock::now();
    std::optional<ThreatScan> threats;
    const bool downloads = ThreatTargets::readsDownloads(options, env.home);
    if (scanner && !stopped(stop)) threats = scanner->scan(targets, owners, downloads, stop, Clock::now(), env.runnerFor);
    if (stopped(stop)) return 1;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
    // Held until the file is written: on a terminal each line shows at
    // once, and a report bound for standard output must come first there
    // as it does in a file or a pipe.
    const std::string scanLine = "malware scan: mode=" + std::string(name(mode)) +
                                 " targets=" + std::to_string(targets.size()) + " seconds=" + std::to_string(seconds) +
                                 " system rules=" + yesNo(scanner && scanner->system.has_value()) + "\n";

    // No factors are set here: the score stands on the rules, the macOS
    // update and the threat scan alone.
    report.apply({}, threats);

    const PermissionScan permissions =
        Permissions::read(Permissions::userDatabase(env.home), Permissions::systemDatabase(env.root));

    nlohmann::json file;
    file["background"] = background;
    nlohmann::json findings = nlohmann::json::array();
    for (const auto& result : report.results) findings.push_back(finding(result));
    file["findings"] = std::move(findings);
    file["fullDiskAccess"] = granted;
    if (auto grade = report.grade()) file["grade"] = std::string(name(*grade));
    file["permissions"] = permissions;
    file["report"] = report;
    const auto failed = notWritten(path, inherited, encode(file));
    if (failed) err << *failed;

    out << scanLine;
    out << "score=" << (report.score ? std::to_string(*report.score) : "n/a")
        << " grade=" << (report.grade() ? word(*report.grade()) : "n/a") << " passed=" << report.passed
        << " failed=" << report.failed << " needsAdmin=" << report.needsAdmin << " errors=" << report.errors
        << " os=" << name(report.osUpdate.state) << "\n";
    for (RuleCategory category : allRuleCategories) {
        int all = 0, passed = 0;
        for (const auto& result : report.results) {
            if (result.rule.category != category) continue;
            ++all;
            if (result.status == CheckStatus::pass) ++passed;
        }
        out << "  " << name(category) << ": " << passed << "/" << all << " pass\n";
    }
    for (const auto& fix : report.topFixes()) out << "  fix first: " << fix.sentence() << "\n";

    out << "startup items:";
    for (auto scope : BackgroundItem::allScopes) out << " " << name(scope) << "=" << background.itemsIn(scope).size();
    out << " knockknock=" << name(othersState) << " missingProgram=" << background.missing()
        << " unreadable=" << background.unreadable.size()
        << " managed=" << (background.managed ? yesNo(*background.managed) : "unknown") << "\n";

    if (!threats) {
        out << "known threats: no rule files\n";
    } else {
        out << "known threats: state=" << name(threats->state) << " rules=" << threats->rules
            << " read=" << threats->read << " unreadable=" << threats->unreadable
            << " downloads=" << yesNo(threats->downloads) << " malware=" << threats->malware().size()
            << " tools=" << threats->tools().size()
            << " testFiles=" << threats->testFiles().size() << "\n";
    }

    int allowed = 0;
    for (const auto& grant : permissions.grants) allowed += grant.allowed ? 1 : 0;
    out << "app permissions: state=" << name(permissions.state) << " databases=" << permissions.databases
        << " allowed=" << allowed << "\n";
    out.flush();
    return failed ? 1 : 0;
}

int cleanDryRun(const std::string& path, const std::vector<int>& inherited, const Environment& env, std::string& out,
                std::string& err, const std::shared_ptr<StopFlag>& stop) {
    CacheScanner scanner(env, {});
    scanner.stop = stop;
    const auto categories = scanner.scan(kLargeFilesFrom);
    if (stopped(stop)) return 1;

    nlohmann::json cats = nlohmann::json::array();
    for (const auto& category : categories) {
        nlohmann::json top = nlohmann::json::array();
        for (std::size_t i = 0; i < category.items.size() && i < kTopItems; ++i) {
            const auto& item = category.items[i];
            std::string line = item.group ? *item.group + ": " : "";
            line += item.label + " " + std::to_string(item.bytes);
            if (!item.selectedByDefault) line += " (not ticked)";
            top.push_back(std::move(line));
        }
        cats.push_back({{"id", category.id},
                        {"items", category.items.size()},
                        {"bytes", category.bytes()},
                        {"tickedByDefault", category.defaultBytes()},
                        {"unreadable", category.unreadable},
                        {"top", std::move(top)}});
    }

    const auto apps = LeftoverFinder(env.home).apps({env.under("/Applications"), env.home / "Applications"});
    const auto now = Clock::now();
    std::size_t unused = 0;
    for (const auto& app : apps) unused += !app.isProtected && app.isUnused(now, kUnusedMonths) ? 1 : 0;
    if (stopped(stop)) return 1;

    const nlohmann::json summary{{"categories", std::move(cats)}, {"apps", apps.size()}, {"note", kDryRunNote}};
    const auto failed = notWritten(path, inherited, encode(summary));
    if (failed) err += *failed;

    for (const auto& category : categories) {
        const std::size_t items = category.items.size();
        out += category.id + ": " + std::to_string(items) + (items == 1 ? " item, " : " items, ") +
               std::to_string(category.bytes()) + " bytes, ticked by default " +
               std::to_string(category.defaultBytes()) + " bytes, unreadable=" + yesNo(category.unreadable) + "\n";
    }
    out += "apps: " + std::to_string(apps.size()) + ", not opened in 6 months: " + std::to_string(unused) + "\n";
    return failed ? 1 : 0;
}

}  // namespace Headless
