/*
 * Carries out the walkthrough helpers and the program's entry point. Each scenario registers
 * itself, from a static object in its own file, through ScenarioEntry into one map, and main runs
 * the scenario named by the first argument with a Walk made from the arguments and the output
 * folder. Walk counts failures from check and shot, and it numbers each picture with its own step
 * counter, so the file names sort in the order the pictures were taken. The finding, clicking and
 * scrolling helpers search the visual tree from the window's content item, and after each action
 * they let the event loop run for 50 ms.
 */
#include "design/Grab.h"
#include "WindowDriver.h"
#include "FirstFrame.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>

#include <QApplication>
#include <QTest>

#include "design/Fonts.h"
#include "foundation/Localization.h"
#include "model/Settings.h"
#include "shell/KelvraVimaApp.h"
#include "shell/ModelBridge.h"

#include "shell/Plugins.h"

namespace {

// The map is a function-local static, so it is built on first use. A registering object in another
// file can then reach it whatever order the files' statics are initialised in.
std::map<QString, Scenario>& scenarios() {
    static std::map<QString, Scenario> all;
    return all;
}

}  // namespace

// A second registration under the same name replaces the first.
ScenarioEntry::ScenarioEntry(const char* name, Scenario run) { scenarios()[QString::fromUtf8(name)] = std::move(run); }

void Walk::check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "walkthrough: %s\n", what);
    ++failures_;
}

// step_ starts at 0, so the first picture of a run is "0-<name>.png".
void Walk::shot(QQuickWindow& window, const QString& name) {
    QTest::qWait(50);
    // The main window's content, without the room around its card.
    const auto* content = window.findChild<QQuickItem*>(QStringLiteral("root"));
    // With no item named "root", the whole window is grabbed and checked.
    const QImage image = content ? grabSettled(window, *content) : grabSettled(window);
    image.save(out_.filePath(QStringLiteral("%1-%2.png").arg(step_++).arg(name)));
    // What the card shows: the shadow around it has shades of its own.
    QRect looked = image.rect();
    if (const auto* card = window.findChild<QQuickItem*>(QStringLiteral("card")); card && content) {
        // Image pixels per content unit. For example, an image 1600 wide of content 800 wide gives
        // 2, so the card's box is doubled into pixels and then cut to the image's bounds.
        const qreal scale = qreal(image.width()) / content->width();
        const QRectF box = card->mapRectToItem(content, QRectF(0, 0, card->width(), card->height()));
        looked = QRectF(box.topLeft() * scale, box.size() * scale).toAlignedRect() & image.rect();
    }
    // Every seventh pixel each way is sampled, and more than three distinct colours count as a
    // picture that shows something.
    std::set<QRgb> colours;
    for (int y = looked.top(); y <= looked.bottom(); y += 7)
        for (int x = looked.left(); x <= looked.right(); x += 7) colours.insert(image.pixel(x, y));
    if (colours.size() <= 3) {
        std::fprintf(stderr, "walkthrough: the picture %s is blank\n", qPrintable(name));
        ++failures_;
    }
}

ModelWiring Walk::wiring(bool onboarded) const { return frames::quietWiring(arguments_, onboarded); }

QList<QQuickItem*> findItems(QQuickWindow& window, const std::function<bool(QQuickItem*)>& pick, QQuickItem* root) {
    QList<QQuickItem*> found;
    frames::collect(root ? root : window.contentItem(), pick, found);
    return found;
}

QQuickItem* findItem(QQuickWindow& window, const QString& name, QQuickItem* root) {
    // Of several matches, the first in tree order wins.
    const auto found = findItems(window, [&](QQuickItem* item) { return item->objectName() == name; }, root);
    return found.isEmpty() ? nullptr : found.first();
}

bool click(QQuickWindow& window, QQuickItem* item) {
    // A hidden item is not clicked, so true always means a click was sent.
    if (!item || !item->isVisible()) return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    QTest::qWait(50);
    return true;
}

std::map<QString, QQuickItem*> sidebarEntries(QQuickWindow& window) {
    return frames::sidebarEntries(findItem(window, QStringLiteral("sidebar")));
}

double firstFrameAfterClick(QQuickWindow& window, QQuickItem* item) {
    return frames::firstFrameAfterClick(window, item);
}

bool goTo(QQuickWindow& window, KelvraVimaApp& shell, const QString& place) {
    const auto entries = sidebarEntries(window);
    const auto entry = entries.find(place);
    // This is false when the sidebar has no entry for the place, when the entry is hidden, or when
    // the bridge shows another place after the click.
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
    // The search climbs the parents to the nearest item that inherits QQuickFlickable.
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
    // Fewer than three arguments are treated like an unknown name: the usage line lists every
    // registered scenario and the program exits with 2.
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
    // The scenario records its failures in walk, and any failure makes the exit status 1.
    scenario->second(walk);
    if (walk.failures())
        std::fprintf(stderr, "walkthrough: %d failures; pictures in %s\n", walk.failures(), qPrintable(out.path()));
    return walk.failures() ? 1 : 0;
}
