/*
 * Tests how the evaluator turns what a rule's check printed into a status and a reason, and how a
 * run over a rule pack builds a report. Each rule from makeRule checks with the command
 * "read-<id>", which is the key a ScriptedRunner answers, and each recorded line shows the check
 * passed to "/bin/zsh -c". A Host carries the effective user id and the macOS version, and run
 * takes its root decision and the report's macOS field from it. A shared StopFlag ends a run, and
 * a stop raised at any point drops the whole report. A runner that checks tools first keeps checks
 * naming an absent absolute-path tool from reaching the shell.
 */
#include "protection/Evaluator.h"

#include <gtest/gtest.h>

#include <atomic>

#include "base/StopFlag.h"
#include "fixtures/FakeHome.h"
#include "foundation/Localization.h"
#include "platform/SystemIdentity.h"
#include "support/ScriptedRunner.h"

namespace {

using namespace std::chrono;

// Builds a rule whose check runs "read-" + id and passes on output `expect`. Its titles come in
// English and Korean, so the sentence test can switch languages.
Rule makeRule(std::string id, Severity severity = Severity::medium, std::string expect = "1", bool requiresRoot = false) {
    Rule rule;
    rule.id = id;
    rule.severity = severity;
    rule.title = {"Setting " + id + " is safe", "설정 " + id + " 안전"};
    rule.titleFail = {"Setting " + id + " is unsafe", "설정 " + id + " 위험"};
    rule.origin = "test";
    rule.requiresRoot = requiresRoot;
    rule.check = {"read-" + id, std::move(expect)};
    return rule;
}

// The update status with state unknown; run copies it into the report unchanged.
const OSUpdateStatus kUnknownOS{OSUpdateState::unknown, "15.1.0", {}, {}};
// User id 501 is not root, so root-only rules come back needsAdmin under this host. Its version
// "15.1.0" becomes the report's macOS.
const Evaluator::Host kUser{501, std::string("15.1.0")};

// One scripted answer (stdout, stderr, exit status, timed-out flag), the root flag, and the
// status, reason and trimmed output expected.
struct Case {
    const char* name;
    std::string expect;
    ShellResult answer;
    bool isRoot;
    CheckStatus status;
    std::optional<NotRun> notRun;
    std::string output;
};

// The order of these cases shows precedence. The expected output after trimming passes even with
// noise, status 1 or a time-out. A root phrase in any letter case, in either stream, gives
// needsAdmin only when not root. "operation not permitted" beats a time-out. Status 127 gives
// unsupported, while 126 and couldNotStart give failed.
const Case cases[] = {
    {"expected output after trimming", "1", {"1\n", "", 0, false}, false, CheckStatus::pass, {}, "1"},
    {"letter case counts", "true", {"True\n", "", 0, false}, false, CheckStatus::fail, {}, "True"},
    {"expected output passes whatever the status", "1", {" 1 ", "noise", 1, false}, false, CheckStatus::pass, {}, "1"},
    {"expected output passes even after a time-out", "1", {"1", "", 15, true}, false, CheckStatus::pass, {}, "1"},
    {"a root phrase in any case, not root", "1", {"0", "Requires ADMINISTRATOR rights", 1, false}, false,
     CheckStatus::needsAdmin, {}, "0"},
    {"a root phrase split across both streams counts", "1", {"must be ", "run as root", 1, false}, false,
     CheckStatus::needsAdmin, {}, "must be"},
    {"the same phrase as root goes on", "1", {"0", "requires administrator", 1, false}, true, CheckStatus::fail, {},
     "0"},
    {"a refused read", "1", {"", "ls: Operation not permitted\n", 1, false}, false, CheckStatus::error,
     NotRun::failed, "ls: Operation not permitted"},
    {"a refused read wins over a time-out", "1", {"", "operation NOT permitted", 15, true}, false,
     CheckStatus::error, NotRun::failed, "operation NOT permitted"},
    {"a time-out", "1", {"0", " late ", 15, true}, false, CheckStatus::error, NotRun::timeout, "late"},
    {"a missing tool", "1", {"", "zsh: command not found: fdesetup", 127, false}, false, CheckStatus::error,
     NotRun::unsupported, "zsh: command not found: fdesetup"},
    {"not executable", "1", {"", "permission denied", 126, false}, false, CheckStatus::error, NotRun::failed,
     "permission denied"},
    {"could not start", "1", {"", "no shell", ShellResult::couldNotStart, false}, false, CheckStatus::error,
     NotRun::failed, "no shell"},
    {"anything else", "1", {"0\n", "", 0, false}, false, CheckStatus::fail, {}, "0"},
};

// Each answer must come from exactly one zsh run. `ignored` stays unset because evaluate is given
// no ignore list.
TEST(Evaluator, ClassifiesWhatTheCheckPrinted) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRunner runner({{"read-x", c.answer}});
        RuleResult result = Evaluator::evaluate(makeRule("x", Severity::medium, c.expect), runner, c.isRoot);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.notRun, c.notRun);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.ignored, std::nullopt);
        EXPECT_EQ(runner.lines(), std::vector<std::string>{"/bin/zsh -c read-x"});
    }
}

