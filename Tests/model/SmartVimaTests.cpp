/*
 * Checks the model's Smart Vima run: its scanning cards, their minimum time on screen, stopping,
 * busy states, notifications, the junk and threat lists it offers, and the cleaning run that
 * follows. SmartFixture wires the model so that each card, the clock, monotonic time and each wait
 * belong to the test: a card only records itself, advances time by what the test set and applies
 * the test's effect, and a wait advances time at once. The recorded cards, waits and stages
 * emitted through smartChanged are then compared with the expected sequence. The later tests call
 * smartJunk, smartThreats, runSmartTasks, finishSmart and refreshFactors directly on a plain
 * fixture model.
 */
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QDateTime>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "ModelFixture.h"
#include "foundation/Localization.h"
#include "model/AppModel.h"
#include "model/Settings.h"

using namespace std::chrono_literals;

namespace {

using Stages = std::vector<SmartStage>;

// Builds a stage of the given kind with its other fields left at their defaults; scanning stages
// come from SmartStage::scanning.
SmartStage stage(SmartStage::Kind kind) { return SmartStage{kind}; }
const SmartStage intro = stage(SmartStage::Kind::intro);
const SmartStage results = stage(SmartStage::Kind::results);
const SmartStage running = stage(SmartStage::Kind::running);
const SmartStage done = stage(SmartStage::Kind::done);

// The label repeats the path, and `ticked` becomes the default selection that the junk total
// counts.
CleanItem item(const std::string& path, std::int64_t bytes, bool ticked) {
    CleanItem each;
    each.path = path;
    each.label = path;
    each.bytes = bytes;
    each.selectedByDefault = ticked;
    return each;
}

// A report-only category is kept out of the junk, as the junk test below shows.
CacheCategory category(const std::string& id, std::vector<CleanItem> items, bool reportOnly = false) {
    CacheCategory made;
    made.id = id;
    made.title = id;
    made.items = std::move(items);
    made.reportOnly = reportOnly;
    return made;
}

// Defaults to malware under the rule "Evil"; the family repeats the rule, so two matches on one
// path differ only when their rules differ.
ThreatMatch match(const std::string& path, ThreatKind kind = ThreatKind::malware, const std::string& rule = "Evil") {
    ThreatMatch made;
    made.rule = rule;
    made.kind = kind;
    made.family = rule;
    made.path = path;
    return made;
}

// The threat scan holds only the given matches; the report's results stay empty.
HealthReport reportWith(std::vector<ThreatMatch> matches) {
    HealthReport report;
    ThreatScan scan;
    scan.matches = std::move(matches);
    report.threats = scan;
    return report;
}

// Only the rule id and status are set.
RuleResult result(const std::string& id, CheckStatus status) {
    RuleResult made;
    made.rule.id = id;
    made.status = status;
    return made;
}

// A model whose cards, monotonic time and waits are the test's: a card takes
// the time the test gives it and does what the test asks, and a wait passes
// at once, moving the time on by what it was asked for.
struct SmartFixture {
    // The card of the wait and card hooks below need the model to exist, so the model is built
    // after them in the constructor.
    ModelFixture f;
    // Monotonic time starts at the clock's epoch and moves only by card times and waits.
    std::chrono::steady_clock::time_point now{};
    // A card with no entry takes zero, since operator[] inserts a zero duration.
    std::map<Place, std::chrono::nanoseconds> takes;
    // Runs after the card's time is added, so an effect such as a stop happens at the card's end.
    std::map<Place, std::function<void(AppModel&)>> effect;
    // Runs after the wait's time is added, which lets a test stop the run during a wait.
    std::function<void(AppModel&)> duringPause;
    std::vector<Place> ran;
    std::vector<std::chrono::nanoseconds> pauses;
    bool active = false;
    QDateTime today{QDate(2026, 3, 1), QTime(9, 0), Qt::UTC};
    // A stage is recorded each time smartChanged fires, so repeated emissions show as repeated
    // entries.
    Stages stages;
    std::unique_ptr<AppModel> model;

