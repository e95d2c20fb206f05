/*
 * Drives the applications part of AppModel over a fake home whose user folder lies inside a
 * separate system root, with a loopback HTTP server answering for the cask feed, the store lookup
 * and app appcasts. A loading publishes the app list, then the orphan, installer and audio-plugin
 * lists, then starts an update check and a size pass; settle() runs the event loop until both have
 * ended. The other tests check that late sizes find their apps by path, that only the latest
 * selection's leftovers are shown, and that the extra list follows the section. They also cover
 * how uninstall opens an app, and that a second update check started during the first returns at
 * once.
 */
#include <QEventLoop>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "HeldPool.h"
#include "ModelFixture.h"
#include "foundation/Sizer.h"
#include "model/AppModel.h"
#include "support/LoopbackServer.h"

namespace fs = std::filesystem;
using Reply = LoopbackServer::Reply;
using ::testing::UnorderedElementsAreArray;

namespace {

// The user's home, relative to the fixture root. Files placed through FakeHome directly land under
// the root itself instead.
constexpr const char* userFolder = "Users/me";

// An application bundle whose Info.plist holds `keys`.
void bundle(FakeHome& root, const std::string& relative, const std::map<std::string, std::string>& keys) {
    // Keys and values go into the XML without escaping, so tests keep them to plain text.
    std::string plist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>)";
    for (const auto& [key, value] : keys) plist += "<key>" + key + "</key><string>" + value + "</string>";
    plist += "</dict></plist>";
    root.text(relative + "/Contents/Info.plist", plist);
}

// Reduce item and app lists to paths and names, so expectations compare only those.
std::vector<std::string> paths(const std::vector<CleanItem>& items) {
    std::vector<std::string> out;
    for (const CleanItem& item : items) out.push_back(item.path);
    return out;
}

std::vector<std::string> names(const Apps& apps) {
    std::vector<std::string> out;
    for (const AppInfo& a : apps) out.push_back(a.name);
    return out;
}

// The home folder lies apart from the system root, so that the system's
// Library is not the user's.
struct AppsFixture : ModelFixture {
    // The absolute user folder the model is wired with; at() and file() place paths under it.
    fs::path user = home.root() / userFolder;
    LoopbackServer server;
    std::unique_ptr<AppModel> model;
    int activations = 0;

    AppsFixture() {
        ModelWiring w = wiring();
        w.env = home.environment(userFolder);
        // The cask feed and the store lookup both point at the loopback server, so the tests can
        // script the answers and see every request.
        w.caskFeed = server.base() + "/casks";
        w.updateSources.storeLookup = server.base() + "/lookup";
        model = std::make_unique<AppModel>(std::move(w));
        // Counts activation requests, so the uninstall tests can check that exactly one was made.
        QObject::connect(model.get(), &AppModel::activationRequested, [this] { ++activations; });
    }

    std::string at(const std::string& relative) const { return (user / relative).string(); }
    void file(const std::string& relative, std::int64_t bytes) {
        home.file(std::string(userFolder) + "/" + relative, bytes);
    }
    // A non-empty feed adds SUFeedURL, giving the update check an appcast to fetch for this app.
    void app(const std::string& relative, const std::string& id, const std::string& version = "1.0",
             const std::string& feed = "") {
        std::map<std::string, std::string> keys{{"CFBundleIdentifier", id}, {"CFBundleShortVersionString", version}};
        if (!feed.empty()) keys["SUFeedURL"] = feed;
        bundle(home, std::string(userFolder) + "/" + relative, keys);
    }

    // Runs the event loop until the update check and the size pass that a
    // loading started have both ended.
    void settle() {
        // Done means no update check is running and every unprotected app has a non-zero size.
        // Protected apps keep a size of zero, so they must not hold the wait.
        auto done = [this] {
            if (model->checkingUpdates()) return false;
            for (const AppInfo& a : model->apps())
                if (!a.isProtected && a.bytes == 0) return false;
            return true;
        };
        // Checking first avoids waiting for a signal that fired before the loop started.
        if (done()) return;
        QEventLoop loop;
        auto check = [&] {
            if (done()) loop.quit();
        };
        // The condition is checked again on each change of the list or the checking flag.
        QObject::connect(model.get(), &AppModel::appsChanged, &loop, check);
        QObject::connect(model.get(), &AppModel::checkingUpdatesChanged, &loop, check);
        // Only a guard against hanging; the work itself takes milliseconds.
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        // Fails the test if the timeout, not the work, ended the loop.
        ASSERT_TRUE(done());
    }
};

