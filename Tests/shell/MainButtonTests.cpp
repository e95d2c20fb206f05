/*
 * Tests `mainButton(model)`, which derives the one main button (title, ring progress, enabled,
 * busy, detail line and action) from the model's place and state, or returns no button. A table of
 * cases sets a place and some state on a fresh fixture and compares the button, reduced by `shown`
 * to four fields, with what is expected. Further tests drive the button's action: running
 * maintenance where no administrator can be asked for, growing the checkup ring, cleaning during
 * Smart Vima's Run, and trashing threats. They also cover localized titles and details,
 * `placeTicked`, `rail`, and how the button looks while an alert question waits.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include <qcorotask.h>

#include "ShellFixture.h"
#include "Waiting.h"
#include "screens/activity/ActivityText.h"
#include "shell/MainButton.h"
#include "support/ScriptedRunner.h"

namespace {

// The part of a button the table compares. `progress` is the ring's fraction and is absent when no
// ring shows; `busy` is the busy look, apart from `enabled`.
struct Shown {
    std::string title;
    std::optional<double> progress;
    bool enabled = true;
    bool busy = false;
    bool operator==(const Shown&) const = default;
};

// Lets the test framework print an optional button on failure. A missing button prints "no button"
// rather than nothing.
std::ostream& operator<<(std::ostream& out, const std::optional<Shown>& shown) {
    if (!shown) return out << "no button";
    out << '"' << shown->title << '"';
    if (shown->progress) out << " progress " << *shown->progress;
    return out << (shown->enabled ? " enabled" : " disabled") << (shown->busy ? " busy" : "");
}

// Copies the compared fields and drops the detail line and the action. It is empty exactly when
// `mainButton` offers no button.
std::optional<Shown> shown(AppModel& model) {
    const auto button = mainButton(model);
    if (!button) return std::nullopt;
    return Shown{button->title, button->progress, button->enabled, button->busy};
}

// The plain form of a button: enabled, not busy, no ring.
Shown titled(const char* title) { return Shown{title, std::nullopt, true, false}; }

// One malware match per path, applied to an empty report, so the report's threats are exactly
// these paths.
HealthReport reportWithThreats(const std::vector<std::string>& paths) {
    HealthReport report;
    ThreatScan scan;
    for (const std::string& path : paths) scan.matches.push_back(ThreatMatch{"Evil", ThreatKind::malware, "Evil", "", path, {}});
    report.apply({}, scan);
    return report;
}

// These two are shared by many cases: the idle Scan button, and Stop with the busy look during a
// place's own scan.
const Shown scan = titled("Scan");
const Shown stopBusy{"Stop", std::nullopt, true, true};

// `set` runs after `go(place)`, so it only adds state on top of that place. An empty `expected`
// means the place shows no button at all.
struct Case {
    const char* what;
    Place place;
    std::function<void(AppModel&, ShellFixture&)> set;
    std::optional<Shown> expected;
};

// Leaves the model as `go` left it, which shows each place's idle button.
void none(AppModel&, ShellFixture&) {}

// Smart Vima's scanning(2) stage is expected to fill the ring to 0.4 while still offering Stop,
// enabled and without the busy look.
const Case cases[] = {
    {"Smart Vima scanning its third card", Place::overview,
     [](AppModel& m, ShellFixture&) { m.setSmart(SmartStage::scanning(2)); }, Shown{"Stop", 0.4, true, false}},
    {"Smart Vima before a scan", Place::overview, none, scan},
    {"Smart Vima with results", Place::overview,
     [](AppModel& m, ShellFixture&) { m.setSmart({SmartStage::Kind::results}); }, titled("Run")},
    {"Smart Vima while it cleans", Place::overview,
     [](AppModel& m, ShellFixture&) { m.setSmart({SmartStage::Kind::running}); }, std::nullopt},
    {"Smart Vima done", Place::overview, [](AppModel& m, ShellFixture&) { m.setSmart({SmartStage::Kind::done}); },
     titled("Done")},
    {"Smart Vima while its Run moves the files", Place::overview,
     [](AppModel& m, ShellFixture&) {
         // During Smart Vima's running stage, a clean's progress takes over the button.
         m.setSmart({SmartStage::Kind::running});
         // The title counts items done over items (1/4) and the ring follows bytes, 500 of 2000 =
         // 0.25. Here both ratios happen to agree; the cleanup case below tells them apart.
         m.setCleaning(CleanProgress{1, 4, 500, 2000});
     },
     Shown{"1/4", 0.25, false, false}},

    {"Cleanup scanning", Place::cleanup, [](AppModel& m, ShellFixture&) { m.setScanning(true); }, stopBusy},
    {"Cleanup while its clean moves the files", Place::cleanup,
     [](AppModel& m, ShellFixture&) {
         // `category` and `item` build a junk category holding one path. Ticking that path makes
         // it part of the cleanup's selection.
         m.setCategories({category("caches", {item("/c/a")})});
         m.setTicked({"/c/a"});
         // Items 2 of 3 give the title "2/3", yet the ring is 0.75 from 1500 of 2000 bytes, not
         // 2/3. So the ring is the byte ratio.
         m.setCleaning(CleanProgress{2, 3, 1500, 2000});
     },
     Shown{"2/3", 0.75, false, false}},
    {"Cleanup while the Trash bins are emptied", Place::cleanup,
     [](AppModel& m, ShellFixture&) { m.setCleaning(CleanProgress{}); }, Shown{"Running", std::nullopt, false, true}},
    {"Cleanup with junk ticked", Place::cleanup,
     [](AppModel& m, ShellFixture&) {
         // A ticked item in a junk category makes the cleanup offer Clean.
         m.setCategories({category("caches", {item("/c/a")})});
         m.setTicked({"/c/a"});
     },
     titled("Clean")},
    {"Cleanup with results and nothing ticked", Place::cleanup,
     [](AppModel& m, ShellFixture&) { m.setCategories({category("caches", {item("/c/a")})}); }, scan},
    {"Cleanup with only clutter ticked", Place::cleanup,
     [](AppModel& m, ShellFixture&) {
         // "caches" counts as junk and "large" as clutter. With only the clutter item ticked, the
         // cleanup has nothing of its own ticked and falls back to Scan.
         m.setCategories({category("caches", {item("/c/a")}), category("large", {item("/l/a")})});
         m.setTicked({"/l/a"});
     },
     scan},
    {"Cleanup with only a report-only category's item ticked", Place::cleanup,
     [](AppModel& m, ShellFixture&) {
         // The third argument marks the category as report-only. A ticked item there does not
         // count toward Clean.
         m.setCategories({category("trash", {item("/t/a")}, true)});
         m.setTicked({"/t/a"});
     },
     scan},
    {"My Clutter with clutter ticked", Place::clutter,
     [](AppModel& m, ShellFixture&) {
         // The same two categories seen from My Clutter. Here the ticked "large" item is its own,
         // so it offers Remove.
         m.setCategories({category("caches", {item("/c/a")}), category("large", {item("/l/a")})});
         m.setTicked({"/l/a"});
     },
     titled("Remove")},
    {"My Clutter with only junk ticked", Place::clutter,
     [](AppModel& m, ShellFixture&) {
         // From My Clutter, a ticked junk item is not its own, so the button stays Scan.
         m.setCategories({category("caches", {item("/c/a")}), category("large", {item("/l/a")})});
         m.setTicked({"/c/a"});
     },
     scan},
    {"My Clutter scanning", Place::clutter, [](AppModel& m, ShellFixture&) { m.setScanning(true); }, stopBusy},

    {"Protection during a checkup", Place::checkup,
     [](AppModel& m, ShellFixture&) {
         // Half the pack's rules are checked, using integer division. The expected ring depends on
         // the pack's size, so the test computes it rather than the table.
         m.setChecking(true);
         m.setChecked(int(m.pack()->rules.size()) / 2);
     },
     std::nullopt /* filled in below: depends on the bundled rule pack */},
    {"Protection with threats in the home folder", Place::checkup,
     [](AppModel& m, ShellFixture& f) { m.setReport(reportWithThreats({(f.home / "Downloads/evil").string()})); },
     titled("Remove")},
    {"Protection with a threat outside the home folder only", Place::checkup,
     [](AppModel& m, ShellFixture&) { m.setReport(reportWithThreats({"/Library/evil"})); }, scan},
    {"Protection before a checkup", Place::checkup, none, scan},

    {"Performance scanning the startup items", Place::performance,
     [](AppModel& m, ShellFixture&) { m.setStartupScanning(true); }, stopBusy},
    {"Performance during maintenance", Place::performance, [](AppModel& m, ShellFixture&) { m.setMaintBusy(true); },
     Shown{"Running", std::nullopt, false, false}},
    {"Performance with startup items and tasks ticked", Place::performance,
     [](AppModel& m, ShellFixture&) { m.setBackground(BackgroundScan{}); }, titled("Run")},
    {"Performance with startup items and no task ticked", Place::performance,
     [](AppModel& m, ShellFixture&) {
         // A background scan alone leaves the default tasks ticked and offers Run. Clearing the
         // ticked set takes Run away.
         m.setBackground(BackgroundScan{});
         m.setMaintTicked({});
     },
     scan},
    {"Performance before a scan", Place::performance, none, scan},

    {"Applications with leftovers ticked", Place::apps,
     [](AppModel& m, ShellFixture&) {
         // In the leftovers section, a ticked orphan file is removable. The list of apps is set as
         // well, non-empty though its one entry is default.
         m.setAppSection(AppSection::leftovers);
         m.setOrphans({item("/o/a")});
         m.setExtraTicked({"/o/a"});
         m.setApps({AppInfo{}});
     },
     titled("Remove")},
    {"Applications with an application's files ticked", Place::apps,
     [](AppModel& m, ShellFixture&) {
         // With an application selected, ticking one of its leftover files offers Uninstall.
         m.setApps({AppInfo{}});
         m.setSelectedApp(AppInfo{});
         m.setLeftovers({item("/a/a")});
         m.setAppTicked({"/a/a"});
     },
     titled("Uninstall")},
    {"Applications with one selected and nothing ticked", Place::apps,
     [](AppModel& m, ShellFixture&) {
         // The same selection with nothing ticked shows no button at all, rather than falling back
         // to Scan.
         m.setApps({AppInfo{}});
         m.setSelectedApp(AppInfo{});
         m.setLeftovers({item("/a/a")});
     },
     std::nullopt},
    {"Applications not listed yet", Place::apps, none, scan},
    {"Applications while an uninstall moves the files", Place::apps,
     [](AppModel& m, ShellFixture&) { m.setCleaning(CleanProgress{0, 5, 0, 0}); }, Shown{"0/5", 0.0, false, false}},
    {"Applications while the list loads", Place::apps, [](AppModel& m, ShellFixture&) { m.setLoadingApps(true); },
     Shown{"Scan", std::nullopt, false, false}},

    {"Durer Oded listing", Place::spaceLens, [](AppModel& m, ShellFixture&) { m.setLensBusy(true); }, stopBusy},
    {"Durer Oded with an entry ticked", Place::spaceLens,
     [](AppModel& m, ShellFixture&) {
         // An entry under the shown folder is ticked, so the button offers Remove.
         m.setLensFolder(std::filesystem::path("/h"));
         m.setLensTicked({"/h/a"});
     },
     titled("Remove")},
    {"Durer Oded showing a folder, nothing ticked", Place::spaceLens,
     [](AppModel& m, ShellFixture&) { m.setLensFolder(std::filesystem::path("/h")); }, std::nullopt},
    {"Durer Oded before a scan", Place::spaceLens, none, scan},

    {"Cloud Cleanup scanning", Place::cloud, [](AppModel& m, ShellFixture&) { m.setCloudBusy(true); }, stopBusy},
    {"Cloud Cleanup with files ticked", Place::cloud, [](AppModel& m, ShellFixture&) { m.setCloudTicked({"/f"}); },
     titled("Unsync")},
    {"Cloud Cleanup with an empty result", Place::cloud,
     [](AppModel& m, ShellFixture&) { m.setCloud(std::vector<CloudProvider>{}); }, scan},

    {"My Tools", Place::tools, none, std::nullopt},
    {"My Activity", Place::activity, none, std::nullopt},
    {"Settings", Place::settings, none, std::nullopt},
};

}  // namespace