    SmartFixture() {
        Lang::setForced(std::string("en"));
        ModelWiring w = f.wiring();
        w.clock = [this] { return today; };
        w.steadyNow = [this] { return now; };
        w.pause = [this](std::chrono::nanoseconds wait) -> QCoro::Task<> {
            pauses.push_back(wait);
            now += wait;
            if (duringPause) duringPause(*model);
            co_return;
        };
        w.smartCard = [this](AppModel* on, Place card) -> QCoro::Task<> {
            ran.push_back(card);
            now += takes[card];
            if (effect.contains(card)) effect[card](*on);
            co_return;
        };
        w.appActive = [this] { return active; };
        model = std::make_unique<AppModel>(std::move(w));
        // Connected after construction, so any emission while the model is built is not recorded.
        QObject::connect(model.get(), &AppModel::smartChanged, [this] { stages.push_back(model->smart()); });
    }
    // Clears the forced language so the next test starts without it.
    ~SmartFixture() { Lang::setForced(std::nullopt); }

    // Writes every card's setting, not only the given ones, so cards left out are explicitly off.
    void cards(const std::set<Place>& on) {
        for (Place card : smartVimaCards)
            f.settings->set(QStringLiteral("smart.") + QString::fromUtf8(name(card)), on.contains(card));
    }
    void run() { QCoro::waitFor(model->runSmartVima()); }
    // Draining resets the counters, so a second call counts only scans recorded since the first.
    std::int64_t scansCounted() { return f.analytics.drain()["smartvima.scan"]; }
    std::vector<std::string> posted() const {
        std::vector<std::string> ids;
        for (const Notice& notice : f.center->posted) ids.push_back(notice.id);
        return ids;
    }
};

// The order in which a full run visits the cards; scanning(i) names the card at position i.
const std::vector<Place> allCards(smartVimaCards.begin(), smartVimaCards.end());

}  // namespace

// Every card takes zero time, so each is held by a wait of the full 1200 ms minimum, giving five
// waits of 1200 ms.
TEST(SmartVima, RunsTheCardsInOrderEachForAtLeastItsMinimumAndEndsOnTheResults) {
    SmartFixture s;
    s.model->setSmartRan(SmartRun{10, 1});
    s.model->setStopNote(std::string("An older note"));
    s.run();
    EXPECT_EQ(s.ran, allCards);
    EXPECT_EQ(s.stages, (Stages{SmartStage::scanning(0), SmartStage::scanning(1), SmartStage::scanning(2),
                                SmartStage::scanning(3), SmartStage::scanning(4), results}));
    EXPECT_EQ(s.pauses, std::vector<std::chrono::nanoseconds>(5, 1200ms));
    EXPECT_EQ(s.model->smartRan(), std::nullopt);
    EXPECT_EQ(s.model->stopNote(), std::nullopt);
    // A run clears the earlier totals and stop note, and asks for notification permission once.
    EXPECT_EQ(s.f.center->permissionRequests, 1);
    EXPECT_EQ(s.scansCounted(), 1);
    EXPECT_EQ(s.f.settings->value("lastSmartVima").toDateTime(), s.today);

    // The permission is asked again on every run.
    s.run();
    EXPECT_EQ(s.f.center->permissionRequests, 2);
}

// Each wait makes up the rest of the 1200 ms minimum: a 300 ms card waits 900 ms, a card 1 ns
// short waits 1 ns, and a card that takes the minimum or more waits not at all.
TEST(SmartVima, AQuickCardIsHeldUntilItsMinimumAndASlowOneMovesOnAtOnce) {
    struct Case {
        std::chrono::nanoseconds takes;
        std::vector<std::chrono::nanoseconds> pauses;
    };
    const Case cases[] = {
        {300ms, {900ms}},
        {1199999999ns, {1ns}},
        {1200ms, {}},
        {5s, {}},
    };
    for (const Case& c : cases) {
        SmartFixture s;
        s.cards({Place::checkup});
        s.takes[Place::checkup] = c.takes;
        s.run();
        EXPECT_EQ(s.pauses, c.pauses) << c.takes.count();
        EXPECT_EQ(s.model->smart(), results);
    }
}

