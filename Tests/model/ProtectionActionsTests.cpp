#include <fstream>

#include <gtest/gtest.h>

#include "ActionsFixture.h"
#include "base/FileIO.h"
#include "foundation/Localization.h"

namespace fs = std::filesystem;

namespace {

ThreatMatch match(std::string rule, ThreatKind kind, std::string path) {
    return ThreatMatch{std::move(rule), kind, "Family", "built-in", std::move(path), std::nullopt};
}

RuleResult result(std::string id, CheckStatus status) {
    RuleResult r;
    r.rule.id = std::move(id);
    r.status = status;
    return r;
}

// A report with one passing and one failing rule, and `matches` found.
HealthReport reportWith(std::vector<ThreatMatch> matches, const TextSet& ignored) {
    HealthReport report;
    report.results = {result("passes", CheckStatus::pass), result("fails", CheckStatus::fail)};
    ThreatScan scan;
    scan.matches = std::move(matches);
    report.apply(ignored, scan);
    return report;
}

const std::string movedNote =
    "Moved to the Trash. A program that was already running stops when you restart the Mac.";

std::string notMoved(const std::string& why) {
    return "Not moved: " + why +
           ". Choose Show in Finder and drag it to the Trash; Finder asks for an administrator's password if one is "
           "needed.";
}

// A regular file where the Trash folder should be: every move into it fails.
void blockTrash(const FakeHome& home) {
    fs::remove_all(home / ".Trash");
    std::ofstream(home / ".Trash") << "not a folder";
}

}  // namespace

TEST(ThreatRemoval, MovesTheFileAndDropsEveryMatchOfItFromTheReport) {
    Actions f;
    const std::string evil = f.home.file("Library/Application Support/Evil/agent", 8192).string();
    const std::string tool = f.home.file("Downloads/tool", 10).string();
    const TextSet ignored = {"fails"};
    const std::vector<ThreatMatch> matches = {match("A", ThreatKind::malware, evil),
                                              match("T", ThreatKind::tool, tool),
                                              match("B", ThreatKind::malware, evil)};
    f.model->setIgnoredChecks(ignored);
    f.model->setReport(reportWith(matches, ignored));
    ASSERT_EQ(f.model->report()->score, 0);
    const std::int64_t size = allocatedSize(evil);

    f.model->trashThreat(matches[2]);

    EXPECT_FALSE(fs::exists(evil));
    EXPECT_TRUE(fs::exists(f.trashed("agent")));
    ASSERT_TRUE(f.model->report());
    const HealthReport& report = *f.model->report();
    EXPECT_EQ(report.threats->matches, std::vector<ThreatMatch>{matches[1]});
    EXPECT_EQ(report.score, 100);
    EXPECT_EQ(report.failed, 0);
    EXPECT_EQ(report.passed, 1);
    EXPECT_EQ(report.ignored(), 1);
    EXPECT_EQ(f.model->threatNote(), movedNote);
    EXPECT_TRUE(f.model->canUndo());
    ASSERT_EQ(f.model->activity().size(), 1u);
    EXPECT_EQ(f.model->activity()[0].kind, ActivityEntry::Kind::cleanup);
    EXPECT_EQ(f.model->activity()[0].count, 1);
    EXPECT_EQ(f.model->activity()[0].bytes, size);
    EXPECT_EQ(f.model->activityLog().load()[0].id, f.model->activity()[0].id);
    EXPECT_TRUE(f.sounds->played.empty());

    EXPECT_EQ(f.model->trash().undoLast().restored, 1);
    EXPECT_TRUE(fs::exists(evil));
}

