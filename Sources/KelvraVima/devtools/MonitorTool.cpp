// kelvra-vima-monitor                 the popover in a tray popup where the
//                                     desktop has a tray, else in a window
// kelvra-vima-monitor --window        the popover in a 320-wide window
// kelvra-vima-monitor --live OUT.png  the window fed by this machine's
//                                     monitor about a scratch home, saved
//                                     once a reading is shown
// kelvra-vima-monitor --shot STATE OUT.png
//                                     one fixture state rendered offscreen
// kelvra-vima-monitor --states        the fixture states' names, in order
// A development program: the application shows the popover from its own
// menu-bar extra. Appearance and language come from KELVRA_VIMA_APPEARANCE
// and KELVRA_VIMA_LANG, as for kv-shot.
#include <algorithm>
#include <cstdio>
#include <vector>
#include <memory>

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include "design/Grab.h"
#include "design/Fonts.h"
#include "foundation/Localization.h"
#include "model/AppModel.h"
#include "model/Settings.h"
#include "screens/menubar/MonitorModel.h"
#include "screens/menubar/PopoverPresenter.h"
#include "ScratchWiring.h"

Q_IMPORT_QML_PLUGIN(KelvraVima_MenuBarPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_DesignPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_NativePlugin)

namespace {

constexpr std::int64_t GB = 1'000'000'000;

// A popover view bound to `presenter`, sized to its content's height.
std::unique_ptr<QQuickView> popoverView(PopoverPresenter& presenter, Qt::WindowFlags flags = Qt::Window) {
    auto view = std::make_unique<QQuickView>();
    view->setFlags(flags);
    view->setTitle(QStringLiteral("Kelvra Vima"));
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(view->engine());
    component.setData("import KelvraVima.MenuBar\nPopoverView {}\n", QUrl(QStringLiteral("file:///popover.qml")));
    auto* root = qobject_cast<QQuickItem*>(component.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return nullptr;
    }
    root->setProperty("presenter", QVariant::fromValue<QObject*>(&presenter));
    view->setContent(QUrl(), &component, root);
    auto fit = [v = view.get(), root] {
        root->setSize(QSizeF(root->implicitWidth(), root->implicitHeight()));
        v->resize(int(root->implicitWidth()), int(root->implicitHeight()));
    };
    QObject::connect(root, &QQuickItem::implicitHeightChanged, view.get(), fit);
    fit();
    QObject::connect(view.get(), &QWindow::visibleChanged, &presenter, [&presenter](bool visible) {
        if (visible)
            presenter.shown();
        else
            presenter.hidden();
    });
    return view;
}

Reading sampleReading() {
    Reading r;
    r.cpu = 0.374;
    r.memoryUsed = 0.629;
    r.diskFree = 245'300'000'000;
    r.diskTotal = 994'700'000'000;
    r.uptime = 3 * 86400 + 2 * 3600;
    r.trashBytes = 120'000'000;
    r.smartOK = true;
    r.wifiSecurity = "WPA2 Personal";
    r.bluetooth = {{"Magic Keyboard", 82}};
    return r;
}

HealthReport reportWith(std::optional<int> score) {
    HealthReport report;
    report.score = score;
    return report;
}

struct Fixture {
    std::optional<Reading> reading;
    std::optional<HealthReport> report;
    bool bigDisksOnly = true;
};

// In the order they are listed and rendered.
std::vector<std::pair<QString, Fixture>> fixtures() {
    std::vector<std::pair<QString, Fixture>> all;
    auto add = [&all](const char* name, Fixture fixture) { all.emplace_back(QString::fromLatin1(name), fixture); };
    add("waiting", {});
    add("noreport", {sampleReading(), std::nullopt});
    add("noscore", {sampleReading(), reportWith(std::nullopt)});
    const std::pair<const char*, int> grades[] = {
        {"excellent", 96}, {"good", 74}, {"fair", 52}, {"weak", 23}, {"atrisk", 0}};
    for (const auto& [name, score] : grades) add(name, {sampleReading(), reportWith(score)});

    Reading battery = sampleReading();
    battery.battery = 76;
    battery.charging = true;
    add("battery", {battery, reportWith(88)});
    Reading uptime = sampleReading();
    uptime.uptime = 5 * 3600 + 1200;
    add("uptime", {uptime, reportWith(88)});

    Reading troubled = sampleReading();
    troubled.bluetooth = {{"Magic Mouse", 12}, {"AirPods Pro", 9}};
    troubled.drives = {{"Backup", "/media/Backup", 50 * GB, 2000 * GB}};
    troubled.smartOK = false;
    troubled.wifiSecurity = "WEP";
    troubled.pressure = "warning";
    troubled.battery = 14;
    troubled.charging = false;
    troubled.trashBytes = 3 * GB;
    troubled.diskFree = 42 * GB;
    HealthReport infected = reportWith(38);
    infected.threats = ThreatScan{};
    infected.threats->matches = {ThreatMatch{"Adware_Generic", ThreatKind::malware, "Generic", "bundled",
                                             "/Users/me/Downloads/setup.pkg", std::nullopt}};
    add("issues", {troubled, infected});

    Reading drives = sampleReading();
    drives.drives = {{"Photo Stick", "/media/Photo Stick", 20 * GB, 64 * GB},
                     {"Just Under", "/media/Just Under", 90 * GB, 127'999'999'999},
                     {"Archive", "/media/Archive", 100 * GB, 128 * GB},
                     {"Time Machine Backups Drive", "/media/Time Machine", 1'200 * GB, 4'000 * GB}};
    add("drives-filtered", {drives, reportWith(88), true});
    add("drives-all", {drives, reportWith(88), false});
    return all;
}

int grabWhenDrawn(QApplication& app, QQuickView& view, const QString& out) {
    int status = 1;
    QTimer::singleShot(300, &app, [&] {
        const QImage image = grabSettled(view);
        status = image.save(out) ? 0 : 1;
        if (status) std::fprintf(stderr, "kelvra-vima-monitor: cannot write %s\n", qPrintable(out));
        app.quit();
    });
    app.exec();
    return status;
}

int shot(QApplication& app, const QString& state, const QString& out) {
    const auto all = fixtures();
    const auto found = std::find_if(all.begin(), all.end(), [&](const auto& entry) { return entry.first == state; });
    if (found == all.end()) {
        std::fprintf(stderr, "kelvra-vima-monitor: no state %s; the states are:", qPrintable(state));
        for (const auto& [name, unused] : all) std::fprintf(stderr, " %s", qPrintable(name));
        std::fprintf(stderr, "\n");
        return 2;
    }
    QTemporaryDir scratch;
    AppModel model(scratchWiring(scratch));
    model.settings().set(QStringLiteral("bigDisksOnly"), found->second.bigDisksOnly);
    model.setReport(found->second.report);
    MonitorModel monitor(model.home());
    monitor.setR(found->second.reading);

    PopoverPresenter presenter;
    presenter.setModel(&model);
    presenter.setMonitor(&monitor);
    auto view = popoverView(presenter);
    if (!view) return 1;
    // Shown without starting the readings: the fixture's are the ones drawn.
    QObject::disconnect(view.get(), &QWindow::visibleChanged, &presenter, nullptr);
    view->show();
    return grabWhenDrawn(app, *view, out);
}

// The application's model and this machine's monitor, as the menu-bar extra
// wires them.
struct Live {
    AppModel model;
    MonitorModel monitor{model.home()};
    PopoverPresenter presenter;
    explicit Live(ModelWiring wiring) : model(std::move(wiring)) {
        presenter.setModel(&model);
        presenter.setMonitor(&monitor);
        QObject::connect(&presenter, &PopoverPresenter::mainWindowRequested, [this] {
            std::printf("kelvra-vima-monitor: the main window would open at %s\n",
                        std::string(name(model.place())).c_str());
        });
    }
};

// This machine's monitor about a scratch home, so that a test may run it.
int live(QApplication& app, const QString& out) {
    QTemporaryDir scratch;
    Live live(scratchWiring(scratch));
    auto view = popoverView(live.presenter);
    if (!view) return 1;
    int status = 1;
    bool saving = false;
    auto save = [&] {
        if (saving || !live.presenter.hasReading()) return;
        saving = true;
        // One more turn for the tiles to lay out.
        QTimer::singleShot(300, &app, [&] {
            status = grabSettled(*view).save(out) ? 0 : 1;
            app.quit();
        });
    };
    // Listened to before the popover shows: showing it starts the readings,
    // and a first reading that is done at once arrives while it shows.
    QObject::connect(&live.presenter, &PopoverPresenter::changed, &app, save);
    view->show();
    // Only a guard against a monitor that never reads, well past what the
    // slowest machine takes.
    QTimer::singleShot(100'000, &app, [&] {
        std::fprintf(stderr, "kelvra-vima-monitor: no reading came\n");
        app.quit();
    });
    app.exec();
    return status;
}

int interactive(QApplication& app, bool window) {
    ModelWiring wiring = ModelWiring::standard(QApplication::arguments());
    // Ended after the popover's model, before the application object.
    SoundBank sounds((wiring.env.resources / "sounds").string());
    wiring.sounds = std::shared_ptr<SoundPlayer>(std::shared_ptr<SoundPlayer>(), &sounds);
    Live live(std::move(wiring));
    if (window || !QSystemTrayIcon::isSystemTrayAvailable()) {
        auto view = popoverView(live.presenter);
        if (!view) return 1;
        view->show();
        return app.exec();
    }
    // As a menu-bar extra: a click on the tray icon opens the popover under
    // it, and a click elsewhere closes it.
    auto popup = popoverView(live.presenter, Qt::Popup | Qt::FramelessWindowHint);
    if (!popup) return 1;
    QSystemTrayIcon tray(QIcon(QStringLiteral(":/kv/icons/monitor.svg")));
    tray.setToolTip(QStringLiteral("Kelvra Vima"));
    QObject::connect(&tray, &QSystemTrayIcon::activated, [&](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger) return;
        if (popup->isVisible()) {
            popup->hide();
            return;
        }
        const QRect icon = tray.geometry().isValid() ? tray.geometry() : QRect(QCursor::pos(), QSize(1, 1));
        QScreen* screen = QGuiApplication::screenAt(icon.center());
        const QRect area = screen ? screen->availableGeometry() : QRect();
        QPoint at(icon.center().x() - popup->width() / 2, icon.bottom() + 4);
        if (area.isValid()) {
            if (at.y() + popup->height() > area.bottom()) at.setY(icon.top() - popup->height() - 4);
            at.setX(std::clamp(at.x(), area.left(), area.right() - popup->width()));
        }
        popup->setPosition(at);
        popup->show();
        popup->requestActivate();
    });
    tray.show();
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    const bool offscreen = argc >= 2 && (QByteArray(argv[1]) == "--shot" || QByteArray(argv[1]) == "--states");
    if (offscreen && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (offscreen && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(true);
    loadBundledFonts();
    if (const QString lang = qEnvironmentVariable("KELVRA_VIMA_LANG"); !lang.isEmpty())
        Lang::setForced(lang.toStdString());
    const QStringList args = app.arguments();
    if (offscreen && args.size() == 4) return shot(app, args[2], args[3]);
    if (args.size() == 2 && args[1] == QStringLiteral("--states")) {
        for (const auto& [name, unused] : fixtures()) std::printf("%s\n", qPrintable(name));
        return 0;
    }
    if (args.size() == 3 && args[1] == QStringLiteral("--live")) return live(app, args[2]);
    if (args.size() <= 2 && (args.size() == 1 || args[1] == QStringLiteral("--window")))
        return interactive(app, args.size() == 2);
    std::fprintf(stderr,
                 "usage: kelvra-vima-monitor [--window | --live OUT.png | --shot STATE OUT.png | --states]\n");
    return 2;
}