TEST(Apps, LoadingPublishesTheListThenItsSideListsThenUpdatesAndSizes) {
    struct Case {
        bool fullDiskAccess;
        std::vector<std::string> installers;
    };
    // Both cases check the order of signals. Only the second, with full disk access, expects the
    // installer files on Desktop and Downloads to be listed.
    const Case cases[] = {
        {false, {}},
        {true, {"Desktop/tool.pkg", "Downloads/setup.dmg"}},
    };
    for (const Case& c : cases) {
        AppsFixture f;
        // The editor's appcast offers 3.0 against the installed 2.0, which must become its only
        // update.
        f.server.on("GET", "/editor.xml",
                    Reply(200,
                          R"(<rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel><item>)"
                          R"(<enclosure url="https://example.com/editor.zip" sparkle:shortVersionString="3.0"/>)"
                          R"(</item></channel></rss>)",
                          "application/rss+xml"));
        f.app("Applications/Editor.app", "com.example.editor", "2.0",
            f.server.base() + "/editor.xml");
        f.app("Applications/Viewer.app", "com.example.viewer");
        f.app("Applications/Clock.app", "com.apple.clock");
        // Support data under an identifier that no installed app has, expected as the one orphan.
        f.file("Library/Application Support/com.gone.tool/data", 8192);
        f.file("Downloads/setup.dmg", 4096);
        f.file("Desktop/tool.pkg", 4096);
        f.file("Library/Audio/Plug-Ins/Components/Reverb.component/Contents/x", 4096);
        // This plug-in lies in the system root's Library, not the user's; both are searched.
        f.home.file("Library/Audio/Plug-Ins/VST/Synth.vst", 4096);
        f.model->setFda(DiskAccess::Status{c.fullDiskAccess, 0});
        // The side lists of an earlier loading stay until their step publishes.
        const CleanItem stale{"/stale", "stale", 1, LeftoverKind::other, false, {}, {}, {}};
        f.model->setOrphans({stale});
        f.model->setInstallerFiles({stale});
        f.model->setAudioPlugins({stale});

        std::vector<std::string> events;
        AppModel* m = f.model.get();
        QObject::connect(m, &AppModel::loadingAppsChanged,
                         [&] { events.push_back(m->loadingApps() ? "loading" : "loaded"); });
        QObject::connect(m, &AppModel::appsChanged, [&] { events.push_back("apps"); });
        QObject::connect(m, &AppModel::orphansChanged, [&] { events.push_back("orphans"); });
        QObject::connect(m, &AppModel::installerFilesChanged, [&] { events.push_back("installers"); });
        QObject::connect(m, &AppModel::audioPluginsChanged, [&] { events.push_back("plugins"); });
        QObject::connect(m, &AppModel::checkingUpdatesChanged,
                         [&] { events.push_back(m->checkingUpdates() ? "checking" : "checked"); });

        // The update check and the size pass may outlast loadApps, so settle() waits for both.
        QCoro::waitFor(m->loadApps());
        f.settle();

        // Only the first seven events have a fixed order. Later ones, such as sizes being
        // published and the check ending, depend on timing.
        const std::vector<std::string> first(events.begin(), events.begin() + std::min<std::size_t>(7, events.size()));
        EXPECT_EQ(first, (std::vector<std::string>{"loading", "apps", "loaded", "orphans", "installers", "plugins",
                                                   "checking"}));
        EXPECT_FALSE(m->loadingApps());
        EXPECT_EQ(names(m->apps()), (std::vector<std::string>{"Clock", "Editor", "Viewer"}));
        for (const AppInfo& a : m->apps())
            EXPECT_EQ(a.bytes, a.isProtected ? 0 : Sizer::size(a.path).bytes) << a.name;
        EXPECT_EQ(paths(m->orphans()), std::vector<std::string>{f.at("Library/Application Support/com.gone.tool")});
        std::vector<std::string> installers;
        for (const std::string& relative : c.installers) installers.push_back(f.at(relative));
        EXPECT_THAT(paths(m->installerFiles()), UnorderedElementsAreArray(installers));
        // Plug-ins from the user's Library come before those of the system root.
        EXPECT_EQ(paths(m->audioPlugins()),
                  (std::vector<std::string>{f.at("Library/Audio/Plug-Ins/Components/Reverb.component"),
                                            (f.home / "Library/Audio/Plug-Ins/VST/Synth.vst").string()}));
        // Only the editor, the one app with an appcast, has an update here.
        ASSERT_EQ(m->updates().size(), 1u);
        EXPECT_EQ(m->updates()[0], (AppUpdate{f.at("Applications/Editor.app"), "Editor", "2.0", "3.0",
                                              "https://example.com/editor.zip", false}));
        // Nothing of the loading went to the network but this machine.
        for (const auto& request : f.server.requests())
            EXPECT_TRUE(request.path == "/casks" || request.path == "/editor.xml") << request.path;
    }
}

