// kelvra-vima-apps-shots --states          the fixture states' names, in order
// kelvra-vima-apps-shots --shot STATE OUT.png
//                                         one state rendered offscreen
// A development program: the Applications, Durer Oded and Cloud Cleanup pages
// fed fixture values through the model's published values, as the window
// would show them. Appearance and language come from KELVRA_VIMA_APPEARANCE
// and KELVRA_VIMA_LANG, as for kv-shot.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include "design/Grab.h"
#include "design/Fonts.h"
#include "foundation/Localization.h"
#include "model/AppModel.h"
#include "model/Settings.h"
#include "ScratchWiring.h"
#include "screens/apps/AppsPresenter.h"
#include "screens/cloud/CloudPresenter.h"
#include "screens/spacelens/SpaceLensPresenter.h"

// The static QML plugins are imported so that the page source built in shot can import
// KelvraVima.Native and the page's own module from the qrc import path, and so that the card
// colour it reads through KV resolves.
Q_IMPORT_QML_PLUGIN(KelvraVima_AppsPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_SpaceLensPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_CloudPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_DesignPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_NativePlugin)

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// A decimal megabyte, so 640 * MB is 640,000,000 bytes, and the sizes shown are multiples of a
// million rather than of 1,048,576.
constexpr std::int64_t MB = 1'000'000;
// A fixed instant stands in for the clock. Each fixture's lastUsed and the clock given to
// AppsPresenter both read it, so ages come out the same on every run.
const system_clock::time_point now = system_clock::from_time_t(1'797'000'000);

// The pictures never open a window of the desktop: no file manager shows
// anything, and nothing opens folders.
class NoDesktop final : public Opener {
public:
    // Every open request is dropped, so nothing leaves the offscreen process.
    void open(const std::string&) override {}
};
class NoFolderHandler final : public CommandRunner {
public:
    // Any command with any arguments returns a default-constructed ShellResult without running
    // anything. quietWiring hands out a fresh one for every runnerFor call.
    ShellResult run(const std::string&, const std::vector<std::string>&) const override { return {}; }
};

// The one application the fixture says is open.
class OneRunning final : public RunningApps {
public:
    // The single entry has the same bundle ID as the first app in fixtureApps, so that app can be
    // matched as running. The other fields pass through as given.
    std::vector<RunningApp> list() override { return {RunningApp{"com.figma.Desktop", "Figma", {}, true, {7}}}; }
    // A quit request is ignored, so list() keeps returning the same app.
    void quit(const RunningApp&, bool) override {}
};

// The path is built from the name under /Applications. lastUsed is set only when daysAgo is given,
// as now minus 24 hours per day. For example, daysAgo 20 gives now minus 480 hours; without it,
// lastUsed keeps AppInfo's default.
AppInfo app(std::string name, std::string id, std::int64_t bytes, std::optional<int> daysAgo = {}) {
    AppInfo a;
    a.name = std::move(name);
    a.bundleID = std::move(id);
    a.path = "/Applications/" + a.name + ".app";
    a.bytes = bytes;
    if (daysAgo) a.lastUsed = now - hours(24 * *daysAgo);
    return a;
}

// Seven apps in a fixed order. Three are copies of app() with one field changed each: isAppStore,
// archs or isProtected. apps-selected picks m.apps()[0] after setting this list.
Apps fixtureApps() {
    AppInfo store = app("Pixelmator Pro", "com.pixelmatorteam.pixelmator.x", 640 * MB, 20);
    store.isAppStore = true;
    AppInfo legacy = app("Old Scanner Utility", "jp.scanners.utility", 12 * MB, 900);
    legacy.archs = {7};
    AppInfo system = app("Safari", "com.apple.Safari", 0);
    system.isProtected = true;
    return {app("Figma", "com.figma.Desktop", 512 * MB, 1),
            store,
            app("Firefox", "org.mozilla.firefox", 0),
            legacy,
            app("Visual Studio Code", "com.microsoft.VSCode", 1'400 * MB, 200),
            system,
            app("zoom.us", "us.zoom.xos", 280 * MB, 240)};
}

// A relative path is joined under home, while one starting with "/" is kept as it is. For example,
// "Library/Caches/x" becomes home/Library/Caches/x, and the item's name is the last path
// component. The `on` flag passes straight into the item.
CleanItems figmaFiles(const fs::path& home) {
    auto item = [&](std::string rel, std::int64_t bytes, LeftoverKind kind, bool on) {
        const fs::path path = rel.starts_with("/") ? fs::path(rel) : home / rel;
        return CleanItem{path.string(), path.filename().string(), bytes, kind, on, {}, {}, {}};
    };
    return {item("/Applications/Figma.app", 512 * MB, LeftoverKind::application, true),
            item("Library/Application Support/Figma", 96 * MB, LeftoverKind::appSupport, true),
            item("Library/Caches/com.figma.Desktop", 210 * MB, LeftoverKind::cache, false),
            item("Library/Preferences/com.figma.Desktop.plist", 4096, LeftoverKind::preferences, true),
            item("Library/Saved Application State/com.figma.Desktop.savedState", 120'000, LeftoverKind::savedState,
                 true)};
}

// One fixture state. It gives the page to build, how the model is filled before any QML exists,
// optional presenter properties, and an optional step after the first frame.
struct Shot {
    // "apps", "lens" or "cloud".
    const char* page;
    // Runs before the page is created, so the first frame already reflects these model values.
    std::function<void(AppModel&)> setUp;
    // Runs after setUp on the presenter as a plain QObject. It can only set properties by name,
    // such as "query", "largest" or "bubbles".
    std::function<void(QObject&)> presenterSetUp = {};
    // What happens once the page has drawn, before the picture: more
    // results arriving, the pointer at work.
    std::function<void(AppModel&, QQuickView&)> then = {};
};

// The shown item of that name whose `path` ends so, through the window's
// items (a menu opens in its overlay).
QQuickItem* shownItem(QQuickItem* item, const QString& name, const QString& pathEnd = {}) {
    // A hidden item prunes its whole subtree. The search is depth-first in child order, so with
    // several matches the first visible one in that order is returned.
    if (!item->isVisible()) return nullptr;
    if (item->objectName() == name && item->property("path").toString().endsWith(pathEnd)) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = shownItem(child, name, pathEnd)) return found;
    return nullptr;
}

// Every shown item of that name.
void shownItems(QQuickItem* item, const QString& name, std::vector<QQuickItem*>& found) {
    // Uses the same pruning as shownItem and appends in depth-first order, so found.back() is the
    // last visible match in traversal order.
    if (!item->isVisible()) return;
    if (item->objectName() == name) found.push_back(item);
    for (QQuickItem* child : item->childItems()) shownItems(child, name, found);
}

// A null item is ignored, so a chain of lookups where one finds nothing just skips its clicks.
void clickCentre(QQuickView& view, QQuickItem* item, Qt::MouseButton button) {
    if (!item) return;
    // The click lands at the item's centre mapped to scene coordinates. Grabbing the window
    // afterwards renders a frame, so the click's effects are on screen before the next lookup.
    QTest::mouseClick(&view, button, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    (void)view.grabWindow();
}

// The order here is the order --states prints. shot searches by name from the front, so if a name
// repeated, only its first entry could ever be rendered.
std::vector<std::pair<QString, Shot>> fixtures() {
    std::vector<std::pair<QString, Shot>> all;
    auto add = [&all](const char* name, Shot shot) { all.emplace_back(QString::fromLatin1(name), std::move(shot)); };
    // Builds a setUp that loads the fixture apps and switches to one section. It is shared by the
    // five section states and by the two uninstaller states that tweak the presenter.
    auto browser = [](AppSection section) {
        return [section](AppModel& m) {
            m.setApps(fixtureApps());
            m.setAppSection(section);
        };
    };
    // Nothing is set, so the page shows an untouched model.
    add("apps-intro", {"apps", [](AppModel&) {}});
    add("apps-loading", {"apps", [](AppModel& m) { m.setLoadingApps(true); }});
    // The only listed app is protected, so the list is non-empty but holds no app that lacks the
    // flag.
    add("apps-empty", {"apps", [](AppModel& m) {
                           AppInfo system = app("Safari", "com.apple.Safari", 0);
                           system.isProtected = true;
                           m.setApps({system});
                       }});
    // The apps are marked as listed while no apps are set, unlike apps-intro, which leaves the
    // flag alone.
    add("apps-none", {"apps", [](AppModel& m) { m.setAppsListed(true); }});
    add("apps-none-leftovers", {"apps", [](AppModel& m) {
                                    m.setAppsListed(true);
                                    m.setAppSection(AppSection::leftovers);
                                }});
    // The tick set is rebuilt from each file's selectedByDefault, so the page opens with exactly
    // the default choices ticked.
    add("apps-selected", {"apps", [](AppModel& m) {
                              m.setApps(fixtureApps());
                              m.setSelectedApp(m.apps()[0]);
                              const CleanItems files = figmaFiles(m.home());
                              m.setLeftovers(files);
                              TextSet ticks;
                              for (const CleanItem& f : files)
                                  if (f.selectedByDefault) ticks.insert(f.path);
                              m.setAppTicked(ticks);
                          }});
    add("apps-unused", {"apps", browser(AppSection::unused)});
    add("apps-suspicious", {"apps", browser(AppSection::suspicious)});
    add("apps-store", {"apps", browser(AppSection::store)});
    add("apps-vendor", {"apps", browser(AppSection::vendor)});
    add("apps-bits32", {"apps", browser(AppSection::bits32)});
    // One app, with lastUsed one day before now and no archs set, shown in the unused section. The
    // next state shows the same app in the bits32 section.
    add("apps-unused-none", {"apps", [](AppModel& m) {
                                 m.setApps({app("Figma", "com.figma.Desktop", 512 * MB, 1)});
                                 m.setAppSection(AppSection::unused);
                             }});
    add("apps-bits32-none", {"apps", [](AppModel& m) {
                                 m.setApps({app("Figma", "com.figma.Desktop", 512 * MB, 1)});
                                 m.setAppSection(AppSection::bits32);
                             }});
    // The query is set on the presenter after the apps are loaded, so the filter applies to the
    // full fixture list.
    add("apps-nomatch", {"apps", browser(AppSection::uninstaller),
                         [](QObject& p) { p.setProperty("query", QStringLiteral("photoshop")); }});
    add("apps-largest", {"apps", browser(AppSection::uninstaller),
                         [](QObject& p) { p.setProperty("largest", true); }});
    add("updates-checking", {"apps", [](AppModel& m) {
                                 m.setApps(fixtureApps());
                                 m.setAppSection(AppSection::updates);
                                 m.setCheckingUpdates(true);
                             }});
    add("updates-found", {"apps", [](AppModel& m) {
                              m.setApps(fixtureApps());
                              m.setAppSection(AppSection::updates);
                              // Two updates that differ in their last boolean, so both forms of
                              // that flag appear in one picture.
                              m.setUpdates({AppUpdate{"/Applications/zoom.us.app", "zoom.us", "6.0.2", "6.1.0",
                                                      "https://zoom.us/download", true},
                                            AppUpdate{"/Applications/Firefox.app", "Firefox", "126.0", "127.0.1",
                                                      "https://www.mozilla.org/firefox/", false}});
                          }});
    add("updates-uptodate", {"apps", [](AppModel& m) {
                                 m.setApps(fixtureApps());
                                 m.setAppSection(AppSection::updates);
                             }});
    // Shared by two states. Orphan paths are built under the model's home, and the one path given
    // to setExtraTicked must match the second orphan's path string exactly to show as ticked.
    const auto leftovers = [](AppModel& m) {
                          m.setApps(fixtureApps());
                          m.setAppSection(AppSection::leftovers);
                          const fs::path lib = m.home() / "Library";
                          m.setOrphans({CleanItem{(lib / "Application Support/com.sketchup.SketchUp.2021").string(),
                                                  "com.sketchup.SketchUp.2021", 340 * MB, LeftoverKind::appSupport,
                                                  false, std::string("SketchUp"), {}, {}},
                                        CleanItem{(lib / "Caches/com.spotify.client").string(), "com.spotify.client",
                                                  1'100 * MB, LeftoverKind::cache, false, {}, {}, {}}});
                          m.setExtraTicked({(lib / "Caches/com.spotify.client").string()});
                      };
    add("leftovers", {"apps", leftovers});
    // Show in Finder asked of a row where the desktop has nothing that shows
    // folders.
    add("leftovers-no-file-manager",
        {"apps", leftovers, {}, [](AppModel& m, QQuickView& view) {
             // Gathers every visible revealButton and clicks the last one in traversal order. With
             // no button, the step returns and the picture is taken as drawn. The wait for
             // revealNote is capped at 10 seconds, and its result is discarded, so a note that
             // never appears still yields a picture.
             std::vector<QQuickItem*> buttons;
             shownItems(view.contentItem(), QStringLiteral("revealButton"), buttons);
             if (buttons.empty()) return;
             clickCentre(view, buttons.back(), Qt::LeftButton);
             (void)QTest::qWaitFor([&] { return shownItem(view.contentItem(), QStringLiteral("revealNote")); }, 10'000);
             (void)m;
         }});
    // A single installer file under the scratch home's Downloads folder.
    add("installers", {"apps", [](AppModel& m) {
                           m.setApps(fixtureApps());
                           m.setAppSection(AppSection::installers);
                           m.setInstallerFiles({CleanItem{(m.home() / "Downloads/Firefox 127.0.1.dmg").string(),
                                                          "Firefox 127.0.1.dmg", 140 * MB, LeftoverKind::other, false,
                                                          {}, {}, {}}});
                       }});
    add("audio-none", {"apps", [](AppModel& m) {
                           m.setApps(fixtureApps());
                           m.setAppSection(AppSection::audio);
                       }});

    // Eleven children of `folder`. The third field is true when the name has no '.', so "Movies"
    // gets true while "notes.txt" and ".Trash" get false. The fourth field is true only for
    // "Library".
    auto lensItems = [](AppModel& m, const fs::path& folder) {
        LensItems items;
        const std::pair<const char*, std::int64_t> children[] = {
            {"Library", 38'000 * MB}, {"Movies", 21'000 * MB}, {"Pictures", 9'400 * MB}, {"Downloads", 4'200 * MB},
            {"Documents", 2'100 * MB}, {"Music", 800 * MB},     {".Trash", 320 * MB},     {"Desktop", 90 * MB},
            {"notes.txt", 12 * MB},    {".zsh_history", 1 * MB}, {"Public", 0}};
        for (const auto& [name, bytes] : children)
            items.push_back(LensItem{folder / name, bytes, std::string(name).find('.') == std::string::npos,
                                     std::string(name) == "Library"});
        m.setLensFolder(folder);
        m.setLensItems(items);
        // Ticks are full path strings, so they must be built from the same `folder` as the items
        // to match.
        m.setLensTicked({(folder / "Movies").string(), (folder / "notes.txt").string()});
    };
    add("lens-intro", {"lens", [](AppModel&) {}});
    add("lens-bubbles", {"lens", [lensItems](AppModel& m) { lensItems(m, m.home()); }});
    add("lens-list", {"lens", [lensItems](AppModel& m) { lensItems(m, m.home()); },
                      [](QObject& p) { p.setProperty("bubbles", false); }});
    // The list while the folder is measured: the first children, then all.
    add("lens-list-growing", {"lens",
                              [lensItems](AppModel& m) {
                                  // The first frame gets only the first two children. The `then`
                                  // step calls lensItems again, so the next picture shows all
                                  // eleven.
                                  lensItems(m, m.home());
                                  LensItems first = m.lensItems();
                                  // Keeps "Library" and "Movies", the first two entries in the
                                  // array order above.
                                  first.resize(2);
                                  m.setLensItems(first);
                              },
                              [](QObject& p) { p.setProperty("bubbles", false); },
                              [lensItems](AppModel& m, QQuickView&) { lensItems(m, m.home()); }});
    // A bubble's menu opened again after its entry was chosen once.
    add("lens-menu-again", {"lens", [lensItems](AppModel& m) { lensItems(m, m.home()); }, {},
                            [](AppModel&, QQuickView& view) {
                                // Finds the bubble whose path ends in "/Library", opens its menu,
                                // chooses the first visible menuEntry, then opens the menu again.
                                // If the bubble is not found, each click with it is skipped.
                                QQuickItem* library = shownItem(view.contentItem(), "bubble", "/Library");
                                clickCentre(view, library, Qt::RightButton);
                                clickCentre(view, shownItem(view.contentItem(), "menuEntry"), Qt::LeftButton);
                                clickCentre(view, library, Qt::RightButton);
                            }});
    add("lens-removed", {"lens", [lensItems](AppModel& m) {
                             lensItems(m, m.home());
                             // A result set by hand: one item moved, one trashed, 2,400 * MB bytes
                             // in all.
                             CleanResult removed;
                             removed.moved = 1;
                             removed.trashed = 1;
                             removed.bytes = 2'400 * MB;
                             m.setResult(removed);
                         }});
    add("lens-sub", {"lens", [lensItems](AppModel& m) {
                         // The same eleven children under a deep subfolder, with the busy flag
                         // raised at the same time.
                         lensItems(m, m.home() / "Library" / "Application Support" / "Code" / "User" / "workspaceStorage");
                         m.setLensBusy(true);
                     }});

    // The second provider gets 60 files. Index i is named scan-(1000 - i).pdf and sized (60 - i)
    // MB, so scan-1000.pdf is 60 MB and scan-941.pdf is 1 MB. The first provider has no files and
    // is listed first.
    auto providers = [](AppModel& m) {
        CloudProvider icloud{"icloud", "iCloud Drive", m.home() / "Library/Mobile Documents/com~apple~CloudDocs", {}};
        for (int i = 0; i < 60; ++i)
            icloud.files.push_back(CloudFile{(icloud.root / ("Scans/scan-" + std::to_string(1000 - i) + ".pdf")).string(),
                                             (60 - i) * MB, {}});
        CloudProvider dropbox{"dropbox", "Dropbox", m.home() / "Library/CloudStorage/Dropbox", {}};
        m.setCloud(std::vector<CloudProvider>{dropbox, icloud});
        // Ticks files[0] and files[2], that is scan-1000.pdf at 60 MB and scan-998.pdf at 58 MB.
        m.setCloudTicked({icloud.files[0].path, icloud.files[2].path});
    };
    add("cloud-intro", {"cloud", [](AppModel&) {}});
    add("cloud-busy", {"cloud", [](AppModel& m) { m.setCloudBusy(true); }});
    add("cloud-results", {"cloud", [providers](AppModel& m) {
                              providers(m);
                              m.setCloudNote(T("2 files are now in the cloud only. They download again when you open them.",
                                               "파일 2개를 클라우드에만 두었습니다. 열면 다시 내려받습니다."));
                          }});
    add("cloud-empty", {"cloud", [](AppModel& m) { m.setCloud(std::vector<CloudProvider>{}); }});
    add("cloud-empty-note", {"cloud", [](AppModel& m) {
                                 m.setCloud(std::vector<CloudProvider>{});
                                 // This note is a plain string, not passed through T, so it reads
                                 // the same whatever the language.
                                 m.setCloudNote(std::string("1 file could not be unsynced: the provider's app is busy."));
                             }});
    return all;
}

// A scratch model that opens nothing and finds no folder handler.
ModelWiring quietWiring(const QTemporaryDir& scratch) {
    // Starts from scratchWiring and replaces only the opener and the runner factory. runnerFor
    // ignores both of its arguments and returns a new NoFolderHandler on every call.
    ModelWiring wiring = scratchWiring(scratch);
    wiring.opener = std::make_shared<NoDesktop>();
    wiring.env.runnerFor = [](double, std::shared_ptr<StopFlag>) { return std::make_shared<NoFolderHandler>(); };
    return wiring;
}

// Returns 2 for an unknown state, 1 when the page fails to build or the picture cannot be written,
// and 0 once the picture is saved.
int shot(QGuiApplication& app, const QString& state, const QString& out) {
    const auto all = fixtures();
    const auto found = std::find_if(all.begin(), all.end(), [&](const auto& entry) { return entry.first == state; });
    if (found == all.end()) {
        std::fprintf(stderr, "kelvra-vima-apps-shots: no state %s\n", qPrintable(state));
        return 2;
    }
    // Declared before the model and presenter, so it is destroyed after them.
    QTemporaryDir scratch;
    AppModel model(quietWiring(scratch));
    const Shot& fixture = found->second;
    // Declared after the model, so it is destroyed first; the presenters are given &model.
    std::unique_ptr<QObject> presenter;
    QString module;
    QString type;
    const std::string page = fixture.page;
    // Any page other than "apps" or "lens" falls through to the cloud page.
    if (page == "apps") {
        // The predicate returns false for exactly one fixture app name. The clock returns the
        // fixed `now`, so the presenter's ages match those set by app().
        presenter = std::make_unique<AppsPresenter>(&model, std::make_shared<OneRunning>(),
                                                    [](const AppInfo& a) { return a.name != "Firefox"; },
                                                    [] { return now; });
        module = QStringLiteral("KelvraVima.Apps");
        type = QStringLiteral("AppsView");
    } else if (page == "lens") {
        presenter = std::make_unique<SpaceLensPresenter>(&model);
        module = QStringLiteral("KelvraVima.SpaceLens");
        type = QStringLiteral("SpaceLensView");
    } else {
        presenter = std::make_unique<CloudPresenter>(&model);
        module = QStringLiteral("KelvraVima.Cloud");
        type = QStringLiteral("CloudView");
    }
    // setUp runs before presenterSetUp and before the QML is created, so properties set on the
    // presenter can act on the filled model.
    fixture.setUp(model);
    if (fixture.presenterSetUp) fixture.presenterSetUp(*presenter);

    QQuickView view;
    // The module and Native imports in the page source are looked up under this qrc path.
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The page is compiled from text. %1 becomes the module and %2 the view type, giving for
    // example "import KelvraVima.Apps" with "AppsView { id: v ... }". The alias lets C++ reach the
    // inner view.
    QQmlComponent component(view.engine());
    // The page on the main window's card, which it is drawn over.
    const QString source = QStringLiteral(
                               "import QtQuick\nimport KelvraVima.Native\nimport %1\n"
                               "Rectangle { width: 980; height: 720; color: KV.color.card\n"
                               "  property alias view: v\n  %2 { id: v; anchors.fill: parent }\n}\n")
                               .arg(module, type);
    // The file URL only names the inline source; it points at no file on disk.
    component.setData(source.toUtf8(), QUrl(QStringLiteral("file:///page.qml")));
    // create() returns null on failure, so the errors are printed and shot returns 1.
    auto* root = qobject_cast<QQuickItem*>(component.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    // The presenter reaches the page through the `view` alias after creation. Passing
    // presenter.get() leaves it owned by the unique_ptr.
    root->property("view").value<QObject*>()->setProperty("presenter", QVariant::fromValue(presenter.get()));
    // The root that was already created is set as content, instead of loading from a URL.
    view.setContent(QUrl(), &component, root);
    // Matches the 980 by 720 size the source gives its Rectangle.
    view.resize(980, 720);
    view.show();
    // A grab renders the first frame before `then`, so its lookups find laid-out items.
    if (fixture.then) {
        (void)view.grabWindow();
        fixture.then(model, view);
    }
    int status = 1;
    // 300 ms after the event loop starts, the settled picture is saved. status becomes 0 only when
    // saving succeeds, and quitting ends exec.
    QTimer::singleShot(300, &app, [&] {
        status = grabSettled(view).save(out) ? 0 : 1;
        if (status) std::fprintf(stderr, "kelvra-vima-apps-shots: cannot write %s\n", qPrintable(out));
        app.quit();
    });
    app.exec();
    return status;
}

}  // namespace

// Both the --states and --shot modes run offscreen; only the argument shapes below are accepted.
int main(int argc, char** argv) {
    // Each default is applied only when the variable is unset, so the caller's environment can
    // still choose another platform or backend.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // --states prints the names and returns before fonts or a language are loaded.
    if (args.size() == 2 && args[1] == QLatin1String("--states")) {
        for (const auto& [name, unused] : fixtures()) std::printf("%s\n", qPrintable(name));
        return 0;
    }
    // Anything other than exactly "--shot STATE OUT.png" prints the usage and exits with 2.
    if (args.size() != 4 || args[1] != QLatin1String("--shot")) {
        std::fprintf(stderr, "usage: kelvra-vima-apps-shots --states | --shot STATE OUT.png\n");
        return 2;
    }
    // Fonts and any forced language are set before shot builds the page, so its first frame is
    // laid out with them.
    loadBundledFonts();
    if (const QString lang = qEnvironmentVariable("KELVRA_VIMA_LANG"); !lang.isEmpty()) Lang::setForced(lang.toStdString());
    return shot(app, args[2], args[3]);
}
