/*
 * Checks AppModel's desktop integrations: remote knowledge for hijacker domains and leftover
 * aliases, Dock icon policy, ejecting and tidying external volumes, showing files and folders, and
 * opening addresses and how-to alerts. IntegrationsFixture wires a model to recording fakes
 * (alerts, dock, opener, ejector, notification center) and to a mounted-volume table built from
 * one mountinfo line. Tests set settings keys, act through the model, then inspect the fakes and
 * the scratch file system.
 */
#include "model/Integrations.h"

#include <unistd.h>

#include <fstream>

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "apps/LeftoverFinder.h"
#include "ModelFixture.h"
#include "foundation/Analytics.h"
#include "foundation/Localization.h"
#include "model/AppModel.h"
#include "model/Settings.h"
#include "protection/HijackDomains.h"
#include "support/ScriptedRunner.h"

namespace fs = std::filesystem;

namespace {

// Records every volume it is asked to eject and returns `answer`, so a test can make ejection
// fail.
class ScriptedEjector final : public DriveEjector {
public:
    bool answer = true;
    std::vector<std::string> ejected;
    bool eject(const std::string& volume) override {
        ejected.push_back(volume);
        return answer;
    }
};

// Creates parent folders first, then writes one byte, so any nested path can be made in a single
// call.
void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

struct IntegrationsFixture {
    FakeHome home;
    ScratchFolder scratch{"integrations"};
    std::shared_ptr<Settings> settings = Settings::file(QString::fromStdString((scratch / "settings.ini").string()));
    std::shared_ptr<ScriptedAlerts> alerts = std::make_shared<ScriptedAlerts>();
    std::shared_ptr<FakeDock> dock = std::make_shared<FakeDock>();
    std::shared_ptr<KeptOpener> opener = std::make_shared<KeptOpener>();
    std::shared_ptr<ScriptedEjector> ejector = std::make_shared<ScriptedEjector>();
    std::shared_ptr<KeptCenter> center = std::make_shared<KeptCenter>();
    Analytics analytics;
    fs::path volume = scratch / "media" / "Photo Disk";
    Volumes volumes;
    std::unique_ptr<AppModel> model;