// Each case gets its own fixture and model, so no state carries from one case to the next.
TEST(MainButton, FollowsThePlaceAndTheModel) {
    for (const Case& c : cases) {
        ShellFixture f;
        auto model = f.make();
        model->go(c.place);
        c.set(*model, f);
        std::optional<Shown> expected = c.expected;
        // This one case is matched by name, because its expected ring depends on the rule pack the
        // fixture loads.
        if (std::string(c.what) == "Protection during a checkup") {
            // At least two rules keep `rules / 2` above zero, so the ring is actually part filled.
            ASSERT_TRUE(model->pack() && model->pack()->rules.size() >= 2);
            // For example, 7 rules: 3 are checked and the ring is 0.5 × 3 / 7 ≈ 0.214.
            const double rules = double(model->pack()->rules.size());
            // The rules fill half the ring; the steps after them the rest.
            expected = Shown{"Stop", 0.5 * (int(rules) / 2) / rules, true, false};
        }
        // The case's description labels any failure.
        EXPECT_EQ(shown(*model), expected) << c.what;
    }
}

// Where no administrator can be asked for, the tasks that need one show
// unticked and greyed, and Run is offered only for a ticked task that can run.
TEST(MainButton, PerformanceOffersRunOnlyForATickedTaskThatCanRunHere) {
    using Task = MaintenanceTask;
    // `ticked` is the set of tasks passed to `setMaintTicked`. `expected` is the button that set
    // should give where no administrator can be asked for.
    struct Case {
        const char* what;
        MaintenanceSet ticked;
        Shown expected;
    } const cases[] = {
        {"only administrator tasks ticked", {Task::freeRAM, Task::dns, Task::periodic}, scan},
        {"Speed Up Mail ticked beside them", {Task::freeRAM, Task::mail}, titled("Run")},
    };
    for (const Case& c : cases) {
        ShellFixture f;
        ModelWiring w = f.wiring();
        // Set up the administrator environment on the wiring before building the model. The
        // assertion below confirms that this model cannot ask for an administrator.
        standardAdministrator(w.env);
        AppModel model(std::move(w));
        ASSERT_FALSE(model.canAskAdministrator()) << "the fixture's system root holds a prompt program";
        model.go(Place::performance);
        // A background scan result, so the pane is past its intro and Run can be offered.
        model.setBackground(BackgroundScan{});
        model.setMaintTicked(c.ticked);
        EXPECT_EQ(shown(model), std::optional<Shown>(c.expected)) << c.what;
    }
}