TEST(SmartVima, ACardThatIsOffIsSkippedWithoutStageOrWait) {
    SmartFixture s;
    s.cards({Place::checkup, Place::apps, Place::clutter});
    s.run();
    EXPECT_EQ(s.ran, (std::vector<Place>{Place::checkup, Place::apps, Place::clutter}));
    // Stages keep each card's position in the full order, so checkup, apps and clutter show as 1,
    // 3 and 4.
    EXPECT_EQ(s.stages, (Stages{SmartStage::scanning(1), SmartStage::scanning(3), SmartStage::scanning(4), results}));
    EXPECT_EQ(s.pauses.size(), 3u);
}

TEST(SmartVima, WithEveryCardOffTheRunGoesStraightToItsResultsAndStillRecordsIt) {
    SmartFixture s;
    s.cards({});
    // What earlier scans left still makes the notifications.
    s.model->setCategories({category("caches", {item("a", 3000, true), item("b", 9000, false)})});
    s.run();
    EXPECT_TRUE(s.ran.empty());
    EXPECT_EQ(s.stages, Stages{results});
    EXPECT_TRUE(s.pauses.empty());
    EXPECT_EQ(s.scansCounted(), 1);
    EXPECT_EQ(s.f.settings->value("lastSmartVima").toDateTime(), s.today);
    ASSERT_EQ(s.f.center->posted.size(), 1u);
    EXPECT_EQ(s.f.center->posted[0].title, "Scan completed");
    EXPECT_EQ(s.f.center->posted[0].body, "3 KB of junk is ready to clean.");
}

// The cleanup card sets a stop note, so the run ends at once, going back to intro with no wait, no
// notice, no recorded date and no count.
TEST(SmartVima, ACardThatWasStoppedEndsTheRunOnTheIntroWithItsNote) {
    SmartFixture s;
    s.model->setCategories({category("caches", {item("a", 3000, true)})});
    s.model->setReport(reportWith({match((s.f.home / "evil").string())}));
    s.effect[Place::cleanup] = [](AppModel& m) { m.setStopNote(std::string("The scan was stopped.")); };
    s.run();
    EXPECT_EQ(s.ran, std::vector<Place>{Place::cleanup});
    EXPECT_EQ(s.stages, (Stages{SmartStage::scanning(0), intro}));
    EXPECT_EQ(s.model->stopNote(), "The scan was stopped.");
    EXPECT_TRUE(s.pauses.empty());
    EXPECT_TRUE(s.f.center->posted.empty());
    EXPECT_FALSE(s.f.settings->stored("lastSmartVima"));
    EXPECT_EQ(s.scansCounted(), 0);
}

// A card without a stop flag of its own (the applications listing), or a
// wait, says nothing when stopped; the run still ends instead of starting the
// next card behind the intro page.
TEST(SmartVima, AStopDuringACardWithoutStopNoteOrDuringAWaitEndsTheRun) {
    struct Case {
        const char* when;
        bool inWait;
        std::vector<Place> ran;
    };
    // Apps sits fourth in the order, so a stop there follows three earlier cards; a stop in the
    // first wait comes after cleanup alone.
    const Case cases[] = {
        {"apps card", false, {Place::cleanup, Place::checkup, Place::performance, Place::apps}},
        {"first wait", true, {Place::cleanup}},
    };
    for (const Case& c : cases) {
        SmartFixture s;
        if (c.inWait)
            s.duringPause = [](AppModel& m) { m.stopAll(); };
        else
            s.effect[Place::apps] = [](AppModel& m) { m.stopAll(); };
        s.run();
        EXPECT_EQ(s.ran, c.ran) << c.when;
        EXPECT_EQ(s.model->smart(), intro) << c.when;
        EXPECT_EQ(s.scansCounted(), 0) << c.when;
        EXPECT_FALSE(s.f.settings->stored("lastSmartVima")) << c.when;
    }
}