    IntegrationsFixture() {
        // English is forced so message text can be compared literally. The destructor clears it
        // again.
        Lang::setForced(std::string("en"));
        fs::create_directories(volume);
        // A single mountinfo-style line. The space in the mount point is written as \040, so it
        // must decode to "Photo Disk" to match `volume`. The source is a /dev device and the mount
        // point sits under the external root.
        volumes.mounts = Volumes::parse("36 25 8:17 / " + (scratch / "media").string() +
                                        "/Photo\\040Disk rw,nosuid - exfat /dev/sdz1 rw\n");
        volumes.externalRoots = {scratch / "media"};
        ModelWiring w;
        w.env = home.environment();
        w.support = scratch / "support";
        w.settings = settings;
        w.alerts = alerts;
        w.analytics = &analytics;
        w.notifications = center;
        w.dock = dock;
        w.opener = opener;
        w.ejector = ejector;
        // Returns a copy of the fixture's current table on each call, so changes made before the
        // model asks are seen.
        w.volumes = [this] { return volumes; };
        model = std::make_unique<AppModel>(std::move(w));
    }
    ~IntegrationsFixture() { Lang::setForced(std::nullopt); }
};

TEST(Integrations, RemoteKnowledgeExtendsTheHijackerDomainsAndTheAliases) {
    // The alias table lives for the process, so only what this test adds counts.
    std::vector<std::string> expected = LeftoverFinder::aliases("com.example.knowledge");
    LeftoverFinder::addAliases({{"com.example.knowledge", {"Built In"}}});
    RemoteConfig remote;
    remote.knowledge = RemoteConfig::Knowledge{std::vector<std::string>{"Search-Hijack.Example"},
                                               std::map<std::string, std::vector<std::string>>{
                                                   {"com.example.knowledge", {"Remote"}}}};
    // Applied twice: the domain is stored once and lower-cased, while the remote alias is appended
    // each time, hence "Remote" twice.
    applyKnowledge(remote);
    applyKnowledge(remote);
    EXPECT_EQ(HijackDomains::current().count("search-hijack.example"), 1U);
    EXPECT_EQ(HijackDomains::current().count("Search-Hijack.Example"), 0U);
    expected.insert(expected.end(), {"Built In", "Remote", "Remote"});
    EXPECT_EQ(LeftoverFinder::aliases("com.example.knowledge"), expected);
    applyKnowledge(RemoteConfig{});
}

TEST(Integrations, TheDockIconStaysWhileAskedOrWhileTheMainWindowIsVisible) {
    struct Case {
        bool keep;
        std::vector<Dock::Window> windows;
        bool regular;
    };
    // Each case gives the keep setting, the open windows and the expected regular state. Asking to
    // keep the icon wins. Otherwise a window given as {true, 1200} keeps the icon, while {true,
    // 360} alone or {false, 1200} does not.
    const std::vector<Case> cases{{true, {}, true},
                                  {false, {{true, 360}}, false},
                                  {false, {{true, 360}, {true, 1200}}, true},
                                  {false, {{false, 1200}}, false}};
    for (const auto& c : cases) {
        IntegrationsFixture f;
        f.settings->set("keepInDock", c.keep);
        f.dock->open = c.windows;
        f.model->applyDock();
        EXPECT_EQ(f.dock->regular, c.regular);
    }
}

TEST(Integrations, EjectingTidiesOnlyTheVolumeAndTellsOfAFailure) {
    IntegrationsFixture f;
    const fs::path outside = f.scratch / "outside";
    touch(outside / "._kept");
    // The .Trashes folder named after this user's uid must go. The one for uid 4242 must stay.
    touch(f.volume / ".Trashes" / std::to_string(getuid()) / "old.jpg");
    touch(f.volume / ".Trashes" / "4242" / "theirs.jpg");
    touch(f.volume / "._photo.jpg");
    touch(f.volume / "photo.jpg");
    touch(f.volume / "album" / "._inner.jpg");
    touch(f.volume / "album" / "inner.jpg");
    // The link points outside the volume; outside/._kept surviving shows tidying does not follow
    // it.
    fs::create_symlink(outside, f.volume / "link");

    // With ejectClean off, files stay, the ejector is still called, and a successful eject posts
    // nothing.
    f.settings->set("ejectClean", false);
    QCoro::waitFor(f.model->eject(f.volume.string()));
    EXPECT_TRUE(fs::exists(f.volume / "._photo.jpg"));
    EXPECT_EQ(f.ejector->ejected, std::vector<std::string>{f.volume.string()});
    EXPECT_TRUE(f.center->posted.empty());

    f.settings->set("ejectClean", true);
    // With tidying on and the eject failing, the volume is still tidied and one "eject"
    // notification reports the failure.
    f.ejector->answer = false;
    QCoro::waitFor(f.model->eject(f.volume.string()));
    EXPECT_FALSE(fs::exists(f.volume / ".Trashes" / std::to_string(getuid())));
    EXPECT_TRUE(fs::exists(f.volume / ".Trashes" / "4242" / "theirs.jpg"));
    EXPECT_FALSE(fs::exists(f.volume / "._photo.jpg"));
    EXPECT_FALSE(fs::exists(f.volume / "album" / "._inner.jpg"));
    EXPECT_TRUE(fs::exists(f.volume / "album" / "inner.jpg"));
    EXPECT_TRUE(fs::exists(f.volume / "photo.jpg"));
    EXPECT_TRUE(fs::exists(outside / "._kept"));
    ASSERT_EQ(f.center->posted.size(), 1U);
    EXPECT_EQ(f.center->posted[0].id, "eject");
    EXPECT_EQ(f.center->posted[0].title, "The drive could not be ejected");
}

TEST(Integrations, TidyingRefusesWhatIsNotAnExternalVolumesMountPoint) {
    IntegrationsFixture f;
    touch(f.volume / "album" / "._inner.jpg");
    Volumes internal = f.volumes;
    internal.mounts[0].source = "tmpfs";
    Volumes elsewhere = f.volumes;
    elsewhere.externalRoots = {"/media"};
    // Refused, with no file touched: a folder inside the volume rather than its mount point, a
    // mount whose source is tmpfs, and a volume outside the external roots. Only the real mount
    // point succeeds.
    EXPECT_FALSE(cleanVolume(f.volume / "album", getuid(), f.volumes));
    EXPECT_FALSE(cleanVolume(f.volume, getuid(), internal));
    EXPECT_FALSE(cleanVolume(f.volume, getuid(), elsewhere));
    EXPECT_TRUE(fs::exists(f.volume / "album" / "._inner.jpg"));
    EXPECT_TRUE(cleanVolume(f.volume, getuid(), f.volumes));
    EXPECT_FALSE(fs::exists(f.volume / "album" / "._inner.jpg"));
}

// Show in Finder: the session's file manager shows the item; without one,
// the desktop's handler for folders opens the folder holding it; with
// neither, the model says it could not.
TEST(Integrations, ShowInFinderShowsTheItemOrOpensItsFolderOrSaysItCannot) {
    // Output of the query for the default folder handler: one desktop file, or nothing.
    const ShellResult nautilus{"org.gnome.Nautilus.desktop\n", "", 0, false};
    const ShellResult none{"", "", 0, false};
    struct Case {
        const char* what;
        bool fileManager;
        std::optional<ShellResult> handler;
        bool shown;
        bool folderOpened;
    };
    const Case cases[] = {
        {"a file manager on the bus", true, nautilus, true, false},
        {"a handler for folders", false, nautilus, true, true},
        {"no handler for folders", false, none, false, false},
        {"no xdg-mime at all", false, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        ModelFixture f;
        ScriptedRunner runner;
        // With no scripted answer the runner has no xdg-mime at all, which is the last case.
        if (c.handler) runner.on("query default inode/directory", *c.handler);
        f.opener->fileManager = c.fileManager;
        ModelWiring w = f.wiring();
        w.env.runnerFor = runner.maker();
        AppModel model(std::move(w));
        const std::string item = f.home.path("Library/Application Support/My App/state.db");
        EXPECT_EQ(QCoro::waitFor(model.reveal(item)), c.shown) << c.what;
        EXPECT_EQ(f.opener->shown, c.fileManager ? std::vector<std::string>{item} : std::vector<std::string>{})
            << c.what;
        const std::string folder = "file://" + f.home.path("Library/Application%20Support/My%20App");
        EXPECT_EQ(f.opener->opened, c.folderOpened ? std::vector<std::string>{folder} : std::vector<std::string>{})
            << c.what;
    }
}

TEST(Integrations, AddressesOpenOnlyWhenTheyAreAddressesAndHowTosAnswerOk) {
    IntegrationsFixture f;
    // Text that is not an address is never passed to the opener, which is why only two entries are
    // recorded.
    f.model->open("not an address");
    f.model->open("https://example.com/help");
    f.model->open("x-apple.systempreferences:com.apple.preference.security");
    EXPECT_EQ(f.opener->opened, (std::vector<std::string>{"https://example.com/help",
                                                         "x-apple.systempreferences:com.apple.preference.security"}));
    // Where the system has no settings panes, their addresses go nowhere and
    // the model says it did not open them.
    f.opener->panes = false;
    EXPECT_FALSE(f.model->canOpen("x-apple.systempreferences:com.apple.preference.security"));
    // With panes off, canOpen and open both report false and nothing is recorded, so `opened`
    // grows only to 3 with the https address.
    EXPECT_FALSE(f.model->open("x-apple.systempreferences:com.apple.preference.security"));
    EXPECT_TRUE(f.model->open("https://example.com/more"));
    EXPECT_EQ(f.opener->opened.size(), 3U);
    // This system's own opener has none.
    const std::shared_ptr<Opener> desktop = Opener::desktop();
    EXPECT_FALSE(desktop->canOpen("x-apple.systempreferences:com.apple.preference.security"));
    EXPECT_TRUE(desktop->canOpen("https://example.com/help"));
    // Each how-to raises one alert. The second one offers only an OK button.
    f.model->restartHowTo();
    f.model->smartDriveHowTo();
    ASSERT_EQ(f.alerts->asked.size(), 2U);
    EXPECT_EQ(f.alerts->asked[0].message, "Your Mac has been on for over a week");
    EXPECT_EQ(f.alerts->asked[1].information,
              "The startup disk reports a SMART error. Back up with Time Machine now, before it fails.");
    EXPECT_EQ(f.alerts->asked[1].buttons, std::vector<std::string>{"OK"});
}

}  // namespace
