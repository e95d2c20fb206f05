/*
 * Exercises AppModel, built in each test from a ModelFixture's wiring, through its accessors,
 * setters and signals. The tests cover the state a first launch starts in, what is read back from
 * the settings store and what falls back to defaults, which files the data-folder stores write,
 * how the rule pack and threat scanner are chosen, which published properties notify, and how
 * ignoring a path edits the lists. The Navigation tests check go(): leaving while a scan runs
 * raises one alert, and its answer decides whether the place changes and the smart stage is reset.
 */
#include "model/AppModel.h"

#include <QByteArray>
#include <QMetaProperty>
#include <QStringList>
#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "base/FileIO.h"
#include "support/SignedRules.h"

namespace fs = std::filesystem;

namespace {

using Fixture = ModelFixture;

// A fresh model must leave the disk untouched: its values come from registered defaults, and
// neither the support folder nor settings.ini may exist until something is stored.
TEST(AppModel, AFirstLaunchStartsFromTheInitialStateAndWritesNothing) {
    Fixture f;
    AppModel model(f.wiring());
    EXPECT_EQ(model.place(), Place::overview);
    EXPECT_EQ(model.onboarding(), OptionalStep(1));
    EXPECT_EQ(model.consent(), Consent{});
    EXPECT_EQ(model.fda(), DiskAccess::Status{});
    EXPECT_EQ(model.remote(), RemoteConfig::builtIn());
    EXPECT_TRUE(model.readNews().empty());
    EXPECT_EQ(model.settingsTab(), 0);
    EXPECT_EQ(model.smart(), SmartStage{});
    EXPECT_EQ(model.smart().kind, SmartStage::Kind::intro);
    EXPECT_FALSE(model.smartRan());
    EXPECT_FALSE(model.includeFolders());
    EXPECT_FALSE(model.canUndo());
    EXPECT_EQ(model.checkStage(), "");
    EXPECT_EQ(model.maintTicked(),
              (MaintenanceSet{MaintenanceTask::freeRAM, MaintenanceTask::dns, MaintenanceTask::periodic}));
    EXPECT_EQ(model.appSection(), AppSection::uninstaller);
    EXPECT_FALSE(model.cloud());
    EXPECT_FALSE(model.report());
    EXPECT_FALSE(model.background());
    EXPECT_FALSE(model.lensFolder());
    EXPECT_FALSE(model.stopNote());
    EXPECT_EQ(model.ignoredVersion(), 0);
    EXPECT_FALSE(model.anyScanRunning());
    EXPECT_FALSE(model.checkStop());
    EXPECT_FALSE(model.scanStop());
    EXPECT_FALSE(model.hasUpdater());
    // Constructing the model makes it the shared instance; the next test shows that destroying it
    // clears that again.
    EXPECT_EQ(AppModel::shared(), &model);

    EXPECT_EQ(model.home(), f.home.root());
    EXPECT_EQ(model.support(), f.support());
    // The system-wide application folder comes first, then the one under the fixture's home.
    EXPECT_EQ(model.appFolders(), (std::vector<fs::path>{"/Applications", f.home.root() / "Applications"}));
    // Registered defaults are readable, and nothing was written anywhere.
    EXPECT_TRUE(f.settings->flag("sounds"));
    EXPECT_FALSE(fs::exists(f.support()));
    EXPECT_FALSE(fs::exists(f.scratch / "settings.ini"));
}

TEST(AppModel, TheSharedModelIsEmptyOnceTheModelIsGone) {
    Fixture f;
    { AppModel model(f.wiring()); }
    EXPECT_EQ(AppModel::shared(), nullptr);
}

TEST(AppModel, RemembersTheStoredChoices) {
    Fixture f;
    // Read announcements are kept as a string list in the store and come back as a set.
    f.settings->set("readNews", QStringList{"a", "b"});
    f.settings->set("onboarded", true);
    f.settings->set("includeFolders", true);
    Consent{true, false, true, true}.save(*f.settings);
    AppModel model(f.wiring());
    EXPECT_EQ(model.readNews(), (TextSet{"a", "b"}));
    EXPECT_EQ(model.onboarding(), std::nullopt);
    EXPECT_TRUE(model.includeFolders());
    EXPECT_EQ(model.consent(), (Consent{true, false, true, true}));
}

// A list of one must still come back as a set of one.
TEST(AppModel, ASingleReadAnnouncementSurvivesTheStore) {
    Fixture f;
    f.settings->set("readNews", QStringList{"only"});
    AppModel model(f.wiring());
    EXPECT_EQ(model.readNews(), (TextSet{"only"}));
}

// A number where a list is expected, and consent JSON without the expected fields, both give the
// empty defaults rather than partial values.
TEST(AppModel, UnusableStoredChoicesCountAsNone) {
    Fixture f;
    f.settings->set("readNews", 3);
    f.settings->set("consent", QByteArray(R"({"menuAtLogin":true})"));
    AppModel model(f.wiring());
    EXPECT_TRUE(model.readNews().empty());
    EXPECT_EQ(model.consent(), Consent{});
}

// Each store writes its own JSON file in the support folder on its first change, and reads back
// what was written.
TEST(AppModel, BindsTheStoresToTheirFilesInTheDataFolder) {
    Fixture f;
    AppModel model(f.wiring());
    const auto now = std::chrono::system_clock::now();
    model.activityLog().add(ActivityEntry(now, ActivityEntry::Kind::cleanup, 1, 10));
    model.ignoreList().ignore("rule.one", std::nullopt);
    model.trash().save(CleanupBatch{});
    EXPECT_TRUE(fs::exists(f.support() / "activity.json"));
    EXPECT_TRUE(fs::exists(f.support() / "ignored-checks.json"));
    EXPECT_TRUE(fs::exists(f.support() / "last-cleanup.json"));
    EXPECT_EQ(model.activityLog().load().size(), 1u);
    EXPECT_TRUE(model.trash().lastBatch());
}

TEST(AppModel, LoadsTheRulePackAndChoosesTheThreatScanner) {
    Fixture f;
    const fs::path resources = f.home.environment().resources;
    const RuleSigner maker;
    struct Case {
        const char* name;
        std::vector<const char*> updatedFiles;
        bool signedUpdate;
        QStringList arguments;
        std::optional<fs::path> rules;
    };
    const fs::path updated = f.support() / "rules";
    // Only an update stored by the signer, whose key the wiring is given, replaces the bundled
    // rules. Copied files without a signature, or only one of the two files, leave the bundled
    // rules in force. The --no-engine argument still loads the pack but gives no scanner.
    const Case cases[] = {
        {"bundled", {}, false, {}, resources / "threat-rules.yar"},
        {"signed update", {}, true, {}, updated / "threat-rules.yar"},
        {"unsigned update", {"threat-rules.yar", "threat-rules.json"}, false, {}, resources / "threat-rules.yar"},
        {"partial update", {"threat-rules.yar"}, false, {}, resources / "threat-rules.yar"},
        {"switched off", {}, false, {"kelvra-vima", "-x", "--no-engine"}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case begins without an updated rules folder, so files from the case before cannot
        // count.
        fs::remove_all(updated);
        for (const char* file : c.updatedFiles) {
            fs::create_directories(updated);
            fs::copy_file(resources / file, updated / file);
        }
        if (c.signedUpdate)
            ASSERT_TRUE(maker.store(updated, *FileIO::read(resources / "threat-rules.yar"),
                                    *FileIO::read(resources / "threat-rules.json")));
        ModelWiring wiring = f.wiring(c.arguments);
        wiring.rulesKey = maker.publicKey();
        AppModel model(std::move(wiring));
        // A pack loads in every case, even when the scanner is switched off.
        ASSERT_TRUE(model.pack()) << c.name;
        EXPECT_FALSE(model.pack()->rules.empty());
        ASSERT_EQ(model.threatScanner().has_value(), c.rules.has_value()) << c.name;
        if (c.rules) {
            EXPECT_EQ(model.threatScanner()->rulesFile, *c.rules) << c.name;
        }
    }
}

TEST(AppModel, WithoutResourcesThereIsNoPackAndNoScanner) {
    Fixture f;
    auto wiring = f.wiring();
    // An empty resources folder leaves nothing to load, so both pack and scanner are absent.
    wiring.env.resources = f.scratch / "empty";
    AppModel model(std::move(wiring));
    EXPECT_FALSE(model.pack());
    EXPECT_FALSE(model.threatScanner());
}

TEST(AppModel, APublishedValueTellsOfEachChange) {
    Fixture f;
    AppModel model(f.wiring());
    int changes = 0;
    QObject::connect(&model, &AppModel::checkingChanged, [&] { ++changes; });
    model.setChecking(true);
    // Setting the value it already has emits nothing, so three calls give two signals.
    model.setChecking(true);
    model.setChecking(false);
    EXPECT_EQ(changes, 2);
    const QMetaObject* meta = model.metaObject();
    // Each name must be a Qt property with a notify signal, so that bindings can follow it.
    for (const char* published : {"place", "onboarding", "consent", "smart", "ticked", "maintTicked", "cloudNote"}) {
        const int index = meta->indexOfProperty(published);
        ASSERT_GE(index, 0) << published;
        EXPECT_TRUE(meta->property(index).hasNotifySignal()) << published;
    }
}

TEST(AppModel, MarkingAnAnnouncementReadStoresTheWholeSet) {
    Fixture f;
    f.settings->set("readNews", QStringList{"a", "b"});
    AppModel model(f.wiring());
    // Adding a name already in the set changes nothing; the whole set is written back each time.
    model.markRead("c");
    model.markRead("a");
    EXPECT_EQ(model.readNews(), (TextSet{"a", "b", "c"}));
    // A second Settings over the same INI file shows the set reached disk, not only memory.
    Settings again(std::make_shared<QSettings>(QString::fromStdString((f.scratch / "settings.ini").string()),
                                               QSettings::IniFormat));
    QStringList stored = again.value("readNews").toStringList();
    // The stored order is not fixed, so it is sorted before comparing.
    stored.sort();
    EXPECT_EQ(stored, (QStringList{"a", "b", "c"}));
}

// A one-byte item at the given path, enough for tests that only look at list membership.
CleanItem item(const std::string& path) {
    CleanItem made;
    made.path = path;
    made.bytes = 1;
    return made;
}

TEST(AppModel, IgnoringAPathFilesItAndTakesItOffTheLists) {
    Fixture f;
    AppModel model(f.wiring());
    CacheCategory logs;
    logs.id = "logs";
    logs.items = {item("/h/a.log"), item("/h/b.log")};
    CacheCategory single;
    single.id = "single";
    single.items = {item("/h/c")};
    model.setCategories({logs, single});
    model.setTicked({"/h/a.log", "/h/c"});

    // Ignoring /h/c empties its category but keeps the category itself, and removes the tick.
    // /h/nowhere is on no list, yet it is still filed. Each call raises ignoredVersion by one, so
    // two calls give 2.
    model.ignorePath("/h/c", IgnoreCategory::systemJunk);
    model.ignorePath("/h/nowhere", IgnoreCategory::other);
    EXPECT_EQ(model.ignoredVersion(), 2);
    ASSERT_EQ(model.categories().size(), 2u);
    EXPECT_EQ(model.categories()[0], logs);
    EXPECT_TRUE(model.categories()[1].items.empty());
    EXPECT_EQ(model.ticked(), (TextSet{"/h/a.log"}));
    // A fresh list over the same file shows each path was stored under its own category.
    const PathIgnoreList stored(f.support() / "ignored-paths.json");
    EXPECT_EQ(stored.paths(IgnoreCategory::systemJunk), (std::vector<std::string>{"/h/c"}));
    EXPECT_EQ(stored.paths(IgnoreCategory::other), (std::vector<std::string>{"/h/nowhere"}));
}

TEST(AppModel, RefreshingAccessProbesTheHomeFolder) {
    Fixture f;
    // With Library/Mail present under home, the probe reports access as granted.
    f.home.folder("Library/Mail");
    AppModel model(f.wiring());
    model.refreshAccess();
    EXPECT_EQ(model.fda(), (DiskAccess::Status{true, 0}));
}

TEST(Navigation, GoingToTheCurrentPlaceNeitherCountsNorAsks) {
    Fixture f;
    AppModel model(f.wiring());
    model.setChecking(true);
    // Going to the place the model is already at, even with a checkup running, raises no alert and
    // counts no visit.
    model.go(Place::overview);
    EXPECT_TRUE(f.analytics.drain().empty());
    EXPECT_TRUE(f.alerts->asked.empty());
}

TEST(Navigation, WhileAScanRunsTheUserChoosesToStayOrAbort) {
    struct Case {
        const char* name;
        void (*running)(AppModel&);
        std::size_t answer;
        bool moves;
        SmartStage smartAfter;
    };
    // Answer 0 picks Continue Scan and answer 1 picks Abort Current Scan, in the order of the
    // alert's buttons. Aborting moves to cleanup and resets a running smart stage to its default;
    // continuing keeps both.
    const Case cases[] = {
        {"checkup, continue", [](AppModel& m) { m.setChecking(true); }, 0, false, SmartStage{}},
        {"cleanup, abort", [](AppModel& m) { m.setScanning(true); }, 1, true, SmartStage{}},
        {"smart vima, continue", [](AppModel& m) { m.setSmart(SmartStage::scanning(2)); }, 0, false,
         SmartStage::scanning(2)},
        {"smart vima, abort", [](AppModel& m) { m.setSmart(SmartStage::scanning(2)); }, 1, true, SmartStage{}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.alerts->answers = {c.answer};
        AppModel model(f.wiring());
        c.running(model);
        model.go(Place::cleanup);
        ASSERT_EQ(f.alerts->asked.size(), 1u) << c.name;
        EXPECT_EQ(f.alerts->asked[0],
                  (Alert{"A scan is already in progress",
                         "Leave this module and stop the running scan? Nothing has been changed.",
                         {"Continue Scan", "Abort Current Scan"}}));
        EXPECT_EQ(model.place(), c.moves ? Place::cleanup : Place::overview) << c.name;
        EXPECT_EQ(model.smart(), c.smartAfter) << c.name;
        // The visit is counted once whether or not the user left.
        EXPECT_EQ(f.analytics.drain(), (std::map<std::string, std::int64_t>{{"open.cleanup", 1}})) << c.name;
    }
}

TEST(Navigation, LoadingApplicationsIsNotAScan) {
    Fixture f;
    AppModel model(f.wiring());
    // Loading applications, checking for updates and maintenance work are not scans, so going to
    // apps asks nothing and moves at once.
    model.setLoadingApps(true);
    model.setCheckingUpdates(true);
    model.setMaintBusy(true);
    model.go(Place::apps);
    EXPECT_TRUE(f.alerts->asked.empty());
    EXPECT_EQ(model.place(), Place::apps);
}

}  // namespace