// Run runs what the pane shows ticked, and the history counts only that: the
// administrator's tasks ticked by default, greyed and unticked where none can
// be asked for, are neither tried nor told, and stay ticked for a system that
// has a prompt.
TEST(MainButton, RunRunsOnlyTheTasksThePaneShowsTicked) {
    using Task = MaintenanceTask;
    // This test runs real maintenance through a scripted runner: sqlite3 answers with empty
    // output, and a mail envelope index file exists under the fixture's home.
    ShellFixture f;
    ScriptedRunner programs;
    programs.on("/usr/bin/sqlite3", "");
    f.home.file("Library/Mail/V10/MailData/Envelope Index", 10);
    ModelWiring w = f.wiring();
    w.env.runnerFor = programs.maker();
    standardAdministrator(w.env);
    AppModel model(std::move(w));
    ASSERT_FALSE(model.canAskAdministrator()) << "the fixture's system root holds a prompt program";
    model.go(Place::performance);
    model.setBackground(BackgroundScan{});
    MaintenanceSet ticked = model.maintTicked();
    // By default the three administrator tasks are ticked. Mail is added so that at least one
    // ticked task can run here.
    ASSERT_EQ(ticked, (MaintenanceSet{Task::freeRAM, Task::dns, Task::periodic}));
    ticked.insert(Task::mail);
    model.setMaintTicked(ticked);

    ASSERT_EQ(shown(model), std::optional<Shown>(titled("Run")));
    // The button's action starts the run. Its result shows only through the model's maintenance
    // signals, hence the wait.
    mainButton(model)->action();
    // Waits until the work has ended and left a record, so the checks below do not read a
    // half-finished run.
    ASSERT_TRUE(waitForModel(model, &AppModel::maintBusyChanged,
                             [&] { return !model.maintBusy() && !model.maintRan().empty(); }));

    // Only Mail ran. The administrator tasks appear neither in what ran nor in what failed.
    EXPECT_EQ(model.maintRan(), MaintenanceSet{Task::mail});
    EXPECT_EQ(model.maintFailed(), MaintenanceFailures{});
    ASSERT_EQ(model.activity().size(), 1u);
    // The history counts the one task that ran, not the four that were ticked.
    EXPECT_EQ(ActivityText::sentence(model.activity()[0]), "Ran 1 maintenance task.");
    // The ticked set is unchanged, so the administrator tasks stay ticked.
    EXPECT_EQ(model.maintTicked(), ticked);
}