// Sizes are matched to apps by path in the list as it stands when each size arrives, not by
// position in the list that sizing began with.
TEST(Apps, SizesArriveByPathInTheListAsItStandsThen) {
    AppsFixture f;
    for (const char* name : {"Alpha", "Beta", "Gamma"})
        f.app(std::string("Applications/") + name + ".app", std::string("com.example.") + name);
    f.app("Applications/Clock.app", "com.apple.clock");
    QCoro::waitFor(f.model->loadApps());
    f.settle();
    Apps listed = f.model->apps();
    for (AppInfo& a : listed) a.bytes = 0;

    // Once the first size arrives, Beta is uninstalled and the list is
    // published again in another order.
    f.model->setApps(listed);
    // The zeroed list was published before connecting, so the first change the handler sees comes
    // from a size arriving.
    bool changed = false;
    QObject::connect(f.model.get(), &AppModel::appsChanged, [&] {
        // The guard stops the handler's own setApps, which emits again, from reshuffling twice.
        if (changed) return;
        changed = true;
        Apps now = f.model->apps();
        std::erase_if(now, [](const AppInfo& a) { return a.name == "Beta"; });
        std::reverse(now.begin(), now.end());
        f.model->setApps(now);
    });
    // Sizing is given the old list that still holds Beta, whose size must then go nowhere.
    QCoro::waitFor(f.model->sizeApps(listed));

    ASSERT_TRUE(changed);
    // The reversed list without Beta, with every remaining app sized.
    EXPECT_EQ(names(f.model->apps()), (std::vector<std::string>{"Gamma", "Clock", "Alpha"}));
    for (const AppInfo& a : f.model->apps())
        EXPECT_EQ(a.bytes, a.isProtected ? 0 : Sizer::size(a.path).bytes) << a.name;
}

TEST(Apps, SelectingListsTheLeftoversWithTheirDefaultTicks) {
    AppsFixture f;
    f.app("Applications/Editor.app", "com.example.editor");
    f.file("Library/Application Support/com.example.editor/state", 4096);
    f.file("Library/Group Containers/group.com.example.editor/shared", 4096);
    f.home.file("Library/Application Support/com.example.editor/helper", 4096);
    QCoro::waitFor(f.model->loadApps());
    f.settle();
    EXPECT_TRUE(f.model->appSelection().empty());

    // Selecting lists the bundle itself and the leftovers found in both Libraries, ticks those
    // marked selectedByDefault, and builds appSelection from the ticked leftovers in list order.
    QCoro::waitFor(f.model->select(f.model->apps().at(0)));

    EXPECT_EQ(f.model->selectedApp()->path, f.at("Applications/Editor.app"));
    EXPECT_THAT(paths(f.model->leftovers()),
                UnorderedElementsAreArray({f.at("Applications/Editor.app"),
                                           f.at("Library/Application Support/com.example.editor"),
                                           f.at("Library/Group Containers/group.com.example.editor"),
                                           (f.home / "Library/Application Support/com.example.editor").string()}));
    TextSet ticked;
    for (const CleanItem& item : f.model->leftovers())
        if (item.selectedByDefault) ticked.insert(item.path);
    EXPECT_EQ(f.model->appTicked(), ticked);
    // Group container data is found but not ticked by default.
    EXPECT_FALSE(ticked.contains(f.at("Library/Group Containers/group.com.example.editor")));
    std::vector<CleanItem> selection;
    for (const CleanItem& item : f.model->leftovers())
        if (ticked.contains(item.path)) selection.push_back(item);
    EXPECT_EQ(f.model->appSelection(), selection);
}