TEST(Evaluator, ARootOnlyRuleIsNotRunWithoutRoot) {
    ScriptedRunner runner;
    runner.on("read-r", "1");
    const Rule rule = makeRule("r", Severity::high, "1", /*requiresRoot=*/true);

    // Without root, a root-only rule is not run at all: the runner records no call and the output
    // stays empty.
    RuleResult asUser = Evaluator::evaluate(rule, runner, false);
    EXPECT_EQ(asUser.status, CheckStatus::needsAdmin);
    EXPECT_EQ(asUser.output, "");
    EXPECT_TRUE(runner.calls().empty());

    EXPECT_EQ(Evaluator::evaluate(rule, runner, true).status, CheckStatus::pass);
    EXPECT_EQ(runner.calls().size(), 1u);

    // The user id comes from the caller, whoever runs the tests.
    RulePack pack{1, {rule}};
    // Host user id 0 counts as root, so the same pack passes here and is needsAdmin for kUser.
    auto root = Evaluator::run(pack, runner, kUnknownOS, {}, {}, nullptr, nullptr, {0, std::nullopt});
    auto user = Evaluator::run(pack, runner, kUnknownOS, {}, {}, nullptr, nullptr, kUser);
    ASSERT_TRUE(root && user);
    EXPECT_EQ(root->results[0].status, CheckStatus::pass);
    EXPECT_EQ(user->results[0].status, CheckStatus::needsAdmin);
}

// The language is forced so the sentences can be compared, and it is reset at the end so later
// tests get the default.
TEST(Evaluator, SentenceReasonAndTone) {
    Lang::setForced("en");
    auto result = [](CheckStatus status, std::optional<NotRun> why, Severity severity = Severity::medium) {
        return RuleResult{makeRule("a", severity), status, "", why, std::nullopt};
    };
    EXPECT_EQ(result(CheckStatus::pass, {}).sentence(), "Setting a is safe");
    EXPECT_EQ(result(CheckStatus::fail, {}).sentence(), "Setting a is unsafe");
    EXPECT_EQ(result(CheckStatus::needsAdmin, {}).sentence(), "Needs an administrator to check: Setting a is safe");
    EXPECT_EQ(result(CheckStatus::error, NotRun::timeout).sentence(), "Could not check: Setting a is safe");
    EXPECT_EQ(result(CheckStatus::pass, {}).reason(), std::nullopt);
    EXPECT_EQ(result(CheckStatus::fail, {}).reason(), std::nullopt);
    EXPECT_EQ(result(CheckStatus::needsAdmin, {}).reason(),
              "Only an administrator can read this setting, and Kelvra Vima does not ask for that.");
    EXPECT_EQ(result(CheckStatus::error, NotRun::timeout).reason(),
              "The check did not answer within 15 seconds, so it was stopped.");
    EXPECT_EQ(result(CheckStatus::error, NotRun::unsupported).reason(),
              "This macOS version does not have the tool this check reads.");
    // An error with no NotRun reason reads as a check that could not be started.
    EXPECT_EQ(result(CheckStatus::error, std::nullopt).reason(), "The check could not be started on this Mac.");
    EXPECT_EQ(result(CheckStatus::pass, {}).tone(), Tone::good);
    // A failed rule's tone follows its severity: high is bad, low is only a warning.
    EXPECT_EQ(result(CheckStatus::fail, {}, Severity::high).tone(), Tone::bad);
    EXPECT_EQ(result(CheckStatus::fail, {}, Severity::low).tone(), Tone::warn);
    EXPECT_EQ(result(CheckStatus::needsAdmin, {}).tone(), Tone::neutral);
    Lang::setForced("ko");
    EXPECT_EQ(result(CheckStatus::error, NotRun::failed).sentence(), "확인하지 못했습니다: 설정 a 안전");
    Lang::setForced(std::nullopt);
}