// The ring was full once the rules were read, while the threat comparison
// still ran: it grows through every step and is never full while one runs.
TEST(MainButton, TheCheckupsRingGrowsThroughEveryStepAndIsFullOnlyAtTheEnd) {
    // The ring is read through seven steps: first rule checking alone, then the steps after the
    // rules, numbered 1 to 4 once all rules are checked.
    ShellFixture f;
    auto model = f.make();
    ASSERT_TRUE(model->pack() && !model->pack()->rules.empty());
    const int rules = int(model->pack()->rules.size());
    model->go(Place::checkup);
    model->setChecking(true);
    // Each pair is (rules checked, step).
    const std::pair<int, int> steps[] = {{0, 0}, {rules / 2, 0}, {rules, 0}, {rules, 1}, {rules, 2}, {rules, 3}, {rules, 4}};
    double before = -1;
    for (const auto& [checked, step] : steps) {
        model->setChecked(checked);
        model->setCheckStep(step);
        const std::optional<double> ring = mainButton(*model)->progress;
        ASSERT_TRUE(ring) << checked << " " << step;
        // Strictly growing and always below 1 means no step leaves the ring still or full while
        // the checkup runs.
        EXPECT_GT(*ring, before) << checked << " " << step;
        EXPECT_LT(*ring, 1) << checked << " " << step;
        before = *ring;
    }
    // With all rules read and no later step done, the ring is at most half full, leaving the other
    // half for the steps that follow.
    EXPECT_LE(checkupProgress(rules, std::size_t(rules), 0), 0.5);
}

