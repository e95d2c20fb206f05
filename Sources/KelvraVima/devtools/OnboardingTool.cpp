// kelvra-vima-onboarding                 the flow in a window on a scratch
//                                        model, from its first step
// kelvra-vima-onboarding --shot STATE OUT.png
//                                        one fixture state rendered offscreen
// kelvra-vima-onboarding --states        the fixture states' names, in order
// kelvra-vima-onboarding --walk OUT.png  goes through every step in a window
//                                        with mouse clicks and the Return
//                                        key, saving the window on failure
// A development program: the application shows the flow in its main window.
// Appearance and language come from KELVRA_VIMA_APPEARANCE and
// KELVRA_VIMA_LANG, as for kv-shot.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include "design/Grab.h"
#include "design/Fonts.h"
#include "foundation/Localization.h"
#include "model/AppModel.h"
#include "model/Settings.h"
#include "ScratchWiring.h"
#include "protection/FullDiskAccess.h"
#include "screens/onboarding/OnboardingPresenter.h"

Q_IMPORT_QML_PLUGIN(KelvraVima_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_DesignPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_NativePlugin)

namespace fs = std::filesystem;

// Qt's own entry for input as the window system delivers it, the one its
// test library uses: the events go through the same path as real ones.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);


namespace {

// A port that takes connections and never answers, so a sign-up stays
// under way; closed when the program ends.
std::string silentService() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return "http://127.0.0.1:9";
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

struct Fixture {
    int step = 1;
    // Protected folders of the scratch home: granted makes one readable,
    // otherwise this many cannot be listed.
    bool granted = false;
    int unreadable = 0;
    bool agreed = false;
    bool updater = false;
    int tourPage = 0;
    std::string email;
    // "idle", "sending" or "note".
    std::string newsletter = "idle";
};

std::vector<std::pair<QString, Fixture>> fixtures() {
    std::vector<std::pair<QString, Fixture>> all;
    auto add = [&all](const char* name, Fixture fixture) { all.emplace_back(QString::fromLatin1(name), fixture); };
    // Each state changes the first step's defaults.
    auto state = [](auto change) {
        Fixture f;
        change(f);
        return f;
    };
    add("terms", {});
    add("terms-agreed", state([](Fixture& f) { f.agreed = true; }));
    add("access-none", state([](Fixture& f) { f.step = 2; }));
    add("access-some", state([](Fixture& f) { f.step = 2, f.unreadable = 3; }));
    add("access-granted", state([](Fixture& f) { f.step = 2, f.granted = true; }));
    add("video", state([](Fixture& f) { f.step = 3; }));
    add("consent", state([](Fixture& f) { f.step = 4; }));
    add("consent-updater", state([](Fixture& f) { f.step = 4, f.updater = true; }));
    add("tour-1", state([](Fixture& f) { f.step = 5; }));
    add("tour-3", state([](Fixture& f) { f.step = 5, f.tourPage = 2; }));
    add("tour-7", state([](Fixture& f) { f.step = 5, f.tourPage = 6; }));
    add("newsletter", state([](Fixture& f) { f.step = 6; }));
    add("newsletter-sending", state([](Fixture& f) { f.step = 6, f.email = "me@example.com", f.newsletter = "sending"; }));
    add("newsletter-note", state([](Fixture& f) { f.step = 6, f.email = "me@example", f.newsletter = "note"; }));
    return all;
}

// A scratch model that sends its newsletter sign-up to `service`.
ModelWiring serviceWiring(const QTemporaryDir& scratch, const std::string& service) {
    ModelWiring wiring = scratchWiring(scratch);
    wiring.serviceBase = service;
    return wiring;
}

std::unique_ptr<QQuickView> flowView(OnboardingPresenter& presenter) {
    auto view = std::make_unique<QQuickView>();
    view->setTitle(QStringLiteral("Kelvra Vima"));
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    QQmlComponent component(view->engine());
    component.setData("import KelvraVima.Onboarding\nOnboardingView {}\n", QUrl(QStringLiteral("file:///flow.qml")));
    auto* root = qobject_cast<QQuickItem*>(component.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return nullptr;
    }
    root->setProperty("presenter", QVariant::fromValue<QObject*>(&presenter));
    view->setContent(QUrl(), &component, root);
    view->resize(1200, 720);
    return view;
}

int shot(QGuiApplication& app, const QString& state, const QString& out) {
    const auto all = fixtures();
    const auto found = std::find_if(all.begin(), all.end(), [&](const auto& entry) { return entry.first == state; });
    if (found == all.end()) {
        std::fprintf(stderr, "kelvra-vima-onboarding: no state %s\n", qPrintable(state));
        return 2;
    }
    const Fixture& f = found->second;
    QTemporaryDir scratch;
    AppModel model(serviceWiring(scratch, f.newsletter == "sending" ? silentService() : "http://127.0.0.1:9"));
    const fs::path home = model.home();
    if (f.granted) fs::create_directories(home / "Library/Mail");
    for (int i = 0; i < f.unreadable; ++i) {
        // A plain file where a protected folder belongs cannot be listed.
        fs::create_directories((home / DiskAccess::probes[i]).parent_path());
        std::ofstream(home / DiskAccess::probes[i]) << "";
    }
    model.setOnboarding(f.step);
    OnboardingPresenter presenter(&model, {.timer = {}, .videoFolders = {VIMA_RESOURCE_DIR}, .updater = f.updater});
    presenter.setAgreed(f.agreed);
    for (int i = 0; i < f.tourPage; ++i) presenter.tourNext();
    presenter.setEmail(QString::fromStdString(f.email));
    if (f.newsletter != "idle") presenter.send();

    auto view = flowView(presenter);
    if (!view) return 1;
    view->show();
    int status = 1;
    auto grab = [&] {
        const QImage image = grabSettled(*view);
        status = image.save(out) ? 0 : 1;
        if (status) std::fprintf(stderr, "kelvra-vima-onboarding: cannot write %s\n", qPrintable(out));
        app.quit();
    };
    if (f.newsletter == "note") {
        QObject::connect(&presenter, &OnboardingPresenter::changed, &app, [&] {
            if (!presenter.note().isEmpty()) QTimer::singleShot(300, &app, grab);
        });
    } else {
        QTimer::singleShot(300, &app, grab);
    }
    app.exec();
    return status;
}

int window(QGuiApplication& app) {
    QTemporaryDir scratch;
    AppModel model(serviceWiring(scratch, "http://127.0.0.1:9"));
    model.setOnboarding(1);
    OnboardingPresenter presenter(&model, {.timer = {}, .videoFolders = {VIMA_RESOURCE_DIR}, .updater = {}});
    QObject::connect(&presenter, &OnboardingPresenter::quitRequested, &app, &QGuiApplication::quit);
    QObject::connect(&model, &AppModel::onboardingChanged, &app, [&] {
        if (!model.onboarding()) {
            std::printf("kelvra-vima-onboarding: onboarded\n");
            app.quit();
        }
    });
    auto view = flowView(presenter);
    if (!view) return 1;
    view->show();
    return app.exec();
}

// Clicks the middle of the item named `name` as the pointer would.
bool click(QQuickView& view, const char* name) {
    auto* item = view.rootObject()->findChild<QQuickItem*>(QString::fromLatin1(name));
    if (!item || !item->isVisible() || !item->isEnabled()) return false;
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const QPointF global = view.mapToGlobal(at);
    // Far apart, so that no two clicks make a double click.
    static int clock = 1000;
    qt_handleMouseEvent(&view, at, global, Qt::NoButton, Qt::NoButton, QEvent::MouseMove, Qt::NoModifier, clock += 1000);
    qt_handleMouseEvent(&view, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, Qt::NoModifier,
                        clock += 50);
    qt_handleMouseEvent(&view, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, Qt::NoModifier,
                        clock += 50);
    QCoreApplication::processEvents();
    return true;
}

void pressReturn(QQuickView& view) {
    qt_handleKeyEvent(&view, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), false, 1);
    qt_handleKeyEvent(&view, QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), false, 1);
    QCoreApplication::processEvents();
}