TEST(Evaluator, RunBuildsAReportInPackOrderWithProgress) {
    // The check for a prints 0 and fails, b passes, and c fails but is on the ignore list.
    RulePack pack{1, {makeRule("a", Severity::high), makeRule("b", Severity::low), makeRule("c")}};
    ScriptedRunner runner;
    runner.on("read-a", "0").on("read-b", "1").on("read-c", "0");
    std::vector<int> progress;
    const auto now = sys_days{year{2026} / 12 / 14} + hours(9);

    // Progress is called after each rule with the count done: 1, 2, 3.
    auto report = Evaluator::run(pack, runner, kUnknownOS, now, {"c"}, std::make_shared<StopFlag>(),
                                 [&](int done) { progress.push_back(done); }, kUser);
    ASSERT_TRUE(report);
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3}));
    // The ignored rule c is still run. Its result is only marked afterwards.
    EXPECT_EQ(runner.lines(),
              (std::vector<std::string>{"/bin/zsh -c read-a", "/bin/zsh -c read-b", "/bin/zsh -c read-c"}));
    EXPECT_EQ(report->generatedAt, now);
    EXPECT_EQ(report->macOS, "15.1.0");
    EXPECT_EQ(report->osUpdate, kUnknownOS);
    ASSERT_EQ(report->results.size(), 3u);
    EXPECT_EQ(report->results[2].ignored, true);
    // c counts in ignoredCount and neither in passed nor failed, which leaves one pass and one
    // fail.
    EXPECT_EQ(report->passed, 1);
    EXPECT_EQ(report->failed, 1);
    EXPECT_EQ(report->ignoredCount, 1);
    EXPECT_EQ(report->score, 97);
    EXPECT_EQ(report->threats, std::nullopt);
    EXPECT_EQ(report->factors, std::nullopt);
}

// Raises the flag while the given call runs, as the user's Stop would.
class StoppingRunner : public CommandRunner {
public:
    // Raises the flag during call number stopAt. The counter is atomic and mutable because run is
    // const.
    StoppingRunner(std::shared_ptr<StopFlag> stop, int stopAt) : stop_(std::move(stop)), stopAt_(stopAt) {}
    ShellResult run(const std::string&, const std::vector<std::string>&) const override {
        if (++calls_ == stopAt_) stop_->stop();
        return {"1", "", 0, false};
    }
    int calls() const { return calls_; }

private:
    std::shared_ptr<StopFlag> stop_;
    int stopAt_;
    mutable std::atomic<int> calls_{0};
};

// Ten rules with the stop raised on the third call: no rule runs after the stop, progress still
// reports all three, and the whole report is dropped.
TEST(Evaluator, AStopDropsTheWholeRun) {
    std::vector<Rule> rules;
    for (int i = 0; i < 10; ++i) rules.push_back(makeRule(std::to_string(i)));
    auto stop = std::make_shared<StopFlag>();
    StoppingRunner runner(stop, 3);
    std::vector<int> progress;

    auto report = Evaluator::run({1, rules}, runner, kUnknownOS, {}, {}, stop,
                                 [&](int done) { progress.push_back(done); }, kUser);
    EXPECT_FALSE(report);
    EXPECT_EQ(runner.calls(), 3);
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3}));

    // Raised during the last rule: still nothing.
    auto late = std::make_shared<StopFlag>();
    // A stop raised during the only rule still leaves run with nothing, so finished results are
    // not kept.
    StoppingRunner last(late, 1);
    EXPECT_FALSE(Evaluator::run({1, {makeRule("only")}}, last, kUnknownOS, {}, {}, late, nullptr, kUser));
}