// Each run visits checkup then apps, so four entries mean both ran; results appears once and last,
// so the stopped first run never set its own results.
TEST(SmartVima, ARunLeftBehindByAStopNeverWritesOverTheRunStartedAfterIt) {
    SmartFixture s;
    s.cards({Place::checkup, Place::apps});
    bool first = true;
    std::optional<QCoro::Task<>> second;
    s.effect[Place::apps] = [&](AppModel& m) {
        if (!first) return;
        first = false;
        m.stopAll();
        // Nothing counts as busy now, so the user can start again at once.
        second.emplace(m.runSmartVima());
    };
    s.run();
    QCoro::waitFor(*second);
    EXPECT_EQ(s.ran, (std::vector<Place>{Place::checkup, Place::apps, Place::checkup, Place::apps}));
    EXPECT_EQ(s.model->smart(), results);
    EXPECT_EQ(s.stages.back(), results);
    EXPECT_EQ(std::count(s.stages.begin(), s.stages.end(), results), 1);
    EXPECT_EQ(s.scansCounted(), 1);
}

// In each case the busy state is set first, then the run returns without a card, a permission
// request or a count, and the earlier totals stay.
TEST(SmartVima, DoesNothingWhileAScanOrASmartVimaRunIsBusy) {
    struct Case {
        const char* busy;
        std::function<void(AppModel&)> make;
    };
    const Case cases[] = {
        {"checkup", [](AppModel& m) { m.setChecking(true); }},
        {"cleanup scan", [](AppModel& m) { m.setScanning(true); }},
        {"smart vima scanning", [](AppModel& m) { m.setSmart(SmartStage::scanning(2)); }},
        {"smart vima run cleaning", [](AppModel& m) { m.setSmart(running); }},
    };
    for (const Case& c : cases) {
        SmartFixture s;
        c.make(*s.model);
        s.model->setSmartRan(SmartRun{10, 1});
        const SmartStage before = s.model->smart();
        s.stages.clear();
        s.run();
        EXPECT_TRUE(s.ran.empty()) << c.busy;
        EXPECT_EQ(s.model->smart(), before) << c.busy;
        EXPECT_EQ(s.model->smartRan(), (SmartRun{10, 1})) << c.busy;
        EXPECT_EQ(s.f.center->permissionRequests, 0) << c.busy;
        EXPECT_EQ(s.scansCounted(), 0) << c.busy;
    }
}

// The junk is 1500 + 2500 = 4000 bytes, "4 KB", since the large category does not count; the
// threats are only the two malware files in the home folder, as one match lies outside it and one
// is a tool.
TEST(SmartVima, TheJunkIsNotifiedOnlyWhileTheAppIsInactiveAndThreatsAlways) {
    struct Case {
        bool active;
        bool threats;
        std::vector<std::string> posted;
    };
    const Case cases[] = {
        {false, true, {"scan", "threats"}},
        {true, true, {"threats"}},
        {true, false, {}},
        {false, false, {"scan"}},
    };
    for (const Case& c : cases) {
        SmartFixture s;
        s.cards({});
        s.active = c.active;
        s.model->setCategories({category("caches", {item("a", 1500, true), item("b", 2500, true)}),
                                category("large", {item("big", 9000000, true)})});
        std::vector<ThreatMatch> matches{match("/Library/evil"), match((s.f.home / "tool").string(), ThreatKind::tool)};
        if (c.threats) {
            matches.push_back(match((s.f.home / "a").string()));
            matches.push_back(match((s.f.home / "b").string()));
        }
        s.model->setReport(reportWith(matches));
        s.run();
        EXPECT_EQ(s.posted(), c.posted) << c.active << c.threats;
        for (const Notice& notice : s.f.center->posted) {
            if (notice.id == "scan") {
                EXPECT_EQ(notice.body, "4 KB of junk is ready to clean.");
            } else {
                EXPECT_EQ(notice.body, "2 files match known Mac malware. Open Protection to remove them.");
            }
        }
    }
}

