// kelvra-vima-tools                    My Tools in a window over a scratch
//                                      home; its Start covers the screens
// kelvra-vima-tools --shot STATE OUT.png
//                                      one fixture state rendered offscreen
// kelvra-vima-tools --states           the fixture states' names, in order
// kelvra-vima-tools --walkthrough DIR  on a real X display: starts Screen
//                                      Cleaning from My Tools, checks that
//                                      clicks and keys do nothing, holds Esc
//                                      for 2 seconds and checks the black
//                                      windows are gone; pictures go to DIR
// A development program: the application shows these pages in its main
// window. Appearance and language come from KELVRA_VIMA_APPEARANCE and
// KELVRA_VIMA_LANG, as for kv-shot.
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include "design/Grab.h"
#include "base/FileIO.h"
#include "design/Fonts.h"
#include "foundation/Localization.h"
#include "model/AppModel.h"
#include "model/Settings.h"
#include "ScratchWiring.h"
#include "screens/activity/ActivityPresenter.h"
#include "screens/tools/ScreenCleaning.h"
#include "screens/tools/ToolsPresenter.h"

// The generated page text and the black window import these statically linked modules.
Q_IMPORT_QML_PLUGIN(KelvraVima_ToolsPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_ActivityPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_DesignPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_NativePlugin)