TEST(Apps, ANewSelectionNeverShowsOrRemovesTheFilesOfTheOneBefore) {
    AppsFixture f;
    f.app("Applications/Editor.app", "com.example.editor");
    f.app("Applications/Viewer.app", "com.example.viewer");
    f.file("Library/Application Support/com.example.editor/state", 4096);
    f.file("Library/Application Support/com.example.viewer/state", 4096);
    QCoro::waitFor(f.model->loadApps());
    f.settle();
    const AppInfo editor = f.model->apps().at(0);
    const AppInfo viewer = f.model->apps().at(1);
    QCoro::waitFor(f.model->select(editor));
    ASSERT_FALSE(f.model->appSelection().empty());

    QCoro::Task<> second;
    QCoro::Task<> first;
    {
        // Within this block the listing of leftovers is held back, so the viewer's selection is
        // still pending when the editor is chosen again.
        HeldPool pool;
        second = f.model->select(viewer);
        // A new selection clears the previous leftovers and selection at once, before its own
        // listing finishes.
        EXPECT_TRUE(f.model->leftovers().empty());
        EXPECT_TRUE(f.model->appSelection().empty());
        // Chosen again while the viewer's files are still being listed: the
        // late listing of the viewer must not replace the editor's.
        first = f.model->select(editor);
    }
    // The tasks may finish in either order; whichever result arrives last, the viewer's must be
    // discarded because the editor was chosen last.
    QCoro::waitFor(std::move(second));
    QCoro::waitFor(std::move(first));
    EXPECT_EQ(f.model->selectedApp()->path, editor.path);
    for (const CleanItem& item : f.model->leftovers()) EXPECT_EQ(item.path.find("viewer"), std::string::npos) << item.path;
    for (const CleanItem& item : f.model->appSelection()) EXPECT_EQ(item.path.find("viewer"), std::string::npos) << item.path;
    // The editor's own leftovers must still be listed, not nothing.
    EXPECT_FALSE(f.model->leftovers().empty());
}

TEST(Apps, TheExtraListFollowsTheSectionAndKeepsItsTicks) {
    AppsFixture f;
    const CleanItem orphan{"/o", "o", 1, LeftoverKind::appSupport, true, {}, {}, {}};
    const CleanItem installer{"/i", "i", 2, LeftoverKind::other, false, {}, {}, {}};
    const CleanItem plugin{"/p", "p", 3, LeftoverKind::plugin, false, {}, {}, {}};
    const CleanItem plugin2{"/q", "q", 4, LeftoverKind::plugin, false, {}, {}, {}};
    f.model->setOrphans({orphan});
    f.model->setInstallerFiles({installer});
    f.model->setAudioPlugins({plugin, plugin2});
    // One set of ticks serves all three lists; each section shows only its own list and the ticked
    // items from it.
    f.model->setExtraTicked({"/o", "/q", "/i"});
    struct Case {
        AppSection section;
        std::vector<CleanItem> items;
        std::vector<CleanItem> selection;
    };
    const Case cases[] = {
        {AppSection::leftovers, {orphan}, {orphan}},
        {AppSection::installers, {installer}, {installer}},
        {AppSection::audio, {plugin, plugin2}, {plugin2}},
        {AppSection::updates, {}, {}},
        {AppSection::uninstaller, {}, {}},
    };
    for (const Case& c : cases) {
        f.model->setAppSection(c.section);
        // Sections without an extra list, updates and uninstaller, show and select nothing.
        EXPECT_EQ(f.model->extraItems(), c.items) << name(c.section);
        EXPECT_EQ(f.model->extraSelection(), c.selection) << name(c.section);
    }
    // Switching sections never drops ticks that belong to other lists.
    EXPECT_EQ(f.model->extraTicked(), (TextSet{"/o", "/q", "/i"}));
}