// With firewall ignored, the recount gives one ignored, none failed and one passed.
TEST(SmartVima, TheReportGetsTheFactorsAfterTheRunIsRecordedAndIsRecountedWithTheIgnoredChecks) {
    SmartFixture s;
    s.cards({});
    HealthReport report = reportWith({});
    report.results = {result("firewall", CheckStatus::fail), result("gatekeeper", CheckStatus::pass)};
    report.apply({}, report.threats);
    s.model->setReport(report);
    s.model->setIgnoredChecks({"firewall"});
    s.run();
    ASSERT_TRUE(s.model->report());
    ASSERT_TRUE(s.model->report()->factors);
    // The run was stored before the factors were gathered.
    EXPECT_FALSE(s.model->report()->factors->contains(Factor::noSmartVimaRecently));
    EXPECT_EQ(s.model->report()->ignoredCount, 1);
    EXPECT_EQ(s.model->report()->failed, 0);
    EXPECT_EQ(s.model->report()->passed, 1);
}

TEST(SmartVima, WithoutAReportNoneIsMade) {
    SmartFixture s;
    s.cards({});
    s.run();
    EXPECT_EQ(s.model->report(), std::nullopt);
}

// Only the default ticks of caches and logs count, c1, c3 and g1 in that order, while installers,
// report-only mail, large, duplicates, similar and downloads are left out.
TEST(SmartVima, TheJunkIsTheDefaultTicksOfTheCleanupCategoriesOnly) {
    ModelFixture f;
    auto model = f.make();
    model->setCategories({
        category("caches", {item("c1", 10, true), item("c2", 20, false), item("c3", 30, true)}),
        category("installers", {item("i", 1, true)}),
        category("mail", {item("r", 1, true)}, true),
        category("large", {item("l", 1, true)}),
        category("duplicates", {item("d", 1, true)}),
        category("similar", {item("s", 1, true)}),
        category("downloads", {item("w", 1, true)}),
        category("logs", {item("g1", 5, true)}),
    });
    // What the user ticked on the Cleanup screen does not matter.
    model->setTicked({"c2"});
    std::vector<std::string> paths;
    for (const CleanItem& each : model->smartJunk()) paths.push_back(each.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"c1", "c3", "g1"}));
}

// Without a report and with an empty one there are no threats.
TEST(SmartVima, TheThreatsAreTheMalwareInsideTheHomeFolder) {
    ModelFixture f;
    auto model = f.make();
    EXPECT_TRUE(model->smartThreats().empty());
    model->setReport(HealthReport{});
    EXPECT_TRUE(model->smartThreats().empty());

    const std::string home = f.home.root().string();
    const ThreatMatch inside = match(home + "/Downloads/evil.dmg");
    model->setReport(reportWith({
        match("/Library/LaunchAgents/evil.plist"),
        inside,
        match(home + "/Downloads/tool", ThreatKind::tool),
        match(home),
        match(home + "-other/evil"),
    }));
    // Only the malware match strictly inside the home folder is kept: the system path, the tool,
    // the home folder itself and the sibling folder whose name merely starts with the home path
    // are all left out.
    EXPECT_EQ(model->smartThreats(), std::vector<ThreatMatch>{inside});
}

// Both files exist, so both threats are removed, and the bytes are this run's 0 rather than the
// 999 of the earlier clean.
TEST(SmartVima, RunCleansAndRemovesThenTellsThisRunsTotals) {
    ModelFixture f;
    auto model = f.make();
    const std::string home = f.home.root().string();
    f.home.file("one", 10);
    f.home.file("two", 10);
    model->setSmart(results);
    model->setReport(reportWith({match(home + "/one"), match(home + "/two", ThreatKind::malware, "Other")}));
    // An earlier clean's outcome is not this Run's.
    model->setResult(CleanResult{3, 999, {}, std::nullopt, 0});
    Stages stages;
    QObject::connect(model.get(), &AppModel::smartChanged, [&] { stages.push_back(model->smart()); });
    QCoro::waitFor(model->runSmartTasks());
    EXPECT_EQ(stages, (Stages{running, done}));
    EXPECT_EQ(model->smartRan(), (SmartRun{0, 2}));
}