// A first run from the terms to the end: each page is worked as a user
// would, once it is drawn; the film is watched to its end.
int walk(QGuiApplication& app, const QString& out) {
    QTemporaryDir scratch;
    AppModel model(serviceWiring(scratch, "http://127.0.0.1:9"));
    model.setOnboarding(1);
    OnboardingPresenter presenter(&model, {.timer = {}, .videoFolders = {VIMA_RESOURCE_DIR}, .updater = {}});
    auto view = flowView(presenter);
    if (!view) return 1;
    view->show();
    view->requestActivate();

    int status = 1;
    QStringList seen;
    auto fail = [&](const QString& why) {
        std::fprintf(stderr, "kelvra-vima-onboarding: %s (pages: %s)\n", qPrintable(why), qPrintable(seen.join(' ')));
        grabSettled(*view).save(out);
        app.quit();
    };
    // Only a guard against a flow that stops: it fails when no new page has
    // come for a minute, however slowly a loaded machine goes through them.
    // The longest page, the film, moves on by itself within twenty seconds.
    QString missing;
    QTimer stalled;
    stalled.setSingleShot(true);
    stalled.setInterval(60000);
    QObject::connect(&stalled, &QTimer::timeout, &app, [&] {
        fail(QStringLiteral("the flow stopped on ") + presenter.page() +
             (missing.isEmpty() ? QString() : QStringLiteral(" with nothing to press: ") + missing));
    });
    stalled.start();
    // One action per page, run a moment after the page is shown, and again
    // while the page stays: a page still being drawn has nothing to press yet.
    std::function<void()> act = [&] {
        const QString page = presenter.page();
        if (seen.isEmpty() || seen.last() != page) {
            seen << page;
            stalled.start();
        }
        if (!model.onboarding()) {
            status = model.settings().flag(QStringLiteral("onboarded")) ? 0 : 1;
            std::printf("kelvra-vima-onboarding: onboarded through %s\n", qPrintable(seen.join(' ')));
            grabSettled(*view).save(out);
            app.quit();
            return;
        }
        bool ok = true;
        if (page == QLatin1String("terms")) {
            if (!presenter.agreed()) {
                // Return does nothing before the box is ticked.
                pressReturn(*view);
                if (model.onboarding() != 1) return fail(QStringLiteral("Return passed the unticked box"));
                if (click(*view, "agree") && !presenter.agreed()) return fail(QStringLiteral("the box did not tick"));
            }
            ok = presenter.agreed() && click(*view, "next");
        } else if (page == QLatin1String("access")) {
            // The scratch home has no protected folder, so nothing to grant.
            ok = presenter.granted() ? click(*view, "begin") : click(*view, "skip");
        } else if (page == QLatin1String("video")) {
            ok = true;  // The film moves on by itself.
        } else if (page == QLatin1String("consent")) {
            pressReturn(*view);
        } else if (page == QLatin1String("tour")) {
            ok = click(*view, "tourNext");
        } else {
            ok = click(*view, "notNow");
        }
        missing = ok ? QString() : page;
        QTimer::singleShot(page == QLatin1String("video") ? 1000 : 300, &app, act);
    };
    QTimer::singleShot(500, &app, act);
    app.exec();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    loadBundledFonts();
    if (const QString lang = qEnvironmentVariable("KELVRA_VIMA_LANG"); !lang.isEmpty())
        Lang::setForced(lang.toStdString());
    const QStringList args = app.arguments();
    if (args.size() > 1 && args[1] == QLatin1String("--states")) {
        for (const auto& [name, unused] : fixtures()) std::printf("%s\n", qPrintable(name));
        return 0;
    }
    if (args.size() > 3 && args[1] == QLatin1String("--shot")) return shot(app, args[2], args[3]);
    if (args.size() > 2 && args[1] == QLatin1String("--walk")) return walk(app, args[2]);
    return window(app);
}