// Pointing the resources at a folder that does not exist leaves the model without a rule pack.
TEST(MainButton, AcheckupWithoutARulePackStopsWithoutARingOrTheBusyLook) {
    ShellFixture f;
    ModelWiring w = f.wiring();
    w.env.resources = f.scratch / "no-resources";
    AppModel model(std::move(w));
    ASSERT_FALSE(model.pack());
    model.go(Place::checkup);
    model.setChecking(true);
    model.setChecked(3);
    // Without a pack there is nothing to measure against. Stop is still offered, but with no ring
    // and no busy look.
    EXPECT_EQ(shown(model), (Shown{"Stop", std::nullopt, true, false}));
}

// The forced language applies to every title read after it, here before the model is even made.
TEST(MainButton, TitlesAreInKorean) {
    ShellFixture f;
    Lang::setForced(std::string("ko"));
    auto model = f.make();
    // The idle Scan title, then Done and Unsync, each in Korean.
    EXPECT_EQ(mainButton(*model)->title, "스캔");
    model->setSmart({SmartStage::Kind::done});
    EXPECT_EQ(mainButton(*model)->title, "완료");
    model->go(Place::cloud);
    model->setCloudTicked({"/f"});
    EXPECT_EQ(mainButton(*model)->title, "동기화 해제");
}

// Stop during a Smart Vima scan and Done after it both return the model to the default stage,
// which is the intro.
TEST(MainButton, StopStopsEveryScanAndDoneReturnsSmartVimaToItsIntro) {
    ShellFixture f;
    auto model = f.make();
    model->setSmart(SmartStage::scanning(1));
    mainButton(*model)->action();
    EXPECT_EQ(model->smart(), SmartStage{});

    model->setSmart({SmartStage::Kind::done});
    mainButton(*model)->action();
    EXPECT_EQ(model->smart(), SmartStage{});
}

