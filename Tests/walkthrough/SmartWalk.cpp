// Smart Vima on the generated home: started with the main button, its five
// cards waited for, then Run pressed with the main button; the figures
// change and the junk is gone from its places on disk.
#include <filesystem>
#include <vector>

#include <QTest>

#include "WindowDriver.h"
#include "design/DisplayText.h"
#include "shell/KelvraVimaApp.h"
#include "shell/ModelBridge.h"

namespace {

namespace fs = std::filesystem;

// The text of the item named `name` inside the shown card of `place`.
QString cardText(QQuickWindow& window, const QString& place, const QString& name) {
    const auto cards = findItems(window, [&](QQuickItem* item) {
        return item->objectName() == QStringLiteral("card-") + place && item->isVisible();
    });
    if (cards.isEmpty()) return {};
    QQuickItem* text = findItem(window, name, cards.first());
    return text && text->isVisible() ? text->property("text").toString() : QString();
}

bool there(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

void walkSmart(Walk& walk) {
    KelvraVimaApp shell(walk.wiring());
    if (!shell.showMain()) return walk.check(false, "the main window does not load");
    QQuickWindow& window = *shell.mainWindow();
    walk.check(QTest::qWaitForWindowExposed(&window), "the main window is never shown");
    walk.check(goTo(window, shell, QStringLiteral("overview")), "the sidebar does not show Smart Vima");
    QQuickItem* intro = findItem(window, QStringLiteral("smartIntro"));
    walk.check(intro && intro->isVisible(), "Smart Vima does not open on its intro");
    walk.shot(window, QStringLiteral("intro"));

    AppModel& model = shell.model();
    walk.check(click(window, findItem(window, QStringLiteral("mainButton"))), "the main button is missing");
    walk.check(model.smart().isScanning(), "the main button does not start Smart Vima");
    walk.check(waitFor([&] { return !cardText(window, QStringLiteral("cleanup"), QStringLiteral("looking")).isEmpty(); },
                       10000),
               "the running card does not say what it looks for");
    walk.shot(window, QStringLiteral("scanning"));
    walk.check(waitFor([&] { return model.smart().kind == SmartStage::Kind::results; }, 90000),
               "Smart Vima never reaches its results");
    QTest::qWait(200);
    walk.shot(window, QStringLiteral("results"));

    const QString offered = cardText(window, QStringLiteral("cleanup"), QStringLiteral("figure"));
    walk.check(!offered.isEmpty(), "the cleanup card shows no figure");
    walk.check(cardText(window, QStringLiteral("cleanup"), QStringLiteral("line")) == QStringLiteral("of junk to clean"),
               "the cleanup card does not say what its figure is");
    std::vector<std::string> junk;
    std::int64_t offeredBytes = 0;
    for (const CleanItem& item : model.smartJunk()) {
        offeredBytes += item.bytes;
        if (there(item.path)) junk.push_back(item.path);
    }
    walk.check(!junk.empty(), "Smart Vima found no junk on the generated home");
    std::vector<std::string> threats;
    for (const ThreatMatch& match : model.smartThreats()) threats.push_back(match.path);

    walk.check(shell.bridge().mainButton().title == QStringLiteral("Run"), "the results do not offer Run");
    walk.check(click(window, findItem(window, QStringLiteral("mainButton"))), "the main button is gone");
    walk.check(waitFor([&] { return model.smart().kind == SmartStage::Kind::done; }, 30000), "Run never ends");
    QTest::qWait(200);
    walk.shot(window, QStringLiteral("done"));

    walk.check(cardText(window, QStringLiteral("cleanup"), QStringLiteral("line")) == QStringLiteral("Cleaned"),
               "the cleanup card does not say it cleaned");
    walk.check(model.smartRan() && model.smartRan()->junk > 0, "Run cleaned nothing");
    walk.check(cardText(window, QStringLiteral("cleanup"), QStringLiteral("figure")) ==
                   QString::fromStdString(fileSize(model.smartRan() ? model.smartRan()->junk : 0)),
               "the cleanup card does not show what Run cleaned");
    for (const std::string& path : junk) walk.check(!there(path), "a cleaned file is still in its place");
    for (const std::string& path : threats) walk.check(!there(path), "a removed threat is still in its place");
    walk.check(model.smartRan() && model.smartRan()->threats == int(threats.size()),
               "Run does not count the threats it removed");
    walk.check(findItem(window, QStringLiteral("viewLog")) && findItem(window, QStringLiteral("viewLog"))->isVisible(),
               "the done page has no View Log");
    walk.check(click(window, findItem(window, QStringLiteral("viewLog"))), "View Log cannot be clicked");
    walk.check(shell.bridge().place() == QStringLiteral("activity"), "View Log does not open My Activity");
    walk.shot(window, QStringLiteral("activity"));

    // Back on Smart Vima, Done returns to the intro and a second run finds
    // less: what Run cleaned is no longer offered.
    walk.check(goTo(window, shell, QStringLiteral("overview")), "the sidebar does not go back to Smart Vima");
    walk.check(click(window, findItem(window, QStringLiteral("mainButton"))), "the main button is gone");
    walk.check(model.smart() == SmartStage{}, "Done does not return to the intro");
    walk.check(click(window, findItem(window, QStringLiteral("mainButton"))), "the main button is gone");
    walk.check(waitFor([&] { return model.smart().kind == SmartStage::Kind::results; }, 90000),
               "the second run never reaches its results");
    QTest::qWait(200);
    walk.shot(window, QStringLiteral("again"));
    std::int64_t leftBytes = 0;
    for (const CleanItem& item : model.smartJunk()) leftBytes += item.bytes;
    walk.check(leftBytes < offeredBytes, "the second run offers as much junk as the first");
    walk.check(cardText(window, QStringLiteral("cleanup"), QStringLiteral("figure")) != offered,
               "the cleanup card's figure does not change after Run");
}

const ScenarioEntry smart("smart", walkSmart);

}  // namespace
