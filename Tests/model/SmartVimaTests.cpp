#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "model/AppModel.h"

namespace {

using Stages = std::vector<SmartStage>;

SmartStage stage(SmartStage::Kind kind) { return SmartStage{kind}; }
const SmartStage results = stage(SmartStage::Kind::results);
const SmartStage running = stage(SmartStage::Kind::running);
const SmartStage done = stage(SmartStage::Kind::done);

CleanItem item(const std::string& path, std::int64_t bytes, bool ticked) {
    CleanItem each;
    each.path = path;
    each.label = path;
    each.bytes = bytes;
    each.selectedByDefault = ticked;
    return each;
}

CacheCategory category(const std::string& id, std::vector<CleanItem> items, bool reportOnly = false) {
    CacheCategory made;
    made.id = id;
    made.title = id;
    made.items = std::move(items);
    made.reportOnly = reportOnly;
    return made;
}

ThreatMatch match(const std::string& path, ThreatKind kind = ThreatKind::malware, const std::string& rule = "Evil") {
    ThreatMatch made;
    made.rule = rule;
    made.kind = kind;
    made.family = rule;
    made.path = path;
    return made;
}

HealthReport reportWith(std::vector<ThreatMatch> matches) {
    HealthReport report;
    ThreatScan scan;
    scan.matches = std::move(matches);
    report.threats = scan;
    return report;
}

}  // namespace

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
    EXPECT_EQ(model->smartThreats(), std::vector<ThreatMatch>{inside});
}

TEST(SmartVima, RunCleansAndRemovesThenTellsThisRunsTotals) {
    ModelFixture f;
    auto model = f.make();
    const std::string home = f.home.root().string();
    model->setSmart(results);
    model->setReport(reportWith({match(home + "/one"), match(home + "/two", ThreatKind::malware, "Other")}));
    // An earlier clean's outcome is not this Run's.
    model->setResult(CleanResult{3, 999, {}, std::nullopt, 0});
    Stages stages;
    QObject::connect(model.get(), &AppModel::smartChanged, [&] { stages.push_back(model->smart()); });
    model->runSmartTasks();
    EXPECT_EQ(stages, (Stages{running, done}));
    EXPECT_EQ(model->smartRan(), (SmartRun{0, 2}));
}

TEST(SmartVima, RunDoesNothingWhileTheCardsScanOrAnotherRunCleans) {
    for (const SmartStage busy : {SmartStage::scanning(1), running}) {
        ModelFixture f;
        auto model = f.make();
        model->setSmart(busy);
        model->runSmartTasks();
        EXPECT_EQ(model->smart(), busy);
        EXPECT_EQ(model->smartRan(), std::nullopt);
    }
}

TEST(SmartVima, FinishingCountsEveryThreatAndTakesTheBytesOfTheClean) {
    ModelFixture f;
    auto model = f.make();
    model->setResult(CleanResult{2, 4096, {}, std::nullopt, 0});
    const std::string home = f.home.root().string();
    model->finishSmart({match(home + "/missing-one"), match(home + "/missing-two")});
    EXPECT_EQ(model->smartRan(), (SmartRun{4096, 2}));
    EXPECT_EQ(model->smart(), done);
}
