/*
 * Turns each rule's check into a verdict and the verdicts into a score. run walks the pack in
 * order and hands each rule to evaluate, which runs the rule's command line through the given
 * runner and sorts the result by a fixed order of tests. ToolCheckingRunner can serve as that
 * runner, so a line naming an absent tool ends as command not found before any shell starts. score
 * subtracts penalties from 100.
 */
#include "protection/Evaluator.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>

#include "base/StopFlag.h"
#include "base/Text.h"
#include "platform/SystemIdentity.h"

namespace {

// Phrases of tools that refuse to read a setting without root, tried in
// this order.
constexpr std::string_view kRootPhrases[] = {"must be running as root", "must be run as root",
                                             "requires administrator", "administrator access"};
constexpr std::string_view kRefusedPhrase = "operation not permitted";
// Shell exit codes: 127 for a command not found, 126 for one found but not runnable.
constexpr int kCommandNotFound = 127;
constexpr int kNotExecutable = 126;

// The folders a check's tools are named from.
constexpr std::string_view kToolFolders[] = {"/usr/", "/bin/", "/sbin/"};

// The one place a check reaches the runner.
ShellResult runCheck(const CommandRunner& runner, const RuleCheck& check) { return runZshLine(runner, check.shell); }

bool raised(const std::shared_ptr<StopFlag>& stop) { return stop && stop->stopped(); }

}  // namespace

namespace Evaluator {

std::optional<std::string> absentTool(std::string_view line, const std::filesystem::path& root) {
    for (std::size_t at = 0; at < line.size(); ++at) {
        // A tool path counts only where it starts a word, so "/opt/usr/bin/a" is skipped because
        // its "/usr/" follows a letter.
        const char before = at == 0 ? ' ' : line[at - 1];
        if (std::isalnum(static_cast<unsigned char>(before)) || before == '/' || before == '.' || before == '_' ||
            before == '-')
            continue;
        const auto rest = line.substr(at);
        if (std::none_of(std::begin(kToolFolders), std::end(kToolFolders),
                         [&](std::string_view folder) { return rest.substr(0, folder.size()) == folder; }))
            continue;
        // The tool ends at the first blank, quote or shell separator, or at the end of the line
        // when there is none.
        const auto end = rest.find_first_of(" \t\n'\"|;&)<>`");
        const std::string tool(rest.substr(0, end));
        std::error_code ec;
        // The leading '/' is dropped so the path joins under root instead of replacing it:
        // "/usr/bin/fdesetup" with root "/tmp/r" is looked up as "/tmp/r/usr/bin/fdesetup".
        if (!std::filesystem::is_regular_file(root / tool.substr(1), ec)) return tool;
        at += tool.size();
    }
    return std::nullopt;
}

ShellResult ToolCheckingRunner::run(const std::string& path, const std::vector<std::string>& args) const {
    if (args.size() == 2 && args[0] == "-c")
        if (auto tool = absentTool(args[1], root_)) return {"", "command not found: " + *tool, kCommandNotFound, false};
    return inner_->run(path, args);
}

Host Host::current() { return {SystemIdentity::effectiveUserId(), SystemIdentity::macOSVersion()}; }

ShellRunner checkRunner(std::shared_ptr<StopFlag> stop) { return ShellRunner(kCheckTimeout, std::move(stop)); }

RuleResult evaluate(const Rule& rule, const CommandRunner& runner, bool isRoot) {
    // The result starts as needsAdmin, so a root-only rule without root comes back unrun, with no
    // output.
    RuleResult result{rule, CheckStatus::needsAdmin, {}, std::nullopt, std::nullopt};
    if (rule.requiresRoot && !isRoot) return result;

    const ShellResult shell = runCheck(runner, rule.check);
    const std::string out(Text::trimmed(shell.stdoutText));
    const std::string err(Text::trimmed(shell.stderrText));
    auto verdict = [&](CheckStatus status, std::string output, std::optional<NotRun> why = std::nullopt) {
        result.status = status;
        result.output = std::move(output);
        result.notRun = why;
        return result;
    };

    // Trimmed output equal to the expected text passes before any other test, whatever the exit
    // status.
    if (out == rule.check.expect) return verdict(CheckStatus::pass, out);
    // Both streams, back to back: a tool may say it on either, in English
    // whatever the language.
    const std::string said = Text::lowercased(shell.stdoutText + shell.stderrText);
    // Root phrases count only without root; as root the same text falls through to the later
    // tests.
    if (!isRoot && std::any_of(std::begin(kRootPhrases), std::end(kRootPhrases),
                               [&](std::string_view phrase) { return said.find(phrase) != std::string::npos; }))
        return verdict(CheckStatus::needsAdmin, out);
    // The order settles overlapping causes: a refusal counts as failed even if the check also
    // timed out.
    if (said.find(kRefusedPhrase) != std::string::npos) return verdict(CheckStatus::error, err, NotRun::failed);
    if (shell.timedOut) return verdict(CheckStatus::error, err, NotRun::timeout);
    if (shell.status == kCommandNotFound) return verdict(CheckStatus::error, err, NotRun::unsupported);
    if (shell.status == kNotExecutable || shell.status == ShellResult::couldNotStart)
        return verdict(CheckStatus::error, err, NotRun::failed);
    // Anything else, a zero exit with unexpected output included, is a failing setting.
    return verdict(CheckStatus::fail, out);
}

std::optional<HealthReport> run(const RulePack& pack, const CommandRunner& runner, const OSUpdateStatus& os,
                                std::chrono::system_clock::time_point now, const std::set<std::string>& ignored,
                                const std::shared_ptr<StopFlag>& stop, const Progress& progress, const Host& host) {
    std::vector<RuleResult> results;
    for (const Rule& rule : pack.rules) {
        if (raised(stop)) return std::nullopt;
        results.push_back(evaluate(rule, runner, host.effectiveUserId == 0));
        if (progress) progress(static_cast<int>(results.size()));
    }
    // A stop raised during the last rule still discards every result.
    if (raised(stop)) return std::nullopt;

    HealthReport report;
    report.generatedAt = now;
    report.macOS = host.macOSVersion;
    report.osUpdate = os;
    report.results = std::move(results);
    report.apply(ignored, std::nullopt);
    return report;
}

int settingsPenalty(const std::vector<RuleResult>& results, const OSUpdateStatus& os) {
    // With an update available and two failed rules weighing 10 and 5, the penalty is 35; other
    // statuses add nothing.
    int penalty = os.state == OSUpdateState::updateAvailable ? 20 : 0;
    for (const RuleResult& result : results)
        if (result.status == CheckStatus::fail) penalty += weight(result.rule.severity);
    return penalty;
}

std::optional<int> score(const std::vector<RuleResult>& results, const OSUpdateStatus& os,
                         const std::optional<ThreatScan>& threats, const std::set<Factor>& factors) {
    // When every result needs an administrator or could not run, there is nothing to score.
    const bool judged = std::any_of(results.begin(), results.end(), [](const RuleResult& r) {
        return r.status == CheckStatus::pass || r.status == CheckStatus::fail;
    });
    if (!judged) return std::nullopt;
    // Being a set, present counts malware once even when the factors already name it.
    std::set<Factor> present = factors;
    if (threats && !threats->malware().empty()) present.insert(Factor::malwareDetected);
    int penalty = settingsPenalty(results, os);
    for (Factor factor : present) penalty += ::penalty(factor);
    // A penalty of 120 gives 0, not -20.
    return std::max(0, 100 - penalty);
}

}  // namespace Evaluator