// The bytes on the ring and in the second line, in the user's language.
TEST(MainButton, ACleanCountsItsItemsAndBytesOnTheButton) {
    ShellFixture f;
    auto model = f.make();
    model->go(Place::cleanup);
    model->setCleaning(CleanProgress{12, 144, 1'200'000'000, 2'400'000'000});
    EXPECT_EQ(mainButton(*model)->title, "12/144");
    EXPECT_EQ(mainButton(*model)->detail, "1.2 GB of 2.4 GB");
    // The button is derived again on each call, so switching the language changes the detail line
    // without touching the model. The item count stays the same in both languages.
    Lang::setForced(std::string("ko"));
    EXPECT_EQ(mainButton(*model)->title, "12/144");
    EXPECT_EQ(mainButton(*model)->detail, "2.4 GB 중 1.2 GB");
}

// A click made while Run moves the files lands on a button that takes none,
// not on the Done button that follows it.
TEST(MainButton, AClickDuringSmartVimasRunIsNotAppliedToDone) {
    ShellFixture f;
    auto model = f.make();
    const auto junk = f.home.file("Library/Caches/com.app/blob", 64).parent_path();
    model->setCategories({category("caches", {item(junk.string())})});
    model->setSmart({SmartStage::Kind::results});

    // On results, the action starts Run at once, and the stage becomes running.
    mainButton(*model)->action();
    EXPECT_EQ(model->smart(), SmartStage{SmartStage::Kind::running});
    const auto during = mainButton(*model);
    ASSERT_TRUE(during);
    // While Run works the button is disabled, so a click made then cannot land on the Done that
    // follows.
    EXPECT_FALSE(during->enabled);
    ASSERT_TRUE(waitForSmart(*model, [&] { return model->smart().kind == SmartStage::Kind::done; }));
    // Once done, the junk folder is gone and the button reads Done.
    EXPECT_FALSE(std::filesystem::exists(junk));
    EXPECT_EQ(mainButton(*model)->title, "Done");
}

// Two threats in different folders of the home, so removing them takes two steps.
TEST(MainButton, RemoveOnProtectionTrashesEveryThreatInTheHomeFolder) {
    ShellFixture f;
    auto model = f.make();
    const auto first = f.home.file("Downloads/evil-one", 64);
    const auto second = f.home.file("Library/Application Support/Evil/agent", 64);
    model->go(Place::checkup);
    model->setReport(reportWithThreats({first.string(), second.string()}));

    mainButton(*model)->action();
    // Removal happens in the background. The wait watches report changes until no threats are
    // left.
    ASSERT_TRUE(waitForModel(*model, &AppModel::reportChanged, [&] { return model->smartThreats().empty(); }));

    // Each removal applies the report again: the list walked over must not
    // be the one that changes underneath.
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_TRUE(model->smartThreats().empty());
    // With no threats left, the button falls back to Scan.
    EXPECT_EQ(shown(*model), scan);
}

// The same file matched by two rules makes the report list it twice.
TEST(MainButton, RemoveOnProtectionTakesAFileMatchedByTwoRulesOnce) {
    ShellFixture f;
    auto model = f.make();
    const auto file = f.home.file("Library/Application Support/Evil/agent", 64);
    HealthReport report = reportWithThreats({file.string()});
    ThreatScan scan = *report.threats;
    // The second match is added to the first scan, and the two are applied again together.
    scan.matches.push_back(ThreatMatch{"Other", ThreatKind::malware, "Other", "", file.string(), {}});
    report.apply({}, scan);
    model->go(Place::checkup);
    model->setReport(report);

    mainButton(*model)->action();
    // The note is set when the removal ends, so waiting for it means the work is over.
    ASSERT_TRUE(waitForModel(*model, &AppModel::threatNoteChanged, [&] { return model->threatNote().has_value(); }));

    EXPECT_FALSE(std::filesystem::exists(file));
    // The note tells of the move, not of a second try at a file already gone.
    EXPECT_EQ(model->threatNote(),
              "Moved to the Trash. A program that was already running stops when you restart the Mac.");
}