TEST(Evaluator, AnEmptyPackGivesAReportWithoutScore) {
    ScriptedRunner runner;
    // An empty pack still yields a report. With no results there is no score or grade, and macOS
    // is unset because the host gave none.
    auto report = Evaluator::run({1, {}}, runner, kUnknownOS, {}, {}, nullptr, nullptr, {501, std::nullopt});
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->results.empty());
    EXPECT_EQ(report->score, std::nullopt);
    EXPECT_EQ(report->grade(), std::nullopt);
    EXPECT_EQ(report->macOS, std::nullopt);
}

TEST(Evaluator, TheCurrentHostIsThisProcessOnThisSystem) {
    const auto host = Evaluator::Host::current();
    EXPECT_EQ(host.effectiveUserId, SystemIdentity::effectiveUserId());
    EXPECT_EQ(host.macOSVersion, SystemIdentity::macOSVersion());
}

// The check prints the shell's name, so passing with "zsh" proves the line ran under zsh. Once the
// stop is raised, the same check becomes an error of kind failed.
TEST(Evaluator, TheCheckRunnerRunsTheLineThroughZshAndHonoursTheStopFlag) {
    Rule rule = makeRule("z", Severity::low, "zsh");
    rule.check.shell = "print -r -- $ZSH_NAME";
    auto stop = std::make_shared<StopFlag>();
    EXPECT_EQ(Evaluator::evaluate(rule, Evaluator::checkRunner(stop), false).status, CheckStatus::pass);

    stop->stop();
    RuleResult stopped = Evaluator::evaluate(rule, Evaluator::checkRunner(stop), false);
    EXPECT_EQ(stopped.status, CheckStatus::error);
    EXPECT_EQ(stopped.notRun, NotRun::failed);
}

// A check that names a tool this system lacks could not run: the shell
// would run the rest of its line and read the setting as unsafe.
TEST(Evaluator, AChecksAbsentToolMakesItUnsupportedWithoutRunningIt) {
    // A fake system root that holds only grep, fdesetup and launchctl.
    FakeHome mac;
    mac.text("usr/bin/grep", "");
    mac.text("usr/sbin/fdesetup", "");
    mac.text("bin/launchctl", "");
    struct Case {
        const char* line;
        std::optional<std::string> absent;
    };
    // Absolute paths are checked against the root wherever a command can start: after a pipe with
    // or without spaces, or inside parentheses. Paths after $HOME, "./" or "a-" are not tools. In
    // the third line launchctl exists, so awk is the one reported.
    const Case cases[] = {
        {"/usr/sbin/fdesetup status | /usr/bin/grep -c 'FileVault is On'", std::nullopt},
        {"/usr/bin/profiles list | /usr/bin/grep -c x", "/usr/bin/profiles"},
        {"/bin/launchctl print system|/usr/bin/awk '{print $1}'", "/usr/bin/awk"},
        {"print -r -- $HOME/usr/bin/tool ./usr/bin/tool a-/usr/bin/tool", std::nullopt},
        {"(/sbin/absent)", "/sbin/absent"},
    };
    for (const Case& c : cases) EXPECT_EQ(Evaluator::absentTool(c.line, mac.root()), c.absent) << c.line;

    ScriptedRunner shell;
    shell.on("fdesetup", "0", 1);
    // Wraps the scripted shell so each check is screened for absent tools first.
    const Evaluator::ToolCheckingRunner runner(shell.shared(), mac.root());
    Rule present = makeRule("filevault", Severity::high, "1");
    present.check.shell = cases[0].line;
    // fdesetup exists, so the check runs; its answer 0 misses the expected 1 and fails.
    EXPECT_EQ(Evaluator::evaluate(present, runner, false).status, CheckStatus::fail);
    Rule absent = makeRule("profiles", Severity::high, "1");
    absent.check.shell = cases[1].line;
    const RuleResult result = Evaluator::evaluate(absent, runner, false);
    EXPECT_EQ(result.status, CheckStatus::error);
    EXPECT_EQ(result.notRun, NotRun::unsupported);
    // Only the FileVault check reached the shell. The profiles check was marked unsupported
    // without running.
    EXPECT_EQ(shell.calls().size(), 1u);
}

}  // namespace
