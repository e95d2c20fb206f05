/*
 * Runs the whole checkup against the fixture Mac and checks what it publishes: the order of
 * signals, the report, the startup items, permissions, privacy and wifi. Other tests cover a run
 * stopped halfway, a model destroyed while its threat scan runs, a second run started during the
 * first, and a startup scan running alongside. The rest cover a missing rule pack, lister, full
 * disk access, matcher or tool. Tests steer each run through the fixture's during hook,
 * realMatcher, shellAnswers and command-line switches, then read back events and calls(). Every
 * test is skipped when the real matcher or unzip is not installed.
 */
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include "CheckupFixture.h"

namespace {

using Scope = BackgroundItem::Scope;

// The four stage texts in the order a run reaches them, as record() logs them in English.
const char* const kStages[] = {
    "stage: Reading settings",
    "stage: Listing startup items",
    "stage: Listing other places that start programs (KnockKnock)",
    "stage: Comparing startup programs with known threats",
};

// The matches by path, with the startup item or program each belongs to.
std::map<std::string, std::optional<std::string>> matchesOf(const HealthReport& report) {
    // Keyed by path, so two matches of one file would collapse into one entry; empty when the
    // report has no threat scan.
    std::map<std::string, std::optional<std::string>> out;
    if (report.threats)
        for (const ThreatMatch& match : report.threats->matches) out[match.path] = match.item;
    return out;
}

class Checkup : public CheckupTest {
protected:
    // The base SetUp runs first, so the files exist; skipping inside SetUp also skips the test
    // body.
    void SetUp() override {
        CheckupTest::SetUp();
        if (::access("/usr/bin/yara", X_OK) != 0 || ::access("/usr/bin/unzip", X_OK) != 0)
            GTEST_SKIP() << "the pattern matcher or unzip is not installed";
    }
    // The absolute path under the fixture root, as the matcher reports it.
    std::string path(std::string_view relative) const { return f.home.path(relative); }
};

TEST_F(Checkup, RunsEveryStageAndPublishesInOrder) {
    make();
    // Ignored before the run, so the third result comes out marked ignored and ignoredChecks is
    // published.
    model->ignoreList().ignore("screensaver", std::nullopt);
    model->setFda({true, 0});
    QCoro::waitFor(model->runCheckup());

    // One "checked" event per rule, stage texts in order, the outside lister and matcher stages
    // with no events of their own, and the activity entry after the run is idle.
    const std::vector<std::string> expected = {"checking",  kStages[0],  "ignoredChecks", "checked 1", "checked 2",
                                               "checked 3", kStages[1],  kStages[2],      kStages[3],  "permissions",
                                               "privacy",   "homepages", "wifi",          "report",    "background",
                                               "idle",      "activity"};
    EXPECT_EQ(events, expected);
    // The stop flag is cleared once the run ends, and the stage keeps its last text.
    EXPECT_FALSE(model->checkStop());
    EXPECT_EQ(model->checkStage(), "Comparing startup programs with known threats");

    ASSERT_TRUE(model->report());
    const HealthReport& report = *model->report();
    ASSERT_EQ(report.results.size(), 3u);
    EXPECT_EQ(report.results[0].status, CheckStatus::pass);
    // Autologin fails because the shell answers "0" where the rule expects "1".
    EXPECT_EQ(report.results[1].status, CheckStatus::fail);
    EXPECT_EQ(report.results[2].ignored, std::optional<bool>(true));
    EXPECT_EQ(model->ignoredChecks(), TextSet{"screensaver"});
    // The host reports 15.1.0 while the feed offers 15.2.
    EXPECT_EQ(report.osUpdate, (OSUpdateStatus{OSUpdateState::updateAvailable, "15.1.0", "15.2", "2026-12-01T00:00:00Z"}));
    EXPECT_EQ(report.macOS, "15.1.0");
    EXPECT_EQ(report.factors, (std::set<Factor>{Factor::noSmartVimaRecently}));

    // The real matcher found every planted file: through a startup item, a
    // running program (its label wins over the item's), the outside
    // lister's item, and inside an archive in Downloads, told at the archive.
    ASSERT_TRUE(report.threats);
    EXPECT_EQ(report.threats->state, ThreatScan::State::ran);
    EXPECT_TRUE(report.threats->downloads);
    const auto others = otherItems();
    ASSERT_EQ(others.size(), 1u);
    // The runner is in the process list, so its label is the running one; the kernel extension is
    // named by the lister item's owner and label.
    const std::map<std::string, std::optional<std::string>> matches = {
        {path("Users/me/Library/Application Support/Bad/bad-agent"), "com.bad.agent"},
        {path("Users/me/Library/Application Support/Bad/runner"), "Running: runner"},
        {path("Library/Extensions/Sneaky.kext"), *others[0].owner + ": " + others[0].label},
        {path("Users/me/Downloads/Invoice.zip"), std::nullopt},
    };
    EXPECT_EQ(matchesOf(report), matches);
    // Malware costs the whole score, which is still recorded.
    EXPECT_EQ(report.score, 0);
    ASSERT_EQ(model->activity().size(), 1u);
    EXPECT_EQ(model->activity()[0].kind, ActivityEntry::Kind::checkup);
    EXPECT_EQ(model->activity()[0].count, 0);
    EXPECT_EQ(model->activityLog().load(), model->activity());

    // The startup items, then the outside lister's.
    ASSERT_TRUE(model->background());
    const BackgroundScan& background = *model->background();
    // The three launch items in order, then the single item from the lister's answer.
    ASSERT_EQ(background.items.size(), 4u);
    EXPECT_EQ(background.items[0].label, "com.bad.agent");
    EXPECT_EQ(background.items[1].label, "com.bad.runner");
    EXPECT_EQ(background.items[2].label, "com.good.daemon");
    EXPECT_EQ(background.items[3], others[0]);
    EXPECT_EQ(background.otherPlaces, KnockKnock::State::ran);

    ASSERT_TRUE(model->permissions());
    EXPECT_EQ(model->permissions()->state, PermissionScan::State::read);
    // The user's database and the system's, one grant each.
    EXPECT_EQ(model->permissions()->databases, 2);
    ASSERT_EQ(model->permissions()->grants.size(), 2u);
    EXPECT_EQ(model->permissions()->grants[0].client, "com.example.cam");
    ASSERT_EQ(model->privacy().size(), 1u);
    EXPECT_EQ(model->privacy()[0].browser, "Safari");
    EXPECT_EQ(model->privacy()[0].kind, PrivacyItem::Kind::history);
    ASSERT_EQ(model->homepages().size(), 1u);
    EXPECT_EQ(model->homepages()[0].domain, "trovi.com");
    EXPECT_EQ(model->wifi(), (TextList{"Home", "Cafe"}));

    // The feed was asked for, and the matcher got the mode's time limit.
    EXPECT_EQ(service.requests().size(), 1u);
    const auto args = matcherArguments();
    // The limit follows "-a"; with no scan mode set it is 1800.
    const auto limit = std::find(args.begin(), args.end(), "-a");
    ASSERT_NE(limit, args.end());
    EXPECT_EQ(*std::next(limit), "1800");
}

// The matcher reports a file once per way it was named: a startup program
// in a folder that is read too would count twice on the page.
TEST_F(Checkup, AStartupProgramInAFolderThatIsReadMatchesOnce) {
    // The program lies in Downloads, which is read with full disk access, so it is named both as a
    // startup program and as a downloaded file.
    const auto program = f.home.text("Users/me/Downloads/helper", kPlanted);
    launchAgent(f.home, "Users/me/Library/LaunchAgents/com.bad.helper.plist", "com.bad.helper", program.string());
    make();
    model->setFda({true, 0});
    QCoro::waitFor(model->runCheckup());

    ASSERT_TRUE(model->report() && model->report()->threats);
    const auto& found = model->report()->threats->matches;
    EXPECT_EQ(std::count_if(found.begin(), found.end(),
                            [&](const ThreatMatch& match) { return match.path == program.string(); }),
              1);
}

// A checkup that is stopped keeps what the window showed and says so; the
// next one runs to its end again.
TEST_F(Checkup, StoppedHalfWayKeepsThePreviousResults) {
    make();
    realMatcher = false;
    QCoro::waitFor(model->runCheckup());
    ASSERT_TRUE(model->report());
    const HealthReport first = *model->report();
    const auto background = model->background();
    const auto privacy = model->privacy();
    EXPECT_EQ(first.score, 58);

    struct Case {
        const char* stopAt;
        const char* stage;
        int checked;
    };
    // A stop while rule 2 runs leaves the first stage with two checks counted; a stop at the
    // matcher leaves the last stage with all three.
    const Case cases[] = {
        {"rule 2", kStages[0], 2},
        {"matcher", kStages[3], 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAt);
        // The hook runs on the runner's thread, where stopFromWindow can wait for the main thread.
        during = [&](const std::string& what) {
            if (what == c.stopAt) stopFromWindow();
        };
        events.clear();
        // Cleared so a stopped run can be seen not to publish privacy again; restored after each
        // case.
        model->setPrivacy({});
        QCoro::waitFor(model->runCheckup());
        EXPECT_FALSE(model->checking());
        EXPECT_FALSE(model->checkStop());
        EXPECT_EQ(model->stopNote(),
                  "The checkup was stopped. Nothing was changed. The result below is from the last full checkup.");
        EXPECT_EQ(model->report(), first);
        EXPECT_EQ(model->background(), background);
        EXPECT_TRUE(model->privacy().empty());
        // A stopped run adds no activity entry.
        EXPECT_EQ(model->activity().size(), 1u);
        EXPECT_EQ("stage: " + model->checkStage(), c.stage);
        EXPECT_EQ(model->checked(), c.checked);
        // The note is the last change a stopped run publishes.
        EXPECT_EQ(events.back(), "stopNote: " + *model->stopNote());
        model->setPrivacy(privacy);
    }

    // The hook is cleared, so this run goes to its end, clears the note and adds a second entry.
    during = nullptr;
    QCoro::waitFor(model->runCheckup());
    EXPECT_FALSE(model->stopNote());
    EXPECT_EQ(model->report(), first);
    EXPECT_EQ(model->activity().size(), 2u);
}

// A program that holds the model and returns from `main` while a checkup
// runs: the model's engine work must have ended before the model is gone,
// or it would read what the end of the process takes away.
TEST_F(Checkup, AModelGoneDuringItsThreatScanWaitsForItsWorkToEnd) {
    // The hook sleeps on the runner's thread to stand for a matcher slow to end; the task is held
    // but never awaited.
    realMatcher = false;
    std::atomic<bool> inside{false};
    std::atomic<bool> left{false};
    during = [&](const std::string& what) {
        if (what != "matcher") return;
        inside = true;
        // A matcher slow to end after its stop.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        left = true;
    };
    make();
    QCoro::Task<> running = model->runCheckup();
    while (!inside) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Destroying the model must wait for the hook to return, so left is already true afterwards.
    model.reset();
    EXPECT_TRUE(left);
}

TEST_F(Checkup, StopNoteNamesTheLastResultOnlyWhenThereIsOne) {
    struct Case {
        const char* language;
        bool earlier;
        const char* note;
    };
    const Case cases[] = {
        {"en", false, "The checkup was stopped. Nothing was changed."},
        {"en", true, "The checkup was stopped. Nothing was changed. The result below is from the last full checkup."},
        {"ko", false, "점검을 멈췄습니다. 바뀐 것은 없습니다."},
        {"ko", true, "점검을 멈췄습니다. 바뀐 것은 없습니다. 아래 결과는 마지막으로 끝까지 한 점검입니다."},
    };
    make();
    // Each run stops while the first rule runs, so the stage is always the first one, in the
    // forced language.
    during = [this](const std::string& what) {
        if (what == "rule 1") stopFromWindow();
    };
    for (const Case& c : cases) {
        Lang::setForced(c.language);
        // Chooses whether an earlier full result exists, which is what adds the note's last
        // sentence.
        model->setReport(c.earlier ? std::optional<HealthReport>(HealthReport{}) : std::nullopt);
        QCoro::waitFor(model->runCheckup());
        EXPECT_EQ(model->stopNote(), c.note) << c.language << " " << c.earlier;
        EXPECT_EQ(model->checkStage(), std::string_view(c.language) == "ko" ? "설정을 읽는 중" : "Reading settings");
    }
}

TEST_F(Checkup, ASecondRunWhileOneRunsDoesNothing) {
    make();
    realMatcher = false;
    // The first run is not awaited; checking is already true when runCheckup returns.
    auto first = model->runCheckup();
    ASSERT_TRUE(model->checking());
    const auto flag = model->checkStop();
    // Returns an already finished task and leaves the first run's stop flag in place.
    auto second = model->runCheckup();
    EXPECT_TRUE(second.isReady());
    EXPECT_EQ(model->checkStop(), flag);
    QCoro::waitFor(std::move(first));
    EXPECT_TRUE(model->report());
    // One feed request and one activity entry show that only one run did its work.
    EXPECT_EQ(service.requests().size(), 1u);
    EXPECT_EQ(model->activity().size(), 1u);
}

TEST_F(Checkup, WithoutARulePackNothingRuns) {
    std::filesystem::remove(resources / "rulepack.json");
    make();
    // A run that fails for want of a pack leaves this note as it is.
    model->setStopNote(std::string("kept"));
    // Cleared so that only the failed run's signals remain; the only one is "failed".
    events.clear();
    QCoro::waitFor(model->runCheckup());
    EXPECT_EQ(events, (std::vector<std::string>{"failed"}));
    EXPECT_FALSE(model->checking());
    EXPECT_EQ(model->checkStage(), "");
    EXPECT_EQ(model->stopNote(), "kept");
    EXPECT_FALSE(model->report());
    EXPECT_TRUE(calls().empty());

    // A pack that turns up later is loaded by the next run.
    CheckupTest::writeFile(resources / "rulepack.json", fixturePack());
    realMatcher = false;
    QCoro::waitFor(model->runCheckup());
    EXPECT_FALSE(model->checkupFailed());
    EXPECT_TRUE(model->report());
}

TEST_F(Checkup, NoKnockKnockLeavesTheOutsideListerOut) {
    // The switch keeps the lister out: its state is missing, no item has the other scope, and the
    // lister is never started.
    make({QStringLiteral("--no-knockknock")});
    realMatcher = false;
    QCoro::waitFor(model->runCheckup());
    ASSERT_TRUE(model->background());
    EXPECT_EQ(model->background()->otherPlaces, KnockKnock::State::missing);
    EXPECT_TRUE(model->background()->itemsIn(Scope::other).empty());
    for (const auto& call : calls()) EXPECT_FALSE(call.path.ends_with("/KnockKnock")) << call.path;
}

TEST_F(Checkup, WithoutFullDiskAccessDownloadsStayPacked) {
    // Without setFda, the downloads stay packed: the archive is not matched, the factor is added,
    // and unzip is never started.
    make();
    QCoro::waitFor(model->runCheckup());
    ASSERT_TRUE(model->report());
    const HealthReport& report = *model->report();
    ASSERT_TRUE(report.threats);
    EXPECT_FALSE(report.threats->downloads);
    EXPECT_FALSE(matchesOf(report).count(path("Users/me/Downloads/Invoice.zip")));
    EXPECT_TRUE(report.factors && report.factors->count(Factor::noFullDiskAccess));
    for (const auto& call : calls()) EXPECT_NE(call.path, "/usr/bin/unzip");
}

TEST_F(Checkup, TheScanModeSetsTheMatchersTimeLimit) {
    struct Case {
        std::optional<const char*> mode;
        const char* limit;
    };
    // Mode names are case-sensitive: "BALANCED", an empty mode and no mode all fall back to 1800.
    const Case cases[] = {{"quick", "300"},     {"balanced", "900"}, {"deep", "1800"},
                          {"BALANCED", "1800"}, {"", "1800"},        {std::nullopt, "1800"}};
    realMatcher = false;
    make();
    // The same model runs once per case; matcherArguments() reads the latest matcher call.
    for (const Case& c : cases) {
        if (c.mode)
            f.settings->set(QStringLiteral("scanMode"), QString::fromUtf8(*c.mode));
        else
            f.settings->remove(QStringLiteral("scanMode"));
        QCoro::waitFor(model->runCheckup());
        auto args = matcherArguments();
        const auto limit = std::find(args.begin(), args.end(), "-a");
        ASSERT_NE(limit, args.end());
        EXPECT_EQ(*std::next(limit), c.limit) << c.mode.value_or("none");
    }
}

TEST_F(Checkup, WithoutTheMatcherTheReportSaysSo) {
    // Without the engine, the scan reports noEngine with no rules and no matches, and the running
    // programs are never listed.
    make({QStringLiteral("--no-engine")});
    QCoro::waitFor(model->runCheckup());
    ASSERT_TRUE(model->report() && model->report()->threats);
    const ThreatScan& threats = *model->report()->threats;
    EXPECT_EQ(threats.state, ThreatScan::State::noEngine);
    EXPECT_EQ(threats.rules, 0);
    EXPECT_TRUE(threats.matches.empty());
    EXPECT_EQ(listedRunning, 0);
}

// Without its tool the shell would run the rest of the line and read the
// setting as unsafe: the check is not run and counts against nothing. With
// no check read, the report has no score; its threat scan still counts in
// the history, without a score.
TEST_F(Checkup, AChecksMissingToolIsNotRunAndLeavesNoScore) {
    // fdesetup is not among the tools SetUp creates, so the check is not run.
    const std::string line = "/usr/sbin/fdesetup status | /usr/bin/grep -c 'FileVault is On'";
    nlohmann::json pack = nlohmann::json::parse(fixturePack());
    pack["rules"] = nlohmann::json::array({pack["rules"][0]});
    pack["rules"][0]["check"] = {{"shell", line}, {"expect", "1"}};
    CheckupTest::writeFile(resources / "rulepack.json", pack.dump());
    // This answer would make the check read as unsafe; the loop below shows the shell was never
    // asked.
    shellAnswers[line] = ShellResult{"0\n", "zsh: no such file or directory: /usr/sbin/fdesetup", 1, false};
    make();
    QCoro::waitFor(model->runCheckup());
    ASSERT_TRUE(model->report());
    ASSERT_EQ(model->report()->results.size(), 1u);
    EXPECT_EQ(model->report()->results[0].status, CheckStatus::error);
    EXPECT_EQ(model->report()->results[0].notRun, NotRun::unsupported);
    for (const auto& call : calls()) EXPECT_NE(call.path, "/bin/zsh");
    EXPECT_FALSE(model->report()->score);
    ASSERT_TRUE(model->report()->threats && model->report()->threats->ran());
    ASSERT_EQ(model->activity().size(), 1u);
    EXPECT_EQ(model->activity()[0].kind, ActivityEntry::Kind::checkup);
    EXPECT_TRUE(model->activity()[0].unscored);
    EXPECT_EQ(model->activityLog().load(), model->activity());
}

// A checkup that scanned nothing (no matcher) and judged nothing adds
// nothing to the history.
TEST_F(Checkup, WithNeitherAScoreNorAThreatScanNothingIsRecorded) {
    nlohmann::json pack = nlohmann::json::parse(fixturePack());
    const std::string line = "/usr/sbin/fdesetup status | /usr/bin/grep -c 'FileVault is On'";
    pack["rules"] = nlohmann::json::array({pack["rules"][0]});
    pack["rules"][0]["check"] = {{"shell", line}, {"expect", "1"}};
    CheckupTest::writeFile(resources / "rulepack.json", pack.dump());
    // Same one-rule pack as above, now without the engine, so nothing is scored and nothing is
    // scanned.
    make({QStringLiteral("--no-engine")});
    QCoro::waitFor(model->runCheckup());
    ASSERT_TRUE(model->report());
    EXPECT_FALSE(model->report()->score);
    EXPECT_TRUE(model->activity().empty());
}

TEST_F(Checkup, ReappliedIgnoresChangeTheReportOnScreen) {
    realMatcher = false;
    make();
    model->ignoreList().ignore("autologin", std::nullopt);
    // Before any report, reapplying only updates the ignored set; there is no report to change.
    model->reapplyIgnores();
    EXPECT_EQ(model->ignoredChecks(), TextSet{"autologin"});
    EXPECT_FALSE(model->report());

    model->ignoreList().stopIgnoring("autologin");
    QCoro::waitFor(model->runCheckup());
    ASSERT_TRUE(model->report());
    EXPECT_EQ(model->report()->failed, 1);
    const auto threats = model->report()->threats;

    model->ignoreList().ignore("autologin", std::nullopt);
    // Recounts the report on screen without running again: the failure becomes ignored and the
    // threat scan stays the same.
    model->reapplyIgnores();
    EXPECT_EQ(model->ignoredChecks(), TextSet{"autologin"});
    EXPECT_EQ(model->report()->failed, 0);
    EXPECT_EQ(model->report()->ignoredCount, 1);
    EXPECT_EQ(model->report()->results[1].ignored, std::optional<bool>(true));
    EXPECT_EQ(model->report()->threats, threats);
}

// The checkup and the stand-alone startup scan each keep a flag of their
// own: one ending or being replaced never stops or drops the other.
TEST_F(Checkup, AStartupScanMeanwhileLeavesTheCheckupRunning) {
    realMatcher = false;
    make();
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    // Holds the checkup at its first rule until the gate opens, so the startup scan runs alongside
    // it.
    during = [open](const std::string& what) {
        if (what == "rule 1") open.wait();
    };
    // Opens the gate at most once, including when an assertion ends the test early, so the checkup
    // never waits forever.
    struct Opener {
        std::promise<void>& gate;
        bool done = false;
        void release() {
            if (!done) gate.set_value();
            done = true;
        }
        ~Opener() { release(); }
    } opener{gate};

    auto checkup = model->runCheckup();
    const auto checkFlag = model->checkStop();
    // The startup scan runs to its end and clears only its own flag, while the checkup's flag
    // stays the same and not stopped.
    QCoro::waitFor(model->scanStartup());
    EXPECT_FALSE(model->scanStop());
    EXPECT_EQ(model->checkStop(), checkFlag);
    EXPECT_FALSE(checkFlag->stopped());
    EXPECT_TRUE(model->checking());

    // Once released, the checkup finishes normally with no stop note and a report.
    opener.release();
    QCoro::waitFor(std::move(checkup));
    EXPECT_FALSE(model->stopNote());
    EXPECT_TRUE(model->report());
    EXPECT_FALSE(model->checkStop());
}

}  // namespace