// With four categories ticked, `placeTicked` hands each place only its own items. My Clutter gets
// "large" and "duplicates"; the cleanup gets "caches".
TEST(MainButton, RemoveOnMyClutterHandsOnlyItsOwnTickedItemsToTheClean) {
    ShellFixture f;
    auto model = f.make();
    model->setCategories({category("caches", {item("/c/a"), item("/c/b")}), category("large", {item("/l/a")}),
                          category("trash", {item("/t/a")}, true), category("duplicates", {item("/d/a")})});
    model->setTicked({"/c/a", "/l/a", "/t/a", "/d/a"});
    EXPECT_EQ(placeTicked(*model, Place::clutter), (std::vector<CleanItem>{item("/l/a"), item("/d/a")}));
    // The report-only "trash" item goes to neither place, and the unticked "/c/b" stays out.
    EXPECT_EQ(placeTicked(*model, Place::cleanup), (std::vector<CleanItem>{item("/c/a")}));
}

// `rail` is false on the intro, true on each later Smart Vima stage, and false again away from
// overview, even though the stage is then done.
TEST(MainButton, TheRailIsShownOnSmartVimaPastItsIntroOnly) {
    ShellFixture f;
    auto model = f.make();
    EXPECT_FALSE(rail(*model));
    for (SmartStage stage : {SmartStage::scanning(0), SmartStage{SmartStage::Kind::results},
                             SmartStage{SmartStage::Kind::running}, SmartStage{SmartStage::Kind::done}}) {
        model->setSmart(stage);
        EXPECT_TRUE(rail(*model));
    }
    model->go(Place::cleanup);
    EXPECT_FALSE(rail(*model));
}

// Answers every question with the last button, keeping what the main button
// showed while the question waited.
class ButtonAtQuestion final : public Alerts {
public:
    // Must be set before any question is asked, since `ask` reads the button through it.
    AppModel* model = nullptr;
    std::vector<std::optional<Shown>> seen;
    std::size_t ask(const Alert& alert) override {
        // Records the button while the question is still open, before the answer lets the action
        // go on.
        seen.push_back(shown(*model));
        // Always answers with the last button of whatever alert is shown.
        return alert.buttons.size() - 1;
    }
};

// Nothing has begun while the question waits: the button must not say that
// it runs, nor count the items, and takes no press until the answer.
TEST(MainButton, NeitherRunsNorCountsWhileAQuestionWaits) {
    // `act` starts an action that raises one question. `expected` is the button that should show
    // while that question waits.
    struct Case {
        const char* what;
        std::function<QCoro::Task<>(AppModel&, ShellFixture&)> act;
        Shown expected;
    };
    const Case cases[] = {
        {"emptying the Trash bins", [](AppModel& m, ShellFixture&) { return m.emptyTrashBins(); },
         Shown{"Scan", std::nullopt, false, false}},
        {"a clean whose application is open",
         [](AppModel& m, ShellFixture& f) {
             // The cache belongs to the running editor's bundle id, so the clean stops to ask
             // first.
             const std::string cache = (f.home.environment().home / "Library/Caches/com.vendor.editor").string();
             m.setCategories({category("caches", {item(cache)})});
             m.setTicked({cache});
             return m.requestTrash({item(cache)});
         },
         Shown{"Clean", std::nullopt, false, false}},
    };
    for (const Case& c : cases) {
        ShellFixture f;
        auto questions = std::make_shared<ButtonAtQuestion>();
        auto apps = std::make_shared<ScriptedApps>();
        // The editor is reported as running, which is what makes the clean raise its question.
        apps->running = {{"com.vendor.editor", "Editor", std::nullopt, true, {101}}};
        ModelWiring w = f.wiring();
        w.alerts = questions;
        w.runningApps = apps;
        AppModel model(std::move(w));
        // The alert needs the model, and the model holds the alert, so this link is made only
        // after both exist.
        questions->model = &model;
        model.go(Place::cleanup);
        // Runs the action to its end, including the scripted answer.
        QCoro::waitFor(c.act(model, f));
        // Exactly one question was asked. At that moment the button was disabled, showed no ring,
        // and did not look busy.
        ASSERT_EQ(questions->seen.size(), 1u) << c.what;
        EXPECT_EQ(questions->seen[0], c.expected) << c.what;
        // After the last button's answer, the model is not cleaning.
        EXPECT_FALSE(model.cleaning()) << c.what;
    }
}