TEST(ThreatRemoval, ARefusedFileStaysAndTheNoteSaysWhy) {
    struct Case {
        const char* name;
        std::function<std::string(Actions&)> plant;
        const char* why;
    };
    const Case cases[] = {
        {"protected folder", [](Actions& f) { return f.home.file("Library/Keychains/evil", 10).string(); },
         "it is in a folder Kelvra Vima never changes"},
        {"top-level folder", [](Actions& f) { return f.home.folder("Evil").string(); },
         "it is in a folder Kelvra Vima never changes"},
        {"outside the home folder",
         [](Actions& f) {
             fs::create_directories(f.scratch / "elsewhere");
             std::ofstream(f.scratch / "elsewhere/evil") << "x";
             return (f.scratch / "elsewhere/evil").string();
         },
         "it is outside your home folder, and Kelvra Vima only moves files inside it"},
        {"move refused",
         [](Actions& f) {
             blockTrash(f.home);
             return f.home.file("Library/Application Support/Evil/agent", 10).string();
         },
         "macOS did not allow the move"},
        // A folder swapped for a link since the scan is never followed.
        {"reached through a link",
         [](Actions& f) {
             f.home.file("Library/Application Support/Real/agent", 10);
             f.home.link("Library/Application Support/Evil", "Real");
             return f.home.path("Library/Application Support/Evil/agent");
         },
         "macOS did not allow the move"},
    };
    for (const Case& c : cases) {
        Actions f;
        const std::string path = c.plant(f);
        const std::vector<ThreatMatch> matches = {match("A", ThreatKind::malware, path)};
        f.model->setReport(reportWith(matches, {}));
        const OptionalReport before = f.model->report();

        f.model->trashThreat(matches[0]);

        EXPECT_TRUE(FileIO::entryExists(path)) << c.name;
        EXPECT_EQ(f.model->threatNote(), notMoved(c.why)) << c.name;
        EXPECT_EQ(f.model->report(), before) << c.name;
        EXPECT_TRUE(f.model->activity().empty()) << c.name;
        EXPECT_FALSE(f.model->canUndo()) << c.name;
    }
}

TEST(ThreatRemoval, TheRefusalIsExplainedInKorean) {
    Actions f;
    Lang::setForced(std::string("ko"));
    const std::string path = f.home.file("Library/Keychains/evil", 10).string();
    f.model->trashThreat(match("A", ThreatKind::malware, path));
    EXPECT_EQ(f.model->threatNote(),
              "옮기지 못했습니다: Kelvra Vima가 바꾸지 않는 폴더에 있습니다. Finder에서 보기를 눌러 휴지통으로 끌어 "
              "놓으세요. 필요하면 Finder가 관리자 암호를 묻습니다.");
}

TEST(ThreatRemoval, ARefusalKeepsTheEarlierBatchToUndo) {
    Actions f;
    const std::string first = f.home.file("Library/Application Support/Evil/first", 10).string();
    f.model->trashThreat(match("A", ThreatKind::malware, first));
    const auto batch = f.model->trash().lastBatch();
    ASSERT_TRUE(batch);

    f.model->trashThreat(match("A", ThreatKind::malware, f.home.file("Library/Keychains/evil", 10).string()));

    EXPECT_TRUE(f.model->canUndo());
    EXPECT_EQ(f.model->trash().lastBatch(), batch);
    EXPECT_EQ(f.model->activity().size(), 1u);
}

TEST(StartupItemRemoval, MovesTheItemAndTakesItOffTheList) {
    Actions f;
    auto item = [&](std::string name) {
        BackgroundItem each;
        each.scope = BackgroundItem::Scope::userAgent;
        each.label = name;
        each.path = f.home.file("Library/LaunchAgents/" + name + ".plist", 4096).string();
        return each;
    };
    const BackgroundItem a = item("a"), b = item("b"), c = item("c");
    f.model->setBackground(BackgroundScan{{a, b, c}, {}, std::nullopt, std::nullopt, std::nullopt});
    const std::int64_t size = allocatedSize(b.path);

    f.model->trashStartupItem(b);

    EXPECT_TRUE(fs::exists(f.trashed("b.plist")));
    EXPECT_EQ(f.model->background()->items, (std::vector<BackgroundItem>{a, c}));
    EXPECT_TRUE(f.model->canUndo());
    ASSERT_EQ(f.model->activity().size(), 1u);
    EXPECT_EQ(f.model->activity()[0].kind, ActivityEntry::Kind::cleanup);
    EXPECT_EQ(f.model->activity()[0].count, 1);
    EXPECT_EQ(f.model->activity()[0].bytes, size);
}

TEST(StartupItemRemoval, AnItemTheGuardRefusesStaysListed) {
    Actions f;
    BackgroundItem daemon;
    daemon.scope = BackgroundItem::Scope::systemDaemon;
    daemon.label = "d";
    fs::create_directories(f.scratch / "LaunchDaemons");
    std::ofstream(f.scratch / "LaunchDaemons/d.plist") << "x";
    daemon.path = (f.scratch / "LaunchDaemons/d.plist").string();
    f.model->setBackground(BackgroundScan{{daemon}, {}, std::nullopt, std::nullopt, std::nullopt});
    const OptionalBackground before = f.model->background();

    f.model->trashStartupItem(daemon);

    EXPECT_TRUE(fs::exists(daemon.path));
    EXPECT_EQ(f.model->background(), before);
    EXPECT_FALSE(f.model->canUndo());
    EXPECT_TRUE(f.model->activity().empty());
}