TEST(Apps, UninstallOpensTheUninstallerWithTheApplicationSelected) {
    struct Case {
        const char* path;
        bool selected;
        // A cleanup scan runs and the user keeps it: the place stays.
        bool keepScan;
    };
    // uninstall loads the list first when it is empty, switches to the uninstaller section,
    // requests activation once and goes to apps. An app bundle outside the application folders is
    // still selected; a file that is not a bundle is not.
    const Case cases[] = {
        {"Applications/Editor.app", true, false},
        {"Downloads/Portable.app", true, false},
        {"Downloads/notes.txt", false, false},
        {"Applications/Editor.app", true, true},
    };
    for (const Case& c : cases) {
        AppsFixture f;
        f.app("Applications/Editor.app", "com.example.editor");
        f.app("Downloads/Portable.app", "com.example.portable");
        f.file("Downloads/notes.txt", 4096);
        f.model->setAppSection(AppSection::updates);
        // The alert only decides the place; section, activation and selection change all the same.
        if (c.keepScan) f.model->setScanning(true);

        QCoro::waitFor(f.model->uninstall(f.at(c.path)));
        f.settle();

        // The list was empty, so it was loaded first.
        EXPECT_EQ(names(f.model->apps()), std::vector<std::string>{"Editor"}) << c.path;
        EXPECT_EQ(f.model->place(), c.keepScan ? Place::overview : Place::apps) << c.path;
        EXPECT_EQ(f.alerts->asked.size(), c.keepScan ? 1u : 0u) << c.path;
        EXPECT_EQ(f.model->appSection(), AppSection::uninstaller) << c.path;
        EXPECT_EQ(f.activations, 1) << c.path;
        if (c.selected) {
            ASSERT_TRUE(f.model->selectedApp()) << c.path;
            EXPECT_EQ(f.model->selectedApp()->path, f.at(c.path));
            ASSERT_FALSE(f.model->leftovers().empty());
            // The app's own bundle heads the list of its leftovers.
            EXPECT_EQ(f.model->leftovers()[0].path, f.at(c.path));
        } else {
            // A path that is not an app bundle selects nothing and lists no leftovers.
            EXPECT_FALSE(f.model->selectedApp()) << c.path;
            EXPECT_TRUE(f.model->leftovers().empty()) << c.path;
        }
    }
}

TEST(Apps, TheUpdateCheckAsksOnceAndGoesOnWithoutTheCaskFeed) {
    struct Case {
        Reply casks;
        std::vector<std::string> updated;
    };
    // The cask feed offers Viewer 2.0 above the installed 1.0. When the feed fails with 500, the
    // check goes on and the editor's appcast still yields its update.
    const Case cases[] = {
        {Reply(200, R"({"apps":[["Viewer.app","2.0","https://example.com/viewer",["com.example.viewer"]]]})"),
         {"Editor", "Viewer"}},
        {Reply(500, ""), {"Editor"}},
    };
    for (const Case& c : cases) {
        AppsFixture f;
        f.server.on("GET", "/casks", c.casks);
        f.server.on("GET", "/editor.xml",
                    Reply(200,
                          R"(<rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel><item>)"
                          R"(<enclosure url="https://example.com/e.zip" sparkle:shortVersionString="3.0"/>)"
                          R"(</item></channel></rss>)",
                          "application/rss+xml"));
        // The editor has an appcast and no cask entry; the viewer can only be found through the
        // casks.
        AppInfo editor{"Editor", "com.example.editor", "/Applications/Editor.app", 0, false, {}, "2.0", false,
                       f.server.base() + "/editor.xml", {}};
        AppInfo viewer{"Viewer", "com.example.viewer", "/Applications/Viewer.app", 0, false, {}, "1.0", false, {}, {}};
        f.model->setApps({editor, viewer});

        HeldPool pool;
        // While the pool is held the first check stays running, so a second call sees the flag and
        // returns at once without asking again.
        QCoro::Task<> first = f.model->checkUpdates();
        EXPECT_TRUE(f.model->checkingUpdates());
        QCoro::Task<> second = f.model->checkUpdates();
        EXPECT_TRUE(second.isReady());
        // Releasing lets the first check fetch and finish.
        pool.release();
        QCoro::waitFor(std::move(first));

        EXPECT_FALSE(f.model->checkingUpdates());
        std::vector<std::string> updated;
        for (const AppUpdate& u : f.model->updates()) updated.push_back(u.name);
        EXPECT_EQ(updated, c.updated);
        std::vector<std::string> asked;
        for (const auto& request : f.server.requests()) asked.push_back(request.path);
        std::sort(asked.begin(), asked.end());
        // Each source was fetched once over both calls, and the store lookup was never asked.
        EXPECT_EQ(asked, (std::vector<std::string>{"/casks", "/editor.xml"}));
    }
}

}  // namespace
