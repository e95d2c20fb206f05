// cleanup-shots OUT_DIR
// Renders the Cleanup and My Clutter page in each of its states over a model
// fed fixture values, offscreen, one PNG per state. The language comes from
// KELVRA_VIMA_LANG, the appearance from KELVRA_VIMA_APPEARANCE.
#include <cstdio>
#include <algorithm>
#include <functional>

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include "design/Grab.h"
#include "ModelFixture.h"
#include "design/Fonts.h"
#include "foundation/Localization.h"
#include "screens/cleanup/CleanupPresenter.h"

// Each bundled QML module is linked in statically, so each is imported here; without them the QML
// source below cannot resolve its `import KelvraVima.…` lines.
Q_IMPORT_QML_PLUGIN(KelvraVima_CleanupPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_CleanupCorePlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_DesignPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_NativePlugin)

namespace {

using namespace std::chrono;
// A fixed moment that every `daysAgo` and the presenter's clock count from, so ages shown in the
// shots stay the same from run to run.
const system_clock::time_point today = system_clock::time_point(sys_days(2026y / December / 14));

// Builds one item under `home`, labelled by the last path part: "Library/Caches/com.example.mail"
// gives the label "com.example.mail". A path without '/' makes `rfind` return npos, and npos + 1
// wraps to 0, so the whole path becomes the label. `daysAgo` of 400 sets `lastUsed` 400 days
// before `today`; without it, `lastUsed` is left unset.
CleanItem item(const std::string& home, std::string path, std::int64_t bytes, bool byDefault = true,
               std::optional<int> daysAgo = std::nullopt, std::optional<std::string> group = std::nullopt) {
    CleanItem made;
    made.path = home + "/" + path;
    made.label = path.substr(path.rfind('/') + 1);
    made.bytes = bytes;
    made.selectedByDefault = byDefault;
    made.group = std::move(group);
    if (daysAgo) made.lastUsed = today - days(*daysAgo);
    return made;
}

CacheCategory category(std::string id, std::string title, std::string detail, std::vector<CleanItem> items,
                       bool reportOnly = false) {
    CacheCategory made;
    made.id = std::move(id);
    made.title = std::move(title);
    made.detail = std::move(detail);
    made.items = std::move(items);
    made.reportOnly = reportOnly;
    return made;
}

// The fixture categories, whose order the states rely on. Index 1 is logs, 6 is trash, 7 is
// installers, and with clutter, duplicates sits third from the end.
Categories junk(const std::string& h, bool clutter) {
    Categories found{
        category("caches", T("Caches", "캐시"), T("Files apps keep to open faster; they make them again.",
                                                   "앱이 빨리 열리려고 두는 파일입니다. 다시 만들어집니다."),
                 {item(h, "Library/Caches/com.example.browser", 1'250'000'000, true, std::nullopt, "Browser"),
                  item(h, "Library/Caches/com.example.music", 420'000'000),
                  item(h, "Library/Caches/com.example.mail", 96'000'000)}),
        category("logs", T("Logs", "로그"), "", {item(h, "Library/Logs/DiagnosticReports", 38'000'000)}),
        category("system", T("System Files", "시스템 파일"), "", {item(h, "Library/Saved Application State", 12'000'000)}),
        category("xcode", "Xcode", "", {}),
        category("aitools", T("AI Tools", "AI 도구"), "",
                 {item(h, ".cache/models/llama-7b.gguf", 3'800'000'000, false)}),
        category("mail", T("Mail Attachments", "메일 첨부파일"), "",
                 {item(h, "Library/Mail Downloads/Quarterly report.pdf", 8'500'000)}),
        category("trash", T("Trash Bins", "휴지통"), T("Emptying cannot be undone.", "비우면 되돌릴 수 없습니다."),
                 {item(h, ".Trash/old-project.zip", 2'100'000'000)}, true),
        category("installers", T("Installers", "설치 파일"), "",
                 {item(h, "Downloads/Editor-4.2.dmg", 180'000'000, false, 400)}),
        category("large", T("Large files", "큰 파일"), "",
                 {item(h, "Movies/Holiday 2019.mov", 4'200'000'000, false, 700),
                  item(h, "Documents/Archive.TAR", 1'100'000'000, false, 30)}),
    };
    // Index 1 is "logs", so that card is drawn as one the scan could not read whole.
    found[1].unreadable = true;
    // The clutter categories are appended after the nine shared ones, so indices 0 to 8 mean the
    // same cards in both kinds of page.
    if (clutter) {
        found.push_back(category("duplicates", T("Duplicates", "중복 파일"), "",
                                 {item(h, "Pictures/IMG_0001 copy.jpg", 4'000'000, false, 20, "IMG_0001.jpg")}));
        found.push_back(category("similar", T("Similar images", "비슷한 이미지"), "", {}));
        found.push_back(category("downloads", T("Downloads", "다운로드"), "",
                                 {item(h, "Downloads/setup-old.pkg", 60'000'000, false, 500)}));
    }
    return found;
}

// One rendered state. `name` becomes the start of the PNG's name, `clutter` is handed to the page
// as an initial property, and `set` fills the model and presenter before the window is shown.
struct State {
    const char* name;
    bool clutter;
    std::function<void(AppModel&, CleanupPresenter&, const std::string& home)> set;
    // The card the review list is scrolled to, when not the first.
    const char* scrolledTo = nullptr;
    // What the user does next, once the list is drawn so scrolled.
    std::function<void(CleanupPresenter&)> then = {};
};

// Searches depth first through the visual tree, so items made by loaders and lists are found too.
// It returns the first match in that order, or null when there is none.
QQuickItem* named(QQuickItem* root, const QString& name) {
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name) return child;
        if (QQuickItem* found = named(child, name)) return found;
    }
    return nullptr;
}

// Index 7 of `junk`'s list is "installers", so the left-out folders show on that card.
void leaveOut(Categories& categories, std::vector<std::string> folders) { categories[7].leftOut = std::move(folders); }

// Rendered in this order, each one over a fresh fixture, model and view, so no state sees
// another's ticks, toggles or results.
const State states[] = {
    {"intro-cleanup-busy", false, [](AppModel& m, CleanupPresenter&, const std::string&) { m.setScanning(true); }},
    {"intro-clutter-busy", true,
     [](AppModel& m, CleanupPresenter&, const std::string&) {
         m.setScanning(true);
         m.setScanNote(T("Looking for duplicates in Pictures", "사진 폴더에서 중복 파일을 찾는 중"));
     }},
    {"tiles", false,
     [](AppModel& m, CleanupPresenter&, const std::string& h) {
         m.setCategories(junk(h, false));
         m.setTicked({h + "/Library/Caches/com.example.browser", h + "/Library/Logs/DiagnosticReports"});
     }},
    {"review-cleanup", false,
     [](AppModel& m, CleanupPresenter& s, const std::string& h) {
         Categories c = junk(h, false);
         leaveOut(c, {"Downloads", "Desktop", "Documents"});
         m.setCategories(c);
         m.setTicked({h + "/Library/Caches/com.example.browser"});
         m.setReviewing(true);
         s.toggle("system");
         s.toggle("aitools");
         s.toggle("mail");
     }},
    {"review-trash", false,
     [](AppModel& m, CleanupPresenter& s, const std::string& h) {
         m.setCategories(junk(h, false));
         m.setReviewing(true);
         // Every card before the trash is toggled, so the trash card is the one the list is then
         // scrolled to.
         for (const char* id : {"caches", "logs", "system", "xcode", "aitools", "mail", "installers"}) s.toggle(id);
     },
     "trash"},
    {"review-clutter", true,
     [](AppModel& m, CleanupPresenter& s, const std::string& h) {
         m.setCategories(junk(h, true));
         m.setTicked({h + "/Pictures/IMG_0001 copy.jpg"});
         s.setSort(CleanupRules::byDate);
     }},
    // Some of the duplicates ticked: their card's box says so.
    {"review-clutter-partly", true,
     [](AppModel& m, CleanupPresenter&, const std::string& h) {
         Categories c = junk(h, true);
         // With clutter the list holds 12 categories, so index 12 - 3 = 9 is "duplicates".
         CacheCategory& duplicates = c[c.size() - 3];
         // Adds IMG_0002 to IMG_0006, making six items in all. Ticking 1, 3 and 5 below leaves the
         // card three of six ticked, so its box shows as partly ticked.
         for (int i = 2; i <= 6; ++i)
             duplicates.items.push_back(item(h, "Pictures/IMG_000" + std::to_string(i) + " copy.jpg", 3'000'000 + i, false, 20,
                                             "IMG_000" + std::to_string(i) + ".jpg"));
         m.setCategories(c);
         m.setTicked({h + "/Pictures/IMG_0001 copy.jpg", h + "/Pictures/IMG_0003 copy.jpg", h + "/Pictures/IMG_0005 copy.jpg"});
     },
     "duplicates"},
    {"review-clutter-scanning", true,
     [](AppModel& m, CleanupPresenter& s, const std::string& h) {
         m.setCategories(junk(h, true));
         m.setScanning(true);
         s.toggle("duplicates");
         s.setOldOnly(true);
     }},
    // Scrolled to the end of a long list, a search for the browser's cache.
    {"review-search-far-down", false,
     [](AppModel& m, CleanupPresenter&, const std::string& h) {
         Categories c = junk(h, false);
         // Forty more log items push the installers card far down the list, so the search later
         // runs while the list is scrolled well past the browser's cache.
         for (int i = 0; i < 40; ++i)
             c[1].items.push_back(item(h, "Library/Logs/old-" + std::to_string(i) + ".log", 1'000'000 + i));
         m.setCategories(c);
         m.setReviewing(true);
     },
     "installers", [](CleanupPresenter& s) { s.setQuery(QStringLiteral("browser")); }},
    {"folder-refused", false,
     [](AppModel& m, CleanupPresenter& s, const std::string& h) {
         Categories c = junk(h, false);
         leaveOut(c, {"Downloads", "Documents"});
         m.setCategories(c);
         m.setIncludeFolders(true);
         m.setFoldersDenied({"Downloads"});
         m.setReviewing(true);
         for (const char* id : {"caches", "logs", "system", "xcode", "aitools", "mail", "installers"}) s.toggle(id);
     }},
    {"folder-noanswer", false,
     [](AppModel& m, CleanupPresenter& s, const std::string& h) {
         Categories c = junk(h, false);
         leaveOut(c, {"Downloads", "Desktop", "Documents"});
         m.setCategories(c);
         m.setIncludeFolders(true);
         m.setReviewing(true);
         for (const char* id : {"caches", "logs", "system", "xcode", "aitools", "mail", "installers"}) s.toggle(id);
     }},
    // After a clean that moved its items to the Trash: the other cards are
    // empty, and the Trash holds what the clean moved there.
    {"cleaned-to-trash", false,
     [](AppModel& m, CleanupPresenter&, const std::string& h) {
         Categories c = junk(h, false);
         for (CacheCategory& each : c)
             if (!each.reportOnly) each.items.clear();
         c[6].items.push_back(item(h, ".Trash/com.example.browser", 3'000'000));
         m.setCategories(c);
         m.setReviewing(true);
         CleanResult result;
         result.moved = 3;
         result.trashed = 3;
         result.bytes = 3'000'000;
         result.trashedBytes = 3'000'000;
         m.setResult(result);
     }},
    {"nothing-to-clean", false,
     [](AppModel& m, CleanupPresenter&, const std::string& h) {
         Categories c{category("caches", T("Caches", "캐시"), "", {}),
                      category("trash", T("Trash Bins", "휴지통"), "", {}, true),
                      category("installers", T("Installers", "설치 파일"), "", {})};
         // In this three-card list, index 2 is "installers".
         c[2].leftOut = {"Desktop"};
         m.setCategories(c);
         CleanResult result;
         result.moved = 214;
         result.bytes = 3'400'000'000;
         m.setResult(result);
         m.setCanUndo(true);
         (void)h;
     }},
};

}  // namespace

int main(int argc, char** argv) {
    // Both settings are only defaults: a value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    // The argument check comes after the application is made, since QGuiApplication may consume
    // Qt's own arguments first. Exit status 2 is for usage, 1 for a component that fails to load.
    if (argc < 2) {
        std::fprintf(stderr, "usage: cleanup-shots OUT_DIR\n");
        return 2;
    }
    loadBundledFonts();
    const QString lang = qEnvironmentVariable("KELVRA_VIMA_LANG", QStringLiteral("en"));
    Lang::setForced(lang.toStdString());
    // For example, KELVRA_VIMA_LANG=ko and KELVRA_VIMA_APPEARANCE=dark give "ko-dark", and the
    // state "tiles" is written as OUT_DIR/tiles-ko-dark.png.
    const QString suffix = lang + "-" + qEnvironmentVariable("KELVRA_VIMA_APPEARANCE", QStringLiteral("light"));
    QDir().mkpath(QString::fromLocal8Bit(argv[1]));

    int status = 0;
    for (const State& state : states) {
        ModelFixture f;
        auto model = f.make();
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(view.engine());
        // The page is wrapped in a Rectangle filled with the design's ground colour. The aliases
        // pass the initial `model` and `clutter` through to the page and expose the page itself.
        component.setData(
            "import QtQuick\nimport KelvraVima.Native\nimport KelvraVima.Design\nimport KelvraVima.Cleanup\n"
            "Rectangle { property alias model: page.model; property alias clutter: page.clutter\n"
            "  property alias page: page; color: KV.color.groundSubtle\n"
            "  CleanupView { id: page; anchors.fill: parent } }\n",
            QUrl(QStringLiteral("file:///shot.qml")));
        auto* root = qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{QStringLiteral("model"), QVariant::fromValue<QObject*>(model.get())},
             {QStringLiteral("clutter"), state.clutter}}));
        if (!root) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return 1;
        }
        view.setContent(QUrl(), &component, root);
        // The presenter is read from the page's `screen` property through the wrapper's `page`
        // alias.
        auto* screen = root->property("page").value<QQuickItem*>()->property("screen").value<CleanupPresenter*>();
        // The presenter's clock is pinned to the same `today` the items' ages were built from.
        screen->setNow([] { return today; });
        state.set(*model, *screen, f.home.root().string());
        // The root is sized to the view, so the wrapper and page fill the 980 by 720 window.
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(980, 720);
        view.show();
        if (state.scrolledTo) {
            // Events are processed first so the rows exist before they are searched. Centring on
            // the card's last row keeps the whole card in view; a missing card or list leaves the
            // scroll where it was.
            QCoreApplication::processEvents();
            const auto& lines = screen->rows()->rows();
            // The card's last line, so that the whole card is in view.
            const auto line = std::find_if(lines.begin(), lines.end(), [&](const ReviewRow& row) {
                return row.category == QLatin1String(state.scrolledTo) && row.last;
            });
            if (QQuickItem* cards = named(root, QStringLiteral("cards")); cards && line != lines.end())
                QMetaObject::invokeMethod(cards, "positionViewAtIndex", Q_ARG(int, int(line - lines.begin())),
                                          Q_ARG(int, 1 /* ListView.Center */));
        }
        if (state.then) {
            (void)view.grabWindow();
            state.then(*screen);
        }
        // The event loop runs for 200 ms so that state changes and layout settle, then returns
        // here for the grab.
        QTimer::singleShot(200, &app, &QCoreApplication::quit);
        app.exec();
        const QString out = QStringLiteral("%1/%2-%3.png").arg(QString::fromLocal8Bit(argv[1]), state.name, suffix);
        // A file that cannot be written marks the run as failed, but the remaining states are
        // still rendered.
        if (!grabSettled(view).save(out)) {
            std::fprintf(stderr, "cleanup-shots: cannot write %s\n", qPrintable(out));
            status = 1;
        }
    }
    // 0 when every PNG was written, 1 when any save failed.
    return status;
}
