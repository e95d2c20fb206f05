#include "design/Grab.h"
#include "WindowDriver.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <set>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "design/Fonts.h"
#include "foundation/Localization.h"
#include "model/Settings.h"
#include "shell/KelvraVimaApp.h"
#include "shell/ModelBridge.h"

#include "shell/Plugins.h"

namespace {

std::map<QString, Scenario>& scenarios() {
    static std::map<QString, Scenario> all;
    return all;
}

void collect(QQuickItem* item, const std::function<bool(QQuickItem*)>& pick, QList<QQuickItem*>& found) {
    if (pick(item)) found.append(item);
    for (QQuickItem* child : item->childItems()) collect(child, pick, found);
}

}  // namespace

ScenarioEntry::ScenarioEntry(const char* name, Scenario run) { scenarios()[QString::fromUtf8(name)] = std::move(run); }

void Walk::check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "walkthrough: %s\n", what);
    ++failures_;
}

void Walk::shot(QQuickWindow& window, const QString& name) {
    QTest::qWait(50);
    const QImage image = grabSettled(window);
    image.save(out_.filePath(QStringLiteral("%1-%2.png").arg(step_++).arg(name)));
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y));
    if (colours.size() <= 3) {
        std::fprintf(stderr, "walkthrough: the picture %s is blank\n", qPrintable(name));
        ++failures_;
    }
}

ModelWiring Walk::wiring(bool onboarded) const {
    ModelWiring wiring = ModelWiring::standard(arguments_);
    if (onboarded) wiring.settings->set(QStringLiteral("onboarded"), true);
    wiring.updateSources = Updates::Sources{.storeLookup = {}};
    wiring.caskFeed.clear();
    wiring.serviceBase = "http://127.0.0.1:9";
    wiring.alerts = Alerts::defaultButton();
    return wiring;
}

QList<QQuickItem*> findItems(QQuickWindow& window, const std::function<bool(QQuickItem*)>& pick, QQuickItem* root) {
    QList<QQuickItem*> found;
    collect(root ? root : window.contentItem(), pick, found);
    return found;
}

QQuickItem* findItem(QQuickWindow& window, const QString& name, QQuickItem* root) {
    const auto found = findItems(window, [&](QQuickItem* item) { return item->objectName() == name; }, root);
    return found.isEmpty() ? nullptr : found.first();
}

bool click(QQuickWindow& window, QQuickItem* item) {
    if (!item || !item->isVisible()) return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    QTest::qWait(50);
    return true;
}

std::map<QString, QQuickItem*> sidebarEntries(QQuickWindow& window) {
    std::map<QString, QQuickItem*> entries;
    QQuickItem* sidebar = findItem(window, QStringLiteral("sidebar"));
    if (!sidebar) return entries;
    for (QQuickItem* item : findItems(window, [](QQuickItem* i) {
             return i->property("modelData").toMap().contains(QStringLiteral("name"));
         }, sidebar))
        entries[item->property("modelData").toMap()[QStringLiteral("name")].toString()] = item;
    return entries;
}

double firstFrameAfterClick(QQuickWindow& window, QQuickItem* item) {
    if (!item || !item->isVisible()) return -1;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    // Hovering first, so that the frame timed is not the hover's.
    QTest::mouseMove(&window, centre.toPoint());
    QTest::qWait(50);
    // The render thread may still swap a frame synchronised before the
    // click; only a frame synchronised after it shows what the click made.
    std::atomic<bool> clicked = false, synced = false;
    std::atomic<qint64> drawnAt = -1;
    QElapsedTimer clock;
    const auto sync = QObject::connect(&window, &QQuickWindow::afterSynchronizing, &window, [&] {
        if (clicked) synced = true;
    }, Qt::DirectConnection);
    const auto swap = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (synced && drawnAt < 0) drawnAt = clock.elapsed();
    }, Qt::DirectConnection);
    clock.start();
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    clicked = true;
    window.update();
    const bool drawn = waitFor([&] { return drawnAt >= 0; }, 10000);
    QObject::disconnect(sync);
    QObject::disconnect(swap);
    return drawn ? double(drawnAt) : -1;
}

bool goTo(QQuickWindow& window, KelvraVimaApp& shell, const QString& place) {
    const auto entries = sidebarEntries(window);
    const auto entry = entries.find(place);
    if (entry == entries.end() || !click(window, entry->second)) return false;
    return shell.bridge().place() == place;
}

QString pageTitle(QQuickWindow& window) {
    auto* page = findItem(window, QStringLiteral("page"));
    auto* shown = page ? page->property("item").value<QQuickItem*>() : nullptr;
    auto* title = shown ? findItem(window, QStringLiteral("placeTitle"), shown) : nullptr;
    return title ? title->property("text").toString() : QString();
}

void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

bool waitFor(const std::function<bool()>& done, int ms) { return QTest::qWaitFor(done, ms); }

bool bringIntoView(QQuickItem* item) {
    if (!item) return false;
    QQuickItem* flick = item->parentItem();
    while (flick && !flick->inherits("QQuickFlickable")) flick = flick->parentItem();
    if (!flick) return false;
    auto* content = flick->property("contentItem").value<QQuickItem*>();
    const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
    const qreal room = flick->property("contentHeight").toReal() - flick->height();
    // A third of the way down, so that what opens under it shows too.
    flick->setProperty("contentY", std::clamp(top - flick->height() / 3, 0.0, std::max(0.0, room)));
    QTest::qWait(50);
    return true;
}

QQuickItem* shownPage(QQuickWindow& window) {
    auto* page = findItem(window, QStringLiteral("page"));
    return page ? page->property("item").value<QQuickItem*>() : nullptr;
}

// window_walkthrough SCENARIO OUT_DIR
// Runs one scenario on the Mac home in $HOME, on a real display, saving a
// picture at each step into OUT_DIR. Run by scripts/walkthrough, which makes
// the home, the private folders and the display.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const auto scenario = arguments.size() >= 3 ? scenarios().find(arguments[1]) : scenarios().end();
    if (scenario == scenarios().end()) {
        std::fprintf(stderr, "usage: window_walkthrough SCENARIO OUT_DIR; scenarios:");
        for (const auto& [name, run] : scenarios()) std::fprintf(stderr, " %s", qPrintable(name));
        std::fprintf(stderr, "\n");
        return 2;
    }
    const QDir out(arguments[2]);
    QDir().mkpath(out.path());
    loadBundledFonts();
    Lang::setForced(std::string("en"));
    Walk walk(arguments, out);
    scenario->second(walk);
    if (walk.failures())
        std::fprintf(stderr, "walkthrough: %d failures; pictures in %s\n", walk.failures(), qPrintable(out.path()));
    return walk.failures() ? 1 : 0;
}
