// Protection through the window: a checkup of the generated home followed to
// its report, a planted file found and removed to the Trash with the main
// button, Return left to the hero, a failing check ignored until tomorrow,
// and a scroll request used once.
#include <chrono>
#include <filesystem>
#include <fstream>

#include <QDateTime>
#include <QTest>

#include "base/Shell.h"

#include "WindowDriver.h"
#include "shell/KelvraVimaApp.h"
#include "shell/ModelBridge.h"

namespace fs = std::filesystem;

namespace {

// A script that only exits, carrying in comments the two lines by which a
// published pattern of Mac malware knows an installer script; an agent
// starts it at login, as a real one would be started.
constexpr const char* kSample =
    "#!/bin/sh\n"
    "# A harmless sample for the known-threat scan; it only exits.\n"
    "# PIDS=`ps cax | grep installdp`\n"
    "# ${SCRIPT_DIR}/installdp ${FILE}\n"
    "exit 0\n";
constexpr const char* kSampleRule = "SnakeTurla_Installd_SH";

fs::path plant(const fs::path& home) {
    const fs::path sample = home / "Library/Application Support/Installd/installd.sh";
    writeFile(sample, kSample);
    fs::permissions(sample, fs::perms::owner_all);
    writeFile(home / "Library/LaunchAgents/com.example.installd.plist",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
          "  <key>Label</key><string>com.example.installd</string>\n"
          "  <key>ProgramArguments</key><array><string>" +
              sample.string() +
              "</string></array>\n"
              "  <key>RunAtLoad</key><true/>\n</dict></plist>\n");
    return sample;
}

// This system has none of the tools the checks read; the walk's own system
// folder has the two that the guest account and automatic login checks name,
// and the shell answers those two as a Mac with the guest account on and
// automatic login off would. Every other check's tool stays missing, and
// every other program runs for real.
class TwoChecksAnswered final : public CommandRunner {
public:
    explicit TwoChecksAnswered(std::shared_ptr<const CommandRunner> inner) : inner_(std::move(inner)) {}
    ShellResult run(const std::string& path, const std::vector<std::string>& args) const override {
        if (path != "/bin/zsh" || args.size() != 2 || args[0] != "-c") return inner_->run(path, args);
        if (args[1].find("GuestEnabled") != std::string::npos) return {"1\n", "", 0, false};
        if (args[1].find("autoLoginUser") != std::string::npos) return {"0\n", "", 0, false};
        return {"", "zsh: command not found", 127, false};
    }

private:
    std::shared_ptr<const CommandRunner> inner_;
};

ModelWiring withTwoChecks(ModelWiring wiring, const fs::path& root) {
    for (const char* tool : {"usr/bin/defaults", "usr/bin/grep"}) writeFile(root / tool, "");
    wiring.env.root = root;
    wiring.env.runnerFor = [inner = wiring.env.runnerFor](double timeout, std::shared_ptr<StopFlag> stop) {
        return std::make_shared<const TwoChecksAnswered>(inner(timeout, std::move(stop)));
    };
    return wiring;
}

QString str(QQuickItem* item, const char* property) { return item ? item->property(property).toString() : QString(); }

qreal scrolled(QQuickItem* page) {
    auto* report = page ? findItem(*page->window(), QStringLiteral("reportPage"), page) : nullptr;
    auto* flick = report ? report->property("contentItem").value<QQuickItem*>() : nullptr;
    return flick ? flick->property("contentY").toReal() : -1;
}

// The header of a finding row: the part a click opens and closes.
QQuickItem* header(QQuickItem* row) { return row && !row->childItems().isEmpty() ? row->childItems().first() : nullptr; }

bool endsChecking(AppModel& model) {
    return waitFor([&] { return !model.checking() && model.report(); }, 120000);
}

void walkCheckup(Walk& walk) {
    const fs::path home = QDir::homePath().toStdString();
    const fs::path sample = plant(home);
    const std::string threatKey = std::string("threat-") + kSampleRule + ":" + sample.string();

    // Beside the home, in the walk's scratch folder.
    KelvraVimaApp shell(withTwoChecks(walk.wiring(), home.parent_path() / "system"));
    if (!shell.showMain()) return walk.check(false, "the main window does not load");
    QQuickWindow& window = *shell.mainWindow();
    walk.check(QTest::qWaitForWindowExposed(&window), "the main window is never shown");
    AppModel& model = shell.model();

    // The intro, reached through the sidebar; its start is the round button.
    walk.check(goTo(window, shell, QStringLiteral("checkup")), "the sidebar does not show Protection");
    walk.check(!model.report(), "the generated home starts with a report");
    walk.check(shell.bridge().mainButton().title == QStringLiteral("Scan"), "the intro does not offer Scan");
    walk.shot(window, QStringLiteral("intro"));

    walk.check(click(window, findItem(window, QStringLiteral("mainButton"))), "the main button is not shown");
    walk.check(waitFor([&] { return model.checking(); }, 5000), "the main button does not start a checkup");
    walk.check(shell.bridge().mainButton().title == QStringLiteral("Stop"), "a running checkup does not offer Stop");
    walk.shot(window, QStringLiteral("checking"));
    walk.check(endsChecking(model), "the first checkup never reaches its report");

    // Again with the hero's button, over the report just made.
    QQuickItem* hero = findItem(window, QStringLiteral("hero"), shownPage(window));
    walk.check(hero && hero->isVisible(), "the report shows no hero");
    walk.shot(window, QStringLiteral("first-report"));
    const auto firstDate = model.report() ? model.report()->generatedAt : std::chrono::system_clock::time_point{};
    walk.check(click(window, findItem(window, QStringLiteral("again"), hero)), "the hero has no button");
    walk.check(waitFor([&] { return model.checking(); }, 5000), "the hero's button does not start a checkup");
    auto* presenter = shownPage(window) ? shownPage(window)->property("presenter").value<QObject*>() : nullptr;
    walk.check(presenter && str(hero, "sentence") == presenter->property("progress").toString() + ".",
               "the hero does not follow the running checkup");
    walk.shot(window, QStringLiteral("checking-over-report"));
    walk.check(endsChecking(model), "the checkup never reaches its report");
    walk.check(model.report() && model.report()->generatedAt >= firstDate, "the report is not the new one");

    // The hero's texts.
    const HealthReport report = *model.report();
    walk.check(report.score.has_value(), "the checkup of the generated home has no score");
    walk.check(str(hero, "big") == QString::number(report.score.value_or(-1)), "the hero does not show the score");
    walk.check(!str(hero, "word").isEmpty(), "the hero does not name the grade");
    const QString sentence = str(hero, "sentence");
    walk.check(sentence.startsWith(QStringLiteral("A file on this Mac matches a known Mac malware pattern.")),
               "the hero does not lead with the malware found");
    walk.check(sentence.contains(QStringLiteral(" 1 pass, 1 to fix.")), "the hero does not count one pass and one to fix");
    walk.check(sentence.contains(QStringLiteral(" %1 of %2 checks could not run.").arg(report.notRun()).arg(report.total())) &&
                   report.notRun() > 0,
               "the hero does not count the checks that could not run");
    walk.check(sentence.contains(QStringLiteral(" Checked ")), "the hero does not date the checkup");
    walk.check(str(findItem(window, QStringLiteral("again"), hero), "text") == QStringLiteral("Run again"),
               "the hero's button is not Run again");

    // The rule cards: one per category, each counting its rows.
    const auto cards = findItems(window, [](QQuickItem* i) { return i->objectName() == QStringLiteral("ruleCard"); },
                                 shownPage(window));
    walk.check(cards.size() == qsizetype(allRuleCategories.size()), "the page does not show one card per category");
    for (QQuickItem* card : cards)
        if (card->isVisible() && card->property("rows").value<QObject*>() &&
            card->property("rows").value<QObject*>()->property("count").toInt() > 0)
            walk.check(!str(card, "countLine").isEmpty(), "a rule card does not count its rows");

    // The planted file in the known-threats card.
    QQuickItem* threats = findItem(window, QStringLiteral("threats"), shownPage(window));
    QQuickItem* threatRow = findItem(window, QString::fromStdString(threatKey), threats);
    walk.check(threatRow && threatRow->isVisible(), "the planted file is not in the known-threats card");
    walk.check(str(threatRow, "sentence") == QStringLiteral("Matches known Mac malware: Snake (Turla) for macOS"),
               "the planted file's row does not name its family");
    if (bringIntoView(threatRow) && click(window, header(threatRow)))
        walk.check(model.openFindings().contains(threatKey), "the threat's row does not open");
    // The opened row fades in.
    QTest::qWait(400);
    walk.shot(window, QStringLiteral("threat-found"));
    if (auto* page = shownPage(window)) bringIntoView(findItem(window, QStringLiteral("hero"), page));

    // Return belongs to the hero: it checks again and removes nothing.
    walk.check(shell.bridge().mainButton().title == QStringLiteral("Remove"), "the main button does not offer Remove");
    window.requestActivate();
    walk.check(QTest::qWaitForWindowActive(&window), "the main window never takes the keyboard");
    QTest::keyClick(&window, Qt::Key_Return);
    walk.check(waitFor([&] { return model.checking(); }, 5000), "Return does not press the hero's button");
    walk.check(fs::exists(sample), "Return removed the planted file");
    walk.check(!model.canUndo(), "Return moved something to the Trash");
    walk.shot(window, QStringLiteral("return-checks-again"));
    walk.check(endsChecking(model), "the checkup started by Return never ends");

    // Remove, with the mouse on the main button.
    walk.check(shell.bridge().mainButton().title == QStringLiteral("Remove"), "the main button does not offer Remove");
    walk.check(click(window, findItem(window, QStringLiteral("mainButton"))), "the main button is not shown");
    walk.check(!fs::exists(sample), "Remove left the planted file in its place");
    const auto batch = model.trash().lastBatch();
    const bool recorded = batch && batch->records.size() == 1 && batch->records[0].original == sample.string() &&
                          fs::exists(batch->records[0].trashed) &&
                          fs::path(batch->records[0].trashed).parent_path() == home / ".Trash";
    walk.check(recorded, "the planted file is not in the Trash with its undo record");
    walk.check(model.canUndo(), "the removal cannot be undone");
    walk.check(!findItem(window, QString::fromStdString(threatKey), threats), "the removed file is still listed");
    walk.check(model.threatNote().value_or("").starts_with("Moved to the Trash."), "the card does not say it moved");
    walk.check(shell.bridge().mainButton().title == QStringLiteral("Scan"), "the main button still offers Remove");
    walk.shot(window, QStringLiteral("removed"));

    // A failing check ignored until tomorrow through its row's menu moves
    // last in its card, without a new checkup.
    std::string ruleId;
    for (const RuleResult& result : model.report()->results)
        if (result.status == CheckStatus::fail && !result.isIgnored() && ruleId.empty()) ruleId = result.id();
    walk.check(ruleId == "guest-account", "the guest account check does not fail");
    if (ruleId.empty()) return;
    const QString rowName = QStringLiteral("rule-") + QString::fromStdString(ruleId);
    QQuickItem* row = findItem(window, rowName, shownPage(window));
    walk.check(bringIntoView(row) && click(window, header(row)), "the failing check's row is not shown");
    walk.check(model.openFindings().contains(ruleId), "the failing check's row does not open");
    walk.check(click(window, findItem(window, QStringLiteral("ignoreMenu"), row)), "the row has no Ignore menu");
    walk.shot(window, QStringLiteral("ignore-menu"));
    const auto items = findItems(window, [](QQuickItem* i) {
        return i->inherits("QQuickMenuItem") && i->isVisible() && i->property("text").toString() == "Until tomorrow";
    });
    const auto generated = model.report()->generatedAt;
    walk.check(items.size() == 1 && click(window, items.first()), "the Ignore menu has no Until tomorrow");
    walk.check(!model.checking() && model.report()->generatedAt == generated, "ignoring ran a new checkup");
    walk.check(model.ignoredChecks().contains(ruleId), "the check is not ignored");
    const QDateTime midnight = QDate::currentDate().addDays(1).startOfDay();
    bool untilMidnight = false;
    for (const IgnoreList::Entry& entry : model.ignoreList().load())
        if (entry.id == ruleId && entry.until)
            untilMidnight = std::chrono::duration_cast<std::chrono::seconds>(entry.until->time_since_epoch()).count() ==
                            midnight.toSecsSinceEpoch();
    walk.check(untilMidnight, "Until tomorrow does not end at the next midnight");
    walk.check(str(findItem(window, QStringLiteral("hero"), shownPage(window)), "sentence")
                   .contains(QStringLiteral(" 1 check is ignored.")),
               "the hero does not count the ignored check");
    row = findItem(window, rowName, shownPage(window));
    walk.check(row && str(row, "trailing") == QStringLiteral("Ignored"), "the ignored row does not say so");
    // Last of its card, below every other row there.
    QQuickItem* card = row ? row->parentItem() : nullptr;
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
    walk.check(waitFor([&] { return scrolled(shownPage(window)) > 0; }, 5000), "the page does not scroll to its card");
    walk.check(!model.scrollTo(), "the scroll request is not used up");
    walk.shot(window, QStringLiteral("scrolled-to-permissions"));
    walk.check(endsChecking(model), "the tool's checkup never ends");
    walk.check(goTo(window, shell, QStringLiteral("cleanup")), "the sidebar does not show Cleanup");
    walk.check(goTo(window, shell, QStringLiteral("checkup")), "the sidebar does not show Protection again");
    QTest::qWait(200);
    walk.check(scrolled(shownPage(window)) == 0, "the page scrolls again on a later visit");
    walk.shot(window, QStringLiteral("visited-again"));
}

const ScenarioEntry checkup("checkup", walkCheckup);

}  // namespace