namespace {

namespace fs = std::filesystem;
using Kind = ActivityEntry::Kind;

// A scratch model with a Trash, on a fixed morning.
ModelWiring morningWiring(const QTemporaryDir& scratch) {
    // The .Trash folder is made in the scratch home before the model is built from this wiring.
    ModelWiring wiring = scratchWiring(scratch);
    fs::create_directories(wiring.env.home / ".Trash");
    // A fixed morning, so that the history's day texts come out the same.
    wiring.clock = [] { return QDateTime(QDate(2026, 12, 14), QTime(9, 41)); };
    return wiring;
}

// Compiles `page` from `module` inside a Rectangle of 960 by 1040. The root's presenter property
// is an alias of the page's, so the presenter set on the root reaches the page. On a compile
// error, or a root that is not a QQuickItem, it prints the component's errors and returns null.
std::unique_ptr<QQuickView> pageView(const char* module, const char* page, QObject& presenter) {
    auto view = std::make_unique<QQuickView>();
    view->setTitle(QStringLiteral("Kelvra Vima"));
    view->setColor(Qt::transparent);
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(view->engine());
    // The module and page names are pasted into the QML text as they stand, so they must be valid
    // import and type names.
    component.setData(QByteArray("import QtQuick\nimport KelvraVima.Native\nimport ") + module +
                          "\nRectangle { color: KV.color.groundSubtle; implicitWidth: 960; implicitHeight: 1040\n"
                          "  property alias presenter: page.presenter\n  " + page + " { id: page; anchors.fill: parent } }\n",
                      QUrl(QStringLiteral("file:///page.qml")));
    auto* root = qobject_cast<QQuickItem*>(component.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return nullptr;
    }
    root->setProperty("presenter", QVariant::fromValue<QObject*>(&presenter));
    // The view takes over the root already created. The window starts at the root's implicit size,
    // and the resize mode makes the root follow the window from then on.
    view->setContent(QUrl(), &component, root);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(int(root->implicitWidth()), int(root->implicitHeight()));
    return view;
}

// Returns an entry stamped hoursAgo hours before the same morning the wiring's clock returns. For
// example, 26 lands two hours earlier on the previous day. The time is passed as milliseconds
// since the epoch.
ActivityEntry dated(Kind kind, std::int64_t count, std::int64_t bytes, int hoursAgo) {
    const QDateTime at = QDateTime(QDate(2026, 12, 14), QTime(9, 41)).addSecs(-3600LL * hoursAgo);
    return ActivityEntry(std::chrono::system_clock::time_point{std::chrono::milliseconds(at.toMSecsSinceEpoch())},
                         kind, count, bytes);
}

// Two cross-sell entries, each with a name and a text in two languages and a link, used by the
// tools-cards state.
RemoteConfig crossSell() {
    RemoteConfig remote;
    remote.crossSell = {
        {"notes", {"Kelvra Notes", "Kelvra 노트"},
         {"Quick notes that stay on your Mac, searchable in a keystroke.", "맥에만 남는 빠른 메모, 한 번에 검색."},
         "https://example.invalid/notes"},
        {"backup", {"Kelvra Backup", "Kelvra 백업"},
         {"Copies your home folder to any drive every hour, keeping what you deleted for thirty days.",
          "매시간 홈 폴더를 아무 드라이브에 복사하고, 지운 것은 30일 동안 보관합니다."},
         "https://example.invalid/backup"},
    };
    return remote;
}

// A fixture holds its command-line name, the QML module that picks the page, and an optional step.
// That step runs on the fresh model and gets the scratch folder, so it can make files in the
// scratch home.
struct State {
    const char* name;
    const char* module;
    std::function<void(AppModel&, const QTemporaryDir&)> prepare;
    // The black window of Screen Cleaning instead of a page.
    bool cleaning = false;
};

// The list is built once and kept for the program's life, and --states prints it in this order. An
// empty prepare leaves the model as the wiring made it.
const std::vector<State>& states() {
    static const std::vector<State> all = {
        {"cleaning", "", {}, true},
        {"tools", "KelvraVima.Tools", {}},
        {"tools-favourites", "KelvraVima.Tools",
         [](AppModel& m, const QTemporaryDir&) {
             // The setting holds one comma-separated list of tool identifiers.
             m.settings().set(QStringLiteral("favoriteTools"), QStringLiteral("disc-3cleanup,monitortools"));
         }},
        {"tools-search-clean", "KelvraVima.Tools", {}},
        {"tools-cards", "KelvraVima.Tools", [](AppModel& m, const QTemporaryDir&) { m.setRemote(crossSell()); }},
        {"activity-empty", "KelvraVima.Activity", {}},
        {"activity-totals", "KelvraVima.Activity",
         [](AppModel& m, const QTemporaryDir&) {
             // Seven entries from 1 to 100 hours back, so both the same day and earlier days
             // appear. Only the cloud entry and two cleanups carry byte counts.
             m.setActivity({dated(Kind::maintenance, 4, 0, 1), dated(Kind::checkup, 87, 0, 3),
                            dated(Kind::cleanup, 1, 0, 26), dated(Kind::cloud, 12, 3'400'000'000, 30),
                            dated(Kind::cleanup, 214, 1'830'000'000, 49), dated(Kind::checkup, 52, 0, 72),
                            dated(Kind::cleanup, 37, 260'000'000, 100)});
         }},
        {"activity-undo", "KelvraVima.Activity",
         [](AppModel& m, const QTemporaryDir& scratch) {
             // A real clean of the scratch home, so that Undo finds its batch.
             const fs::path folder = fs::path(scratch.path().toStdString()) / "home/Library/Application Support/Old App";
             fs::create_directories(folder);
             (void)FileIO::writeAtomically(folder / "cache.db", std::string(40'000, 'x'));
             CleanItem item = CleanItem::file(folder);
             item.bytes = 40'000;
             // This blocks until the trash request finishes and then clears the result it left on
             // the model.
             QCoro::waitFor(m.requestTrash({item}));
             m.setResult(std::nullopt);
             // Takes the history the clean produced, puts a checkup of 0 hours ago in front and
             // two older entries at the back, then stores the whole list.
             Activity activity = m.activity();
             activity.insert(activity.begin(), dated(Kind::checkup, 96, 0, 0));
             activity.push_back(dated(Kind::undo, 3, 12'000, 50));
             activity.push_back(dated(Kind::cleanup, 3, 12'000, 51));
             m.setActivity(activity);
         }},
    };
    return all;
}

// Runs its own event loop. It grabs the view 300 ms in, quits, and returns 0 only if the PNG was
// written.
int grabWhenDrawn(QGuiApplication& app, QQuickView& view, const QString& out) {
    int status = 1;
    QTimer::singleShot(300, &app, [&] {
        status = grabSettled(view).save(out) ? 0 : 1;
        if (status) std::fprintf(stderr, "kelvra-vima-tools: cannot write %s\n", qPrintable(out));
        app.quit();
    });
    app.exec();
    return status;
}

// Returns 2 for an unknown name, 1 when the page fails to build, and otherwise grabWhenDrawn's
// status.
int shot(QGuiApplication& app, const QString& name, const QString& out) {
    const State* state = nullptr;
    for (const State& each : states())
        if (name == QLatin1String(each.name)) state = &each;
    if (!state) {
        std::fprintf(stderr, "kelvra-vima-tools: no state %s\n", qPrintable(name));
        return 2;
    }
    // The cleaning state loads the black window's QML straight from resources at 1280 by 800, with
    // no model or presenter.
    if (state->cleaning) {
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/KelvraVima/Tools/ScreenCleaningView.qml")));
        view.resize(1280, 800);
        view.show();
        return grabWhenDrawn(app, view, out);
    }
    QTemporaryDir scratch;
    AppModel model(morningWiring(scratch));
    // The fixture is prepared before any presenter gets the model, so the page's first read
    // already sees the prepared data.
    if (state->prepare) state->prepare(model, scratch);
    // Both presenters are declared here so that the one given to the page outlives the event loop.
    // Only the one that matches the module gets the model.
    ToolsPresenter tools;
    ActivityPresenter activity;
    std::unique_ptr<QQuickView> view;
    if (QLatin1String(state->module) == QLatin1String("KelvraVima.Tools")) {
        tools.setModel(&model);
        // This state differs from tools only by this query, typed in upper case.
        if (name == QLatin1String("tools-search-clean")) tools.setQuery(QStringLiteral("CLEAN"));
        view = pageView(state->module, "ToolsView", tools);
    } else {
        activity.setModel(&model);
        view = pageView(state->module, "ActivityView", activity);
    }
    if (!view) return 1;
    view->show();
    return grabWhenDrawn(app, *view, out);
}

// My Tools with its own Screen Cleaning, as the main window wires them.
struct Live {
    // Members are built in declaration order: the scratch folder before the model whose wiring
    // points into it, and the model before the presenters that take it. They are destroyed in
    // reverse.
    QTemporaryDir scratch;
    AppModel model{morningWiring(scratch)};
    ToolsPresenter tools;
    ScreenCleaning cleaning;
    std::unique_ptr<QQuickView> view;
    Live() {
        tools.setModel(&model);
        cleaning.setModel(&model);
        // Start on the page reaches ScreenCleaning only through this connection. The view stays
        // null if the page fails to build, and callers check for that.
        QObject::connect(&tools, &ToolsPresenter::screenCleaningRequested, &cleaning, &ScreenCleaning::start);
        view = pageView("KelvraVima.Tools", "ToolsView", tools);
    }
};

// Through the visual tree: the items a Repeater makes have no object parent.
QQuickItem* itemNamed(QQuickItem* item, const QString& name) {
    // Searches depth first, checking the item itself before its children, and returns the first
    // match or null.
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = itemNamed(child, name)) return found;
    return nullptr;
}

// Prints ok or FAILED with the description and flushes at once, so lines keep their order even if
// the run stops early. It returns holds so it can chain into if and &=.
bool check(bool holds, const char* what) {
    std::printf("kelvra-vima-tools: %s: %s\n", holds ? "ok" : "FAILED", what);
    std::fflush(stdout);
    return holds;
}

// Writes DIR/step.png; a failed save is ignored.
void save(QQuickView& view, const QString& dir, const char* step) {
    (void)grabSettled(view).save(dir + QLatin1Char('/') + QLatin1String(step) + QStringLiteral(".png"));
}

// Checks that later steps depend on return 1 at once. The others are gathered in ok, so the run
// goes on and prints every failure. Pictures are saved along the way.
int walkthrough(const QString& dir) {
    QDir().mkpath(dir);
    Live live;
    if (!live.view) return 1;
    live.view->show();
    // The comma expression prints the failed check, then returns 1.
    if (!QTest::qWaitForWindowExposed(live.view.get())) return check(false, "My Tools is shown"), 1;
    save(*live.view, dir, "1-tools");
    // Typed into the search field, so that the card stands at the top.
    auto* search = itemNamed(live.view->rootObject(), QStringLiteral("search"));
    if (!check(search != nullptr, "the search field is on the page")) return 1;
    // Scene coordinates of the view, which QTest takes as window coordinates.
    const QPoint field = search->mapToScene(QPointF(search->width() / 2, search->height() / 2)).toPoint();
    QTest::mouseClick(live.view.get(), Qt::LeftButton, Qt::NoModifier, field);
    // The click has focused the field; the letters are typed one by one.
    for (char letter : std::string("screen")) QTest::keyClick(live.view.get(), letter);
    QTest::qWait(200);
    save(*live.view, dir, "1-search");
    auto* start = itemNamed(live.view->rootObject(), QStringLiteral("tool-monitortools"));
    if (!check(start != nullptr, "the Screen Cleaning card is on the page")) return 1;
    auto* button = itemNamed(start, QStringLiteral("open"));
    auto* star = itemNamed(start, QStringLiteral("favourite"));
    const QPoint at = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    QTest::mouseClick(live.view.get(), Qt::LeftButton, Qt::NoModifier, at);
    // running is read straight after the click with no wait, so start must take effect within the
    // click's delivery.
    bool ok = check(live.cleaning.running(), "Start covers the screens");
    if (!ok) return 1;
    // QPointer turns null when this window is destroyed, which the final check relies on.
    QPointer<QQuickView> black = live.cleaning.windows().front();
    (void)QTest::qWaitForWindowExposed(black);
    save(*black, dir, "2-black");
    ok &= check(QGuiApplication::screens().size() == int(live.cleaning.windows().size()), "one window per screen");

    // A click on the favourite star underneath and typed keys change nothing.
    const QPoint starAt = star->mapToScene(QPointF(star->width() / 2, star->height() / 2)).toPoint();
    // The click goes to My Tools' own window beneath the black one. An empty favourite setting
    // afterwards shows that it reached nothing.
    QTest::mouseClick(live.view.get(), Qt::LeftButton, Qt::NoModifier, starAt);
    // Ctrl+Q and Return go to the black window itself.
    QTest::keyClick(black, Qt::Key_Q, Qt::ControlModifier);
    QTest::keyClick(black, Qt::Key_Return);
    ok &= check(live.model.settings().text(QStringLiteral("favoriteTools")).isEmpty(), "a click reached nothing");
    ok &= check(live.cleaning.running(), "keys did not end it");

    // Esc pressed and released at once does not end it; held 2 seconds does.
    QTest::keyClick(black, Qt::Key_Escape);
    // Waits beyond 2 seconds, so a hold wrongly started by the short press would already have
    // ended it.
    QTest::qWait(2100);
    ok &= check(live.cleaning.running(), "a short Esc does not end it");
    // A press with no release: the hold starts here.
    QTest::keyPress(black, Qt::Key_Escape);
    // Some slack for a loaded machine: what is checked is that it ends.
    QTest::qWait(2500);
    // The release finds the black window already gone.
    if (black) QTest::keyRelease(black, Qt::Key_Escape);
    // The end counts only when the running flag is off and the window has been destroyed.
    ok &= check(!live.cleaning.running() && !black, "holding Esc for 2 seconds ends it");
    save(*live.view, dir, "3-back");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Only --shot defaults to the offscreen platform, and only when none is set; the window and
    // walkthrough need a real display.
    if (argc > 1 && QByteArray(argv[1]) == "--shot" && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    loadBundledFonts();
    if (const QString lang = qEnvironmentVariable("KELVRA_VIMA_LANG"); !lang.isEmpty()) Lang::setForced(lang.toStdString());
    const QStringList args = app.arguments();
    // Argument counts must match exactly. Anything else falls through to the usage line and exits
    // with 2.
    if (args.size() == 2 && args[1] == QLatin1String("--states")) {
        for (const State& state : states()) std::printf("%s\n", state.name);
        return 0;
    }
    if (args.size() == 4 && args[1] == QLatin1String("--shot")) return shot(app, args[2], args[3]);
    if (args.size() == 3 && args[1] == QLatin1String("--walkthrough")) return walkthrough(args[2]);
    // With no arguments, the live My Tools window runs until the application quits.
    if (args.size() == 1) {
        Live live;
        if (!live.view) return 1;
        live.view->show();
        return app.exec();
    }
    std::fprintf(stderr, "usage: kelvra-vima-tools [--states | --shot STATE OUT.png | --walkthrough DIR]\n");
    return 2;
}
