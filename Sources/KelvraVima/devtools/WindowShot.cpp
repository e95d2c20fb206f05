// kv-window-shot OUT_DIR [STATE...]
// Renders the main window offscreen in each state it is asked for (all of
// them by default) into OUT_DIR/STATE.png. The model is the real one, on an
// empty temporary home, given its published values directly. Appearance,
// motion and language come from KELVRA_VIMA_APPEARANCE,
// KELVRA_VIMA_REDUCE_MOTION and KELVRA_VIMA_LANG, as for kv-shot.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <qcorotask.h>

#include "design/Grab.h"
#include "design/Fonts.h"
#include "foundation/Localization.h"
#include "model/Settings.h"
#include "shell/KelvraVimaApp.h"
#include "shell/ModelBridge.h"
#include "shell/WindowAlerts.h"

#include "shell/Plugins.h"

namespace {

CleanItem junk(const std::string& path, std::int64_t bytes) {
    return CleanItem{path, path, bytes, LeftoverKind::cache, true, {}, {}, {}};
}

// The Cleanup page with one cache found.
void junkFound(AppModel& m, std::int64_t bytes) {
    m.go(Place::cleanup);
    CacheCategory caches;
    caches.id = "caches";
    caches.items = {junk("/Users/me/Library/Caches/a", bytes)};
    m.setCategories({caches});
}

// A Protection report of every rule of the pack failed, each opened: the
// longest page the window shows.
void longReport(AppModel& m) {
    m.go(Place::checkup);
    HealthReport report;
    if (m.pack())
        for (const Rule& rule : m.pack()->rules) {
            RuleResult failed;
            failed.rule = rule;
            failed.status = CheckStatus::fail;
            report.results.push_back(failed);
        }
    report.apply({}, ThreatScan{});
    m.setReport(report);
    TextSet open;
    for (const RuleResult& each : report.results) open.insert(each.id());
    m.setOpenFindings(open);
}

void maintenancePane(AppModel& m) {
    m.go(Place::performance);
    m.setBackground(BackgroundScan{});
    m.setPerfOpen(std::string("maint"));
}

// Every state worth a look: the sidebar and its rail, each kind of main
// button, Start Over in both sidebar modes and its question, and onboarding.
// A state whose name ends in "-end" is drawn with its page scrolled to its
// end, where the main button hangs over it.
const std::map<QString, std::function<void(AppModel&)>> states = {
    {"smart-intro", [](AppModel&) {}},
    {"smart-scanning", [](AppModel& m) { m.setSmart(SmartStage::scanning(2)); }},
    {"smart-done", [](AppModel& m) { m.setSmart({SmartStage::Kind::done}); }},
    {"cleanup-clean",
     [](AppModel& m) {
         junkFound(m, 3000000);
         m.setTicked({"/Users/me/Library/Caches/a"});
     }},
    // A multi-gigabyte clean under way: items and bytes done on the button.
    {"cleanup-cleaning",
     [](AppModel& m) {
         junkFound(m, 3120000000);
         m.setCleaning(CleanProgress{1234, 5678, 423900000, 3120000000});
     }},
    {"checkup-stop",
     [](AppModel& m) {
         m.go(Place::checkup);
         m.setChecking(true);
         m.setChecked(m.pack() ? int(m.pack()->rules.size()) / 3 : 0);
     }},
    {"performance-running",
     [](AppModel& m) {
         m.go(Place::performance);
         m.setMaintBusy(true);
     }},
    // The maintenance pane as this system's administrator prompt allows it,
    // as it opens and at its end, where the line under the tasks says why
    // some cannot run.
    {"performance-maintenance", maintenancePane},
    {"performance-maintenance-end", maintenancePane},
    {"apps-no-button",
     [](AppModel& m) {
         m.go(Place::apps);
         m.setApps({AppInfo{}});
     }},
    {"cloud-start-over",
     [](AppModel& m) {
         m.go(Place::cloud);
         m.setCloud(std::vector<CloudProvider>{});
     }},
    {"checkup-report-end", longReport},
    {"tools", [](AppModel& m) { m.go(Place::tools); }},
    {"settings", [](AppModel& m) { m.go(Place::settings); }},
    {"onboarding", [](AppModel& m) { m.setOnboarding(1); }},
};

// The Start Over question over the cloud page's results, drawn alone.
const QString startOverAlert = QStringLiteral("start-over-alert");
// The window while the question to empty the Trash bins waits, over the
// Cleanup page with junk ticked.
const QString trashQuestion = QStringLiteral("empty-trash-question");

// The window's own menu opened with the pointer, which rests on its button.
const QString menuOpen = QStringLiteral("window-menu");
// The whole window over a plain desktop: the card and its shadow.
const QString onDesktop = QStringLiteral("window-on-desktop");

// Scrolls every list and page under `item` to its end.
void scrollToEnd(QQuickItem* item) {
    for (QQuickItem* child : item->childItems()) {
        if (!child->isVisible()) continue;
        if (child->inherits("QQuickFlickable")) {
            const qreal end = child->property("originY").toReal() + child->property("contentHeight").toReal() +
                              child->property("bottomMargin").toReal() - child->height();
            child->setProperty("contentY", std::max<qreal>(0, end));
        }
        scrollToEnd(child);
    }
}

// The window's content; the room around the card for its shadow shows only
// over a desktop.
QImage windowPicture(QQuickWindow& window) {
    const auto* content = window.findChild<QQuickItem*>(QStringLiteral("root"));
    return content ? grabSettled(window, *content) : grabSettled(window);
}

// A shown tooltip of the window, or null.
QQuickItem* shownTip(QQuickItem* under) {
    for (QQuickItem* child : under->childItems()) {
        if (!child->isVisible()) continue;
        if (child->parent() && child->parent()->inherits("QQuickToolTip")) return child;
        if (QQuickItem* found = shownTip(child)) return found;
    }
    return nullptr;
}

// Clicks the menu button and leaves the pointer resting on it for as long
// as a tooltip takes to show.
void openMenuByPointer(QQuickWindow& window) {
    auto* button = window.findChild<QQuickItem*>(QStringLiteral("windowMenuButton"));
    if (!button || !QTest::qWaitForWindowActive(&window)) return;
    const QPoint over = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    QMouseEvent move(QEvent::MouseMove, QPointF(over), window.mapToGlobal(QPointF(over)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QGuiApplication::sendEvent(&window, &move);
    QTest::mouseClick(&window, Qt::LeftButton, {}, over);
    (void)QTest::qWaitFor([&] { return shownTip(window.contentItem()) != nullptr; }, 1500);
}

// Draws the question it is asked into `file`, or the main window while it
// waits when there is one, and answers its last button.
class PictureAlerts final : public Alerts {
public:
    explicit PictureAlerts(QString file) : file_(std::move(file)) {}
    std::size_t ask(const Alert& alert) override {
        std::vector<QAbstractButton*> buttons;
        const std::unique_ptr<QMessageBox> box = WindowAlerts::box(alert, buttons);
        if (window) {
            saved_ = windowPicture(*window).save(file_);
            return buttons.size() - 1;
        }
        box->show();
        QCoreApplication::processEvents();
        saved_ = box->grab().save(file_);
        return buttons.size() - 1;
    }
    bool saved() const { return saved_; }
    QQuickWindow* window = nullptr;

private:
    QString file_;
    bool saved_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: kv-window-shot OUT_DIR [STATE...]\n");
        return 2;
    }
    loadBundledFonts();
    if (const QString lang = qEnvironmentVariable("KELVRA_VIMA_LANG"); !lang.isEmpty()) Lang::setForced(lang.toStdString());
    const QDir out(args[1]);
    QDir().mkpath(out.path());
    QStringList wanted = args.mid(2);
    if (wanted.isEmpty()) {
        for (const auto& [name, set] : states) wanted.append(name);
        wanted.append(startOverAlert);
        wanted.append(trashQuestion);
        wanted.append(menuOpen);
        wanted.append(onDesktop);
    }

    int status = 0;
    for (const QString& name : wanted) {
        const bool alert = name == startOverAlert;
        const bool question = name == trashQuestion;
        const bool menu = name == menuOpen;
        const bool desktop = name == onDesktop;
        const auto state = states.find(alert             ? QStringLiteral("cloud-start-over")
                                       : question        ? QStringLiteral("cleanup-clean")
                                       : menu || desktop ? QStringLiteral("smart-intro")
                                                         : name);
        if (state == states.end()) {
            std::fprintf(stderr, "kv-window-shot: no state %s\n", qPrintable(name));
            status = 2;
            continue;
        }
        QTemporaryDir scratch;
        QDir(scratch.path()).mkpath(QStringLiteral("home"));
        ModelWiring wiring;
        wiring.env = Environment::standard();
        wiring.env.home = (scratch.path() + QStringLiteral("/home")).toStdString();
        wiring.support = (scratch.path() + QStringLiteral("/support")).toStdString();
        wiring.settings = Settings::file(scratch.path() + QStringLiteral("/settings.ini"));
        wiring.settings->set(QStringLiteral("onboarded"), true);
        wiring.arguments = {QStringLiteral("--no-engine")};
        const QString file = out.filePath(name + QStringLiteral(".png"));
        const auto picture = std::make_shared<PictureAlerts>(file);
        wiring.alerts = alert || question ? std::shared_ptr<Alerts>(picture) : Alerts::defaultButton();
        KelvraVimaApp shell(std::move(wiring));
        state->second(shell.model());
        if (!shell.showMain()) return 1;
        QEventLoop settle;
        // Two turns of the event loop for layout, images and canvases.
        QTimer::singleShot(200, &settle, &QEventLoop::quit);
        settle.exec();
        if (alert || question) {
            if (alert) shell.bridge().startOver();
            if (question) {
                picture->window = shell.mainWindow();
                QCoro::waitFor(shell.model().emptyTrashBins());
            }
            if (!picture->saved()) {
                std::fprintf(stderr, "kv-window-shot: cannot write %s\n", qPrintable(file));
                status = 1;
            }
            continue;
        }
        if (name.endsWith(QStringLiteral("-end"))) {
            if (auto* page = shell.mainWindow()->findChild<QQuickItem*>(QStringLiteral("page")))
                if (auto* shown = page->property("item").value<QQuickItem*>()) scrollToEnd(shown);
            QTimer::singleShot(200, &settle, &QEventLoop::quit);
            settle.exec();
        }
        if (menu) {
            openMenuByPointer(*shell.mainWindow());
            QTimer::singleShot(400, &settle, &QEventLoop::quit);
            settle.exec();
        }
        // The desktop shows through where the window is clear.
        if (desktop) shell.mainWindow()->setColor(QColor(0x9a, 0xa6, 0xb8));
        if (!(desktop ? grabSettled(*shell.mainWindow()) : windowPicture(*shell.mainWindow())).save(file)) {
            std::fprintf(stderr, "kv-window-shot: cannot write %s\n", qPrintable(file));
            status = 1;
        }
    }
    return status;
}
