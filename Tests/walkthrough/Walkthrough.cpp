// window_walkthrough OUT_DIR
// The real application on the Mac home in $HOME, on a real display: opens
// the main window, goes to every place through the sidebar and the View
// commands, presses Ctrl+R and follows Smart Vima to its results, saving a
// picture of the window at each step into OUT_DIR. Run by scripts/walkthrough, which makes
// the home, the private folders and the display.
#include <cstdio>
#include <map>
#include <set>

#include <QApplication>
#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "design/Fonts.h"
#include "foundation/Localization.h"
#include "model/Settings.h"
#include "shell/KelvraVimaApp.h"
#include "shell/ModelBridge.h"

#include "shell/Plugins.h"

namespace {

// The sidebar's entries by place, found in the visual tree: a Repeater's
// delegates are not the QObject children of the items they sit in.
void collectEntries(QQuickItem* item, std::map<QString, QQuickItem*>& entries) {
    const QVariantMap data = item->property("modelData").toMap();
    if (data.contains(QStringLiteral("name"))) entries[data[QStringLiteral("name")].toString()] = item;
    for (QQuickItem* child : item->childItems()) collectEntries(child, entries);
}

int failures = 0;

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "walkthrough: %s\n", what);
    ++failures;
}

// A picture of some substance: more than a handful of colours.
bool saveShot(QQuickWindow& window, const QDir& out, const QString& name) {
    const QImage image = window.grabWindow();
    image.save(out.filePath(name + QStringLiteral(".png")));
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y));
    return colours.size() > 3;
}

QString pageTitle(QQuickWindow& window) {
    auto* page = window.findChild<QQuickItem*>(QStringLiteral("page"));
    auto* shown = page ? page->property("item").value<QQuickItem*>() : nullptr;
    auto* title = shown ? shown->findChild<QQuickItem*>(QStringLiteral("placeTitle")) : nullptr;
    return title ? title->property("text").toString() : QString();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (app.arguments().size() < 2) {
        std::fprintf(stderr, "usage: window_walkthrough OUT_DIR\n");
        return 2;
    }
    const QDir out(app.arguments()[1]);
    QDir().mkpath(out.path());
    loadBundledFonts();
    Lang::setForced(std::string("en"));

    ModelWiring wiring = ModelWiring::standard(app.arguments());
    wiring.settings->set(QStringLiteral("onboarded"), true);
    // Nothing is asked off this machine: no update look-ups.
    wiring.updateSources = Updates::Sources{.storeLookup = {}};
    wiring.caskFeed.clear();
    wiring.serviceBase = "http://127.0.0.1:9";
    wiring.alerts = Alerts::defaultButton();
    KelvraVimaApp shell(std::move(wiring));
    if (!shell.showMain()) return 1;
    QQuickWindow& window = *shell.mainWindow();
    check(QTest::qWaitForWindowExposed(&window), "the main window is never shown");
    check(saveShot(window, out, QStringLiteral("0-open")), "the opened window is blank");

    int step = 1;
    // Every place through its entry in the sidebar, clicked with the mouse.
    std::map<QString, QQuickItem*> entries;
    if (auto* sidebar = window.findChild<QQuickItem*>(QStringLiteral("sidebar"))) collectEntries(sidebar, entries);
    check(entries.size() == std::size_t(shell.bridge().places()->rowCount()), "the sidebar does not list every place");
    for (int row = 0; row < shell.bridge().places()->rowCount(); ++row) {
        const QModelIndex index = shell.bridge().places()->index(row);
        const QString place = index.data(PlaceList::NameRole).toString();
        QQuickItem* entry = entries[place];
        if (!entry) continue;
        const QPointF centre = entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
        QTest::qWait(50);
        check(shell.bridge().place() == place, "a sidebar entry does not show its place");
        // A place whose screen is still to come names itself.
        const QString title = pageTitle(window);
        check(title.isEmpty() || title == index.data(PlaceList::TitleRole).toString(), "a page names another place");
        check(saveShot(window, out, QStringLiteral("%1-%2").arg(step++).arg(place)), "a page is blank");
    }
    // And through the View commands, backwards so that each one moves.
    for (int row = shell.bridge().places()->rowCount() - 1; row >= 0; --row) {
        const QString place = shell.bridge().places()->index(row).data(PlaceList::NameRole).toString();
        check(shell.bridge().run(QStringLiteral("view.") + place), "a View command is missing");
        check(shell.bridge().place() == place, "a View command does not show its place");
    }

    shell.bridge().go(QStringLiteral("cleanup"));
    window.requestActivate();
    check(QTest::qWaitForWindowActive(&window), "the main window never takes the keyboard");
    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
    check(shell.bridge().place() == QStringLiteral("overview"), "Ctrl+R does not show Smart Vima");
    check(shell.model().smart() != SmartStage{}, "Ctrl+R does not start Smart Vima");
    check(shell.bridge().rail(), "the sidebar is not the rail while Smart Vima scans");
    check(saveShot(window, out, QStringLiteral("%1-smart-scanning").arg(step++)), "Smart Vima scanning is blank");
    const bool finished = QTest::qWaitFor(
        [&] { return shell.model().smart().kind == SmartStage::Kind::results; }, 45000);
    check(finished, "Smart Vima never reaches its results");
    check(shell.bridge().mainButton().title == QStringLiteral("Run"), "Smart Vima's results do not offer Run");
    check(saveShot(window, out, QStringLiteral("%1-smart-results").arg(step++)), "Smart Vima's results are blank");

    if (failures) std::fprintf(stderr, "walkthrough: %d failures; pictures in %s\n", failures, qPrintable(out.path()));
    return failures ? 1 : 0;
}
