// Protection through the window: a checkup of the generated home followed to
// its report, a planted file found and removed to the Trash with the main
// button, Return left to the hero, a failing check ignored until tomorrow,
// and a scroll request used once.
#include <chrono>
#include <filesystem>

#include <QDateTime>
#include <QTest>

#include "Steps.h"
#include "WindowDriver.h"
#include "shell/KelvraVimaApp.h"
#include "shell/ModelBridge.h"

namespace fs = std::filesystem;

namespace {

// Returns the report page's contentY, or -1 when the page, its reportPage or its contentItem is
// missing. The `> 0` and `== 0` checks below therefore both fail on a missing page.
qreal scrolled(QQuickItem* page) {
    auto* report = page ? findItem(*page->window(), QStringLiteral("reportPage"), page) : nullptr;
    auto* flick = report ? report->property("contentItem").value<QQuickItem*>() : nullptr;
    return flick ? flick->property("contentY").toReal() : -1;
}

void walkCheckup(Walk& walk) {
    const fs::path home = QDir::homePath().toStdString();
    // The threat sample is planted in the home the process sees, which is the walk's generated
    // home.
    const fs::path sample = steps::plantThreat(home);

    // Beside the home, in the walk's scratch folder.
    KelvraVimaApp shell(steps::withTwoChecks(walk.wiring(), home.parent_path() / "system"));
    // Records the failure and ends the walk, because no later step can run without the window.
    if (!shell.showMain()) return walk.check(false, "the main window does not load");
    QQuickWindow& window = *shell.mainWindow();
    walk.check(QTest::qWaitForWindowExposed(&window), "the main window is never shown");
    AppModel& model = shell.model();
    walk.check(!model.report(), "the generated home starts with a report");
    steps::checkupFirstReport(walk, shell, window);

    // Again with the hero's button, over the report just made.
    QQuickItem* hero = findItem(window, QStringLiteral("hero"), shownPage(window));
    // With no report, firstDate is the clock's epoch.
    const auto firstDate = model.report() ? model.report()->generatedAt : std::chrono::system_clock::time_point{};
    walk.check(click(window, findItem(window, QStringLiteral("again"), hero)), "the hero has no button");
    walk.check(waitFor([&] { return model.checking(); }, 30000), "the hero's button does not start a checkup");
    auto* presenter = shownPage(window) ? shownPage(window)->property("presenter").value<QObject*>() : nullptr;
    // While checking, the hero's sentence must be exactly the page presenter's progress text
    // followed by a period.
    walk.check(presenter && steps::str(hero, "sentence") == presenter->property("progress").toString() + ".",
               "the hero does not follow the running checkup");
    walk.shot(window, QStringLiteral("checking-over-report"));
    walk.check(steps::endsChecking(model), "the checkup never reaches its report");
    // The new report's time may equal the first one's, but it must not be earlier.
    walk.check(model.report() && model.report()->generatedAt >= firstDate, "the report is not the new one");

    // The hero's texts.
    const HealthReport report = *model.report();
    walk.check(report.score.has_value(), "the checkup of the generated home has no score");
    // A missing score compares as "-1".
    walk.check(steps::str(hero, "big") == QString::number(report.score.value_or(-1)), "the hero does not show the score");
    walk.check(!steps::str(hero, "word").isEmpty(), "the hero does not name the grade");
    const QString sentence = steps::str(hero, "sentence");
    walk.check(sentence.startsWith(QStringLiteral("A file on this Mac matches a known Mac malware pattern.")),
               "the hero does not lead with the malware found");
    walk.check(sentence.contains(QStringLiteral(" 1 pass, 1 to fix.")), "the hero does not count one pass and one to fix");
    // The counts come from the report itself, and at least one check must have been unable to run.
    walk.check(sentence.contains(QStringLiteral(" %1 of %2 checks could not run.").arg(report.notRun()).arg(report.total())) &&
                   report.notRun() > 0,
               "the hero does not count the checks that could not run");
    walk.check(sentence.contains(QStringLiteral(" Checked ")), "the hero does not date the checkup");
    walk.check(steps::str(findItem(window, QStringLiteral("again"), hero), "text") == QStringLiteral("Run again"),
               "the hero's button is not Run again");

    // The rule cards: one per category, each counting its rows.
    const auto cards = findItems(window, [](QQuickItem* i) { return i->objectName() == QStringLiteral("ruleCard"); },
                                 shownPage(window));
    // Cards are counted whether or not they are visible. Only visible cards with at least one row
    // must show a count line.
    walk.check(cards.size() == qsizetype(allRuleCategories.size()), "the page does not show one card per category");
    for (QQuickItem* card : cards)
        if (card->isVisible() && card->property("rows").value<QObject*>() &&
            card->property("rows").value<QObject*>()->property("count").toInt() > 0)
            walk.check(!steps::str(card, "countLine").isEmpty(), "a rule card does not count its rows");

    // The planted file in the known-threats card.
    steps::checkupThreatFound(walk, shell, window, sample);

    // Return belongs to the hero: it checks again and removes nothing.
    walk.check(shell.bridge().mainButton().title == QStringLiteral("Remove"), "the main button does not offer Remove");
    // The key press reaches the window only once it is active, so activation is awaited first.
    window.requestActivate();
    walk.check(QTest::qWaitForWindowActive(&window), "the main window never takes the keyboard");
    QTest::keyClick(&window, Qt::Key_Return);
    walk.check(waitFor([&] { return model.checking(); }, 30000), "Return does not press the hero's button");
    // Return must start a checkup while leaving the planted file in place and nothing to undo.
    walk.check(fs::exists(sample), "Return removed the planted file");
    walk.check(!model.canUndo(), "Return moved something to the Trash");
    walk.shot(window, QStringLiteral("return-checks-again"));
    walk.check(steps::endsChecking(model), "the checkup started by Return never ends");

    // Remove, with the mouse on the main button.
    steps::checkupRemoveThreat(walk, shell, window, sample);

    // A failing check ignored until tomorrow through its row's menu moves
    // last in its card, without a new checkup.
    std::string ruleId;
    for (const RuleResult& result : model.report()->results)
        if (result.status == CheckStatus::fail && !result.isIgnored() && ruleId.empty()) ruleId = result.id();
    walk.check(ruleId == "guest-account", "the guest account check does not fail");
    // Without a failing rule there is no row to open, so the steps below cannot run.
    if (ruleId.empty()) return;
    const QString rowName = QStringLiteral("rule-") + QString::fromStdString(ruleId);
    QQuickItem* row = findItem(window, rowName, shownPage(window));
    walk.check(bringIntoView(row) && click(window, steps::rowHeader(row)), "the failing check's row is not shown");
    walk.check(model.openFindings().contains(ruleId), "the failing check's row does not open");
    walk.check(click(window, findItem(window, QStringLiteral("ignoreMenu"), row)), "the row has no Ignore menu");
    walk.shot(window, QStringLiteral("ignore-menu"));
    // The search runs over the whole window rather than the shown page, and it keeps only visible
    // menu items whose text is Until tomorrow.
    const auto items = findItems(window, [](QQuickItem* i) {
        return i->inherits("QQuickMenuItem") && i->isVisible() && i->property("text").toString() == "Until tomorrow";
    });
    // The report time is taken before the click, to show afterwards that ignoring ran no new
    // checkup.
    const auto generated = model.report()->generatedAt;
    walk.check(items.size() == 1 && click(window, items.first()), "the Ignore menu has no Until tomorrow");
    walk.check(!model.checking() && model.report()->generatedAt == generated, "ignoring ran a new checkup");
    walk.check(model.ignoredChecks().contains(ruleId), "the check is not ignored");
    // The next local midnight. The saved entry's end time must equal it in whole seconds.
    const QDateTime midnight = QDate::currentDate().addDays(1).startOfDay();
    bool untilMidnight = false;
    for (const IgnoreList::Entry& entry : model.ignoreList().load())
        if (entry.id == ruleId && entry.until)
            untilMidnight = std::chrono::duration_cast<std::chrono::seconds>(entry.until->time_since_epoch()).count() ==
                            midnight.toSecsSinceEpoch();
    walk.check(untilMidnight, "Until tomorrow does not end at the next midnight");
    walk.check(steps::str(findItem(window, QStringLiteral("hero"), shownPage(window)), "sentence")
                   .contains(QStringLiteral(" 1 check is ignored.")),
               "the hero does not count the ignored check");
    // The row is looked up again after the change rather than reusing the earlier pointer.
    row = findItem(window, rowName, shownPage(window));
    walk.check(row && steps::str(row, "trailing") == QStringLiteral("Ignored"), "the ignored row does not say so");
    // Last of its card, below every other row there.
    QQuickItem* card = row ? row->parentItem() : nullptr;
    // Without a parent card the check fails. Otherwise any sibling named rule-… placed lower than
    // this row clears `last`.
    bool last = card != nullptr;
    if (card)
        for (QQuickItem* other : card->childItems())
            if (other != row && other->objectName().startsWith(QStringLiteral("rule-")) && other->y() > row->y())
                last = false;
    walk.check(last, "the ignored check does not move last in its card");
    bringIntoView(row);
    walk.shot(window, QStringLiteral("ignored"));

    // The Application Permissions tool asks the page to scroll to its card
    // once; a later visit starts at the top.
    walk.check(goTo(window, shell, QStringLiteral("tools")), "the sidebar does not show My Tools");
    QQuickItem* tool = findItem(window, QStringLiteral("tool-lock-opencheckup"), shownPage(window));
    walk.check(bringIntoView(tool) && click(window, findItem(window, QStringLiteral("open"), tool)),
               "My Tools does not list Application Permissions");
    walk.check(shell.bridge().place() == QStringLiteral("checkup"), "the tool does not open Protection");
    walk.check(waitFor([&] { return scrolled(shownPage(window)) > 0; }, 30000), "the page does not scroll to its card");
    // The scroll request must be cleared once the page has used it.
    walk.check(!model.scrollTo(), "the scroll request is not used up");
    walk.shot(window, QStringLiteral("scrolled-to-permissions"));
    walk.check(steps::endsChecking(model), "the tool's checkup never ends");
    walk.check(goTo(window, shell, QStringLiteral("cleanup")), "the sidebar does not show Cleanup");
    walk.check(goTo(window, shell, QStringLiteral("checkup")), "the sidebar does not show Protection again");
    // The wait is fixed because the scroll being checked is one that must not happen, so there is
    // nothing to poll for.
    QTest::qWait(200);
    // Zero means the page starts at the top; a missing page gives -1 and also fails.
    walk.check(scrolled(shownPage(window)) == 0, "the page scrolls again on a later visit");
    walk.shot(window, QStringLiteral("visited-again"));
}

const ScenarioEntry checkup("checkup", walkCheckup);

}  // namespace