// Both a scanning card stage and a running clean make the run return with the stage unchanged and
// no totals.
TEST(SmartVima, RunDoesNothingWhileTheCardsScanOrAnotherRunCleans) {
    for (const SmartStage busy : {SmartStage::scanning(1), running}) {
        ModelFixture f;
        auto model = f.make();
        model->setSmart(busy);
        QCoro::waitFor(model->runSmartTasks());
        EXPECT_EQ(model->smart(), busy);
        EXPECT_EQ(model->smartRan(), std::nullopt);
    }
}

// The bytes, 4096, come from the clean's result; the one file that moves takes both of its rule
// matches with it, so two threats count as removed.
TEST(SmartVima, FinishingCountsTheThreatsRemovedAndTakesTheBytesOfTheClean) {
    ModelFixture f;
    auto model = f.make();
    model->setResult(CleanResult{2, 4096, {}, std::nullopt, 0});
    const std::string home = f.home.root().string();
    f.home.file("Downloads/evil.dmg", 10);
    // Two rules on one file: both go with it.
    const std::vector<ThreatMatch> threats{match(home + "/Downloads/evil.dmg"), match(home + "/missing-one"),
                                           match(home + "/Downloads/evil.dmg", ThreatKind::malware, "Other")};
    model->setReport(reportWith(threats));
    QCoro::waitFor(model->finishSmart(threats));
    EXPECT_EQ(model->smartRan(), (SmartRun{4096, 2}));
    EXPECT_EQ(model->smart(), done);
    EXPECT_FALSE(std::filesystem::exists(f.home.root() / "Downloads/evil.dmg"));
    // The one that could not be moved is still there to review.
    EXPECT_EQ(model->smartThreats(), std::vector<ThreatMatch>{match(home + "/missing-one")});
}

// Neither file exists, so both moves fail and no threat counts as removed; both stay listed.
TEST(SmartVima, AThreatTheTrashRefusesIsNotCountedAsRemoved) {
    ModelFixture f;
    auto model = f.make();
    const std::string home = f.home.root().string();
    const std::vector<ThreatMatch> threats{match(home + "/missing-one"), match(home + "/missing-two")};
    model->setReport(reportWith(threats));
    QCoro::waitFor(model->finishSmart(threats));
    EXPECT_EQ(model->smartRan(), (SmartRun{0, 0}));
    EXPECT_EQ(model->smartThreats(), threats);
}

// The factors of a report go stale: the Trash gets emptied, the Mac
// restarted. Gathering them again drops what no longer holds.
TEST(SmartVima, RefreshingTheFactorsDropsTheOnesThatNoLongerHold) {
    ModelFixture f;
    // The first number of the uptime file is the seconds since boot, here about a thousand.
    f.home.text("proc/uptime", "1000.5 10.5\n");
    auto wiring = f.wiring();
    const QDateTime today = QDateTime::fromString(QStringLiteral("2026-12-14T12:00:00Z"), Qt::ISODate);
    wiring.clock = [today] { return today; };
    wiring.capacity = [](const std::filesystem::path&) {
        return HealthSource::Capacity{500'000'000'000, std::nullopt};
    };
    auto model = std::make_unique<AppModel>(std::move(wiring));
    model->setFda({true, 0});
    f.settings->set(QStringLiteral("lastSmartVima"), today.addDays(-1));
    HealthReport report = reportWith({});
    report.results = {result("firewall", CheckStatus::fail)};
    report.factors = std::set<Factor>{Factor::trashOverfill, Factor::uptime};
    report.apply({}, report.threats);
    model->setReport(report);

    QCoro::waitFor(model->refreshFactors());
    ASSERT_TRUE(model->report());
    // Both factors set beforehand are dropped on refresh, while the failed count of the check
    // results stays at 1.
    EXPECT_EQ(model->report()->factors, std::set<Factor>{});
    EXPECT_EQ(model->report()->failed, 1);

    // Without a report there is nothing to refresh, and none is made.
    model->setReport(std::nullopt);
    QCoro::waitFor(model->refreshFactors());
    EXPECT_EQ(model->report(), std::nullopt);
}
