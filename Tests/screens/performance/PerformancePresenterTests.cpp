/*
 * Tests PerformancePresenter, the bridge between the model and the Performance page. Page builds
 * the Actions fixture and attaches a presenter to its model. column and itemsOf read roles out of
 * the presenter's RowLists as strings or as nested lists. Most tests set model state, such as the
 * background scan, the ticked, run and failed tasks, the anchors and the open panes, and then read
 * the presenter's faces, tiles, task rows, scope rows and notes. The rest press the presenter's
 * buttons and pump the event loop until the model republishes, then check the fixture's
 * administrator, trash and opener records.
 */
#include "screens/performance/PerformancePresenter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "ActionsFixture.h"
#include "StartupFixtures.h"

namespace fs = std::filesystem;
using Scope = BackgroundItem::Scope;

namespace {

// The fixture's administrator answer and prompt flag pass straight through; tests that pass false
// for the prompt treat the system as having no administrator prompt.
struct Page : ::Actions {
    PerformancePresenter presenter;
    explicit Page(bool adminAnswer = true, bool prompt = true) : ::Actions(adminAnswer, {}, prompt) {
        // Attached in the body because the model exists only once the base is built.
        presenter.setModel(model.get());
    }
};

// Values come back through QVariant::toString, so booleans read as "true" and "false", and the
// expected lists below are written that way.
QStringList column(RowList& rows, const char* role) {
    QStringList values;
    for (int i = 0; i < rows.count(); ++i) values << rows.at(i, role).toString();
    return values;
}

// Looks up a scope row by its key and returns its nested list of items; gives nullptr when no row
// has that key or the value is not a RowList.
RowList* itemsOf(RowList& scopes, const QString& key) {
    for (int i = 0; i < scopes.count(); ++i)
        if (scopes.at(i, "key").toString() == key) return qobject_cast<RowList*>(scopes.at(i, "items").value<QObject*>());
    return nullptr;
}

}  // namespace

TEST(PerformancePresenter, FacesFollowTheModelAndIgnoreOtherScreensAnchors) {
    Page p;
    // Without a background scan the face stays intro, even with a pane named in the model.
    EXPECT_EQ(p.presenter.face(), "intro");
    p.model->setPerfOpen("maint");
    EXPECT_EQ(p.presenter.face(), "intro");
    p.model->setPerfOpen(std::nullopt);

    p.model->setBackground(scanOf({}));
    EXPECT_EQ(p.presenter.face(), "overview");
    // The Protection page's anchor, left behind, keeps the overview.
    p.model->setScrollTo("permissions");
    EXPECT_EQ(p.presenter.face(), "overview");
    // A foreign anchor is not passed on as a scroll target, so the view does not scroll to it.
    EXPECT_EQ(p.presenter.scrollTarget(), "");
    p.model->setScrollTo("background");
    EXPECT_EQ(p.presenter.face(), "pane");
    EXPECT_EQ(p.presenter.pane(), "items");
    EXPECT_EQ(p.presenter.scrollTarget(), "background");
    p.presenter.back();
    EXPECT_EQ(p.presenter.face(), "overview");
    // Back clears the model's anchor as well as the face, so the pane does not reopen on the next
    // read.
    EXPECT_EQ(p.model->scrollTo(), std::nullopt);

    struct Case {
        const char* tile;
        const char* opens;
        const char* pane;
    } const cases[] = {{"maint", "maint", "maint"}, {"login", "items", "items"}, {"background", "items", "items"}};
    for (const Case& c : cases) {
        p.presenter.review(c.tile);
        EXPECT_EQ(p.model->perfOpen(), std::optional<std::string>(c.opens));
        EXPECT_EQ(p.presenter.face(), "pane");
        EXPECT_EQ(p.presenter.pane(), c.pane);
        p.presenter.back();
        EXPECT_EQ(p.model->perfOpen(), std::nullopt);
    }
}

TEST(PerformancePresenter, TilesAndTasksFollowTheTicksAndTheLastRun) {
    Page p;
    p.model->setBackground(scanOf({startupItem(Scope::loginItem, "Notes", "/Applications/Notes.app"),
                                   startupItem(Scope::userAgent, "com.a", "/bin/a")}));
    // The first count, 3, is the default tick set seen in the next column (freeRAM, dns,
    // periodic); one login item and one user agent fill the other two tiles.
    EXPECT_EQ(column(*p.presenter.tiles(), "title"),
              (QStringList{"3 Maintenance Tasks Recommended", "1 Login Item", "1 Background Item"}));
    EXPECT_EQ(column(*p.presenter.tasks(), "key"),
              (QStringList{"freeRAM", "purgeable", "dns", "spotlight", "permissions", "mail", "periodic", "timeMachine"}));
    // mail is the only task that needs no administrator.
    EXPECT_EQ(column(*p.presenter.tasks(), "admin"),
              (QStringList{"true", "true", "true", "true", "true", "false", "true", "true"}));
    EXPECT_EQ(column(*p.presenter.tasks(), "ticked"),
              (QStringList{"true", "false", "true", "false", "false", "false", "true", "false"}));

    // 3 ticked, plus mail makes 4, minus freeRAM leaves 3; an unknown key changes nothing, so the
    // title still reads 3.
    p.presenter.tick("mail", true);
    p.presenter.tick("freeRAM", false);
    p.presenter.tick("nonsense", true);
    EXPECT_EQ(p.model->maintTicked(), (MaintenanceSet{MaintenanceTask::dns, MaintenanceTask::mail, MaintenanceTask::periodic}));
    EXPECT_EQ(p.presenter.tiles()->at(0, "title").toString(), "3 Maintenance Tasks Recommended");
    p.model->setMaintTicked({});
    EXPECT_EQ(p.presenter.tiles()->at(0, "title").toString(), "0 Maintenance Tasks Recommended");

    // One task failed; unticking it later keeps its tag until the next run.
    p.model->setMaintRan({MaintenanceTask::dns, MaintenanceTask::mail});
    p.model->setMaintFailed({{MaintenanceTask::mail, "Mail is open. Quit Mail and run it again."}});
    // Index 2 is dns, which ran and got Done; index 5 is mail, which ran but failed and got Not
    // done; the rest have no tag.
    EXPECT_EQ(column(*p.presenter.tasks(), "tag"), (QStringList{"", "", "Done", "", "", "Not done", "", ""}));
    EXPECT_EQ(p.presenter.tasks()->at(5, "tagTone").toString(), "warn");
    // A failure's message replaces the task's usual detail, while dns keeps the standard detail
    // text.
    EXPECT_EQ(p.presenter.tasks()->at(5, "detail").toString(), "Mail is open. Quit Mail and run it again.");
    EXPECT_EQ(p.presenter.tasks()->at(2, "detail").toString(),
              QString::fromStdString(MaintenanceTasks::detail(MaintenanceTask::dns)));
}

// Where no administrator can be asked, the administrator's tasks cannot be
// ticked and the tile counts only the tasks that can run.
TEST(PerformancePresenter, AdministratorsTasksCannotBeTickedWhereNoneCanBeAsked) {
    // With no prompt, only mail can run. So the default ticks are dropped and the tile counts 0.
    Page p(true, false);
    p.model->setBackground(scanOf({}));
    EXPECT_EQ(column(*p.presenter.tasks(), "canRun"),
              (QStringList{"false", "false", "false", "false", "false", "true", "false", "false"}));
    EXPECT_EQ(column(*p.presenter.tasks(), "ticked"),
              (QStringList{"false", "false", "false", "false", "false", "false", "false", "false"}));
    EXPECT_EQ(p.presenter.tiles()->at(0, "title").toString(), "0 Maintenance Tasks Recommended");

    // The purgeable tick is refused and the mail tick is taken, leaving index 5 as the only ticked
    // row and a singular title for the count of 1.
    p.presenter.tick("purgeable", true);
    p.presenter.tick("mail", true);
    EXPECT_FALSE(p.model->maintTicked().contains(MaintenanceTask::purgeable));
    EXPECT_EQ(column(*p.presenter.tasks(), "ticked").indexOf("true"), 5);
    EXPECT_EQ(p.presenter.tiles()->at(0, "title").toString(), "1 Maintenance Task Recommended");
}

// With the administrator the program wires itself with, the system's prompt
// program decides whether the administrator's tasks can be ticked, what the
// tile counts and what the line under the tasks promises.
TEST(PerformancePresenter, TheProgramsAdministratorCountsOnlyWhereThePromptProgramIs) {
    // Each case builds a fresh Page with the prompt flag off; only the true case then writes an
    // executable pkexec under the fixture home.
    struct Case {
        bool prompt;
        QStringList ticked;
        const char* tile;
        const char* note;
    } const cases[] = {
        {true, {"true", "false", "true", "false", "false", "false", "true", "false"}, "3 Maintenance Tasks Recommended",
         "Tasks marked Administrator ask for your password once, together."},
        {false, {"false", "false", "false", "false", "false", "false", "false", "false"},
         "0 Maintenance Tasks Recommended",
         "Tasks marked Administrator cannot run here: there is no administrator prompt on this system "
         "(/usr/bin/pkexec is missing)."},
    };
    for (const Case& c : cases) {
        Page p(true, false);
        // owner_all makes the script executable, which is what counts as a prompt program here.
        if (c.prompt) fs::permissions(p.home.text("usr/bin/pkexec", "#!/bin/sh\n"), fs::perms::owner_all);
        // The page is shown on the system as it now is.
        p.presenter.setModel(nullptr);
        // The file must exist before this reattach for the presenter to see it.
        p.presenter.setModel(p.model.get());
        p.model->setBackground(scanOf({}));
        EXPECT_EQ(column(*p.presenter.tasks(), "ticked"), c.ticked) << c.prompt;
        EXPECT_EQ(p.presenter.tiles()->at(0, "title").toString().toStdString(), c.tile) << c.prompt;
        EXPECT_EQ(p.presenter.maintNote().toStdString(), c.note) << c.prompt;
    }
}

// A prompt program that could ask nobody: once the tasks were not run for
// want of a prompt, the line under them no longer promises one, until a
// prompt is shown again (one the user dismissed was shown).
TEST(PerformancePresenter, TheLineUnderTheTasksSaysWhenThePromptCouldNotBeShown) {
    // The note before any run promises one password prompt for all administrator tasks.
    const std::string asks = "Tasks marked Administrator ask for your password once, together.";
    const std::string unshown = "Tasks marked Administrator cannot run for now: the administrator prompt could not be "
                                "shown when it was last asked for.";
    struct Step {
        int status;
        const char* said;
        const char* failure;
        // Refers to one of the two strings above, which outlive the array.
        const std::string& note;
    } const steps[] = {
        {127, noAuthority, "Not run: the administrator prompt could not be shown.", unshown},
        {126, promptDismissed, "Not run: the administrator password was not given.", asks},
        {127, noAgent, "Not run: the administrator prompt could not be shown.", unshown},
    };
    Page p(true, false);
    // Gives the prompt stub a dismissal before the first run, so the note starts out promising a
    // prompt.
    unansweredPrompt(p.home, 126, promptDismissed);
    p.model->setBackground(scanOf({}));
    p.model->setMaintTicked({MaintenanceTask::freeRAM});
    EXPECT_EQ(p.presenter.maintNote().toStdString(), asks);
    // A status of 127 means the prompt was not shown, and the note turns to unshown. A status of
    // 126 with a dismissal means it was shown, and the note goes back to asks. The note follows
    // only the last run.
    for (const Step& step : steps) {
        unansweredPrompt(p.home, step.status, step.said);
        QCoro::waitFor(p.model->runMaintenance());
        EXPECT_EQ(p.model->maintFailed(), (MaintenanceFailures{{MaintenanceTask::freeRAM, step.failure}})) << step.said;
        EXPECT_EQ(p.presenter.maintNote().toStdString(), step.note) << step.said;
    }
}

TEST(PerformancePresenter, TheStartupCardListsScopesRowsAndTheirStates) {
    Page p;
    BackgroundItem daemon = startupItem(Scope::systemDaemon, "com.d", "/usr/libexec/d", false, "Apple");
    daemon.path = "/Library/LaunchDaemons/com.d.plist";
    daemon.runAtLoad = true;
    // The fourth argument marks the item's program as missing; its path lies inside a Trash
    // folder.
    BackgroundItem gone = startupItem(Scope::userAgent, "com.gone", "/Users/mina/.Trash/Gone.app/gone", true);
    gone.owner = "Gone";
    gone.enabled = false;
    BackgroundScan scan = scanOf({daemon, gone});
    // These flags drive the managed, switches-read, other-places and unreadable lines checked
    // below.
    scan.managed = true;
    scan.switches = false;
    scan.otherPlaces = KnockKnock::State::missing;
    scan.unreadable = {"/Library/LaunchAgents"};
    p.model->setBackground(scan);

    // Two items, one of them missing, give the count sentence and then the missing sentence.
    EXPECT_EQ(p.presenter.summary(),
              "2 items can start a program without you opening it. 1 points to a program that is no longer on this Mac.");
    EXPECT_TRUE(p.presenter.managed());
    EXPECT_FALSE(p.presenter.switchesRead());
    EXPECT_EQ(p.presenter.otherPlacesReason().left(40), "KnockKnock, the program that lists shell");
    EXPECT_EQ(p.presenter.unreadableLine(), "1 entry could not be read.");
    EXPECT_EQ(p.presenter.ownStatus(),
              "Kelvra Vima itself is not registered to start at login and has no background helper.");
    // The three launchd scopes are listed even when empty: systemAgent has 0 items and is flagged
    // empty.
    EXPECT_EQ(column(*p.presenter.scopes(), "key"),
              (QStringList{"scope-userAgent", "scope-systemAgent", "scope-systemDaemon"}));
    EXPECT_EQ(column(*p.presenter.scopes(), "count"), (QStringList{"1", "0", "1"}));
    EXPECT_EQ(column(*p.presenter.scopes(), "empty"), (QStringList{"false", "true", "false"}));

    RowList* agents = itemsOf(*p.presenter.scopes(), "scope-userAgent");
    RowList* daemons = itemsOf(*p.presenter.scopes(), "scope-systemDaemon");
    ASSERT_TRUE(agents && daemons);
    EXPECT_EQ(agents->at(0, "programTag").toString(), "Program is in the Trash");
    EXPECT_EQ(agents->at(0, "programTone").toString(), "warn");
    EXPECT_EQ(agents->at(0, "startTag").toString(), "Off in System Settings");
    EXPECT_EQ(agents->at(0, "owner").toString(), "Gone");
    EXPECT_FALSE(agents->at(0, "on").toBool());
    // A missing user agent offers Move to Trash instead of Remove.
    EXPECT_TRUE(agents->at(0, "canTrash").toBool());
    EXPECT_FALSE(agents->at(0, "canRemove").toBool());
    // An unknown state shows as on.
    EXPECT_TRUE(daemons->at(0, "on").toBool());
    EXPECT_EQ(daemons->at(0, "programTag").toString(), "Signed by Apple");
    // runAtLoad with a state that is not off gives the login start tag.
    EXPECT_EQ(daemons->at(0, "startTag").toString(), "Starts at login");
    EXPECT_EQ(daemons->at(0, "switchLabel").toString(), "Starts com.d");
    EXPECT_EQ(daemons->at(0, "programLine").toString(), "/usr/libexec/d");

    // Expanded rows live in the model and survive a new list.
    p.presenter.toggle("scope-systemDaemon");
    p.model->setBackground(scanOf({daemon}));
    EXPECT_EQ(p.presenter.openKeys(), QStringList{"scope-systemDaemon"});
    p.presenter.toggle("scope-systemDaemon");
    EXPECT_TRUE(p.presenter.openKeys().isEmpty());
}

TEST(PerformancePresenter, RowButtonsCallTheModelAndTheListFollowsIt) {
    Page p;
    BackgroundItem daemon = startupItem(Scope::systemDaemon, "com.example.d", "/usr/libexec/d");
    daemon.path = "/Library/LaunchDaemons/com.example.d.plist";
    BackgroundItem agent = startupItem(Scope::userAgent, "com.example.mine", "/bin/sh");
    agent.path = p.home.file("Library/LaunchAgents/com.example.mine.plist", 10).string();
    BackgroundItem gone = startupItem(Scope::userAgent, "com.example.gone", "/opt/gone", true);
    gone.path = p.home.file("Library/LaunchAgents/com.example.gone.plist", 10).string();
    p.model->setBackground(scanOf({daemon, agent, gone}));

    // The switch asks the administrator, then the list says the item is off.
    p.presenter.switchItem(QString::fromStdString(daemon.id()), false);
    ASSERT_TRUE(p.model->background());
    // One deadline covers all three waits below, so the whole sequence has 30 seconds.
    const QDeadlineTimer deadline(30000);
    while (p.model->background()->items[0].enabled != false && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(p.administrator.lines.size(), 1u);
    // The recorded command quotes the label after the system domain.
    EXPECT_NE(p.administrator.lines[0].find("/bin/launchctl disable system/'com.example.d'"), std::string::npos)
        << p.administrator.lines[0];
    EXPECT_FALSE(itemsOf(*p.presenter.scopes(), "scope-systemDaemon")->at(0, "on").toBool());

    // Move to Trash takes the missing agent's property list away, off the
    // main thread, and the list follows.
    p.presenter.trashItem(QString::fromStdString(gone.id()));
    while (p.model->background()->items.size() != 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(fs::exists(gone.path));
    EXPECT_TRUE(fs::exists(p.trashed("com.example.gone.plist")));
    EXPECT_EQ(p.model->background()->items.size(), 2u);

    // Remove on the agent that is present also ends with its property list in the trash, and the
    // list drops to 1.
    p.presenter.removeItem(QString::fromStdString(agent.id()));
    while (p.model->background()->items.size() != 1 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(fs::exists(agent.path));
    EXPECT_TRUE(fs::exists(p.trashed("com.example.mine.plist")));

    // A row of a list the model no longer holds does nothing.
    p.presenter.switchItem(QString::fromStdString(agent.id()), true);
    // Still one line: no administrator call was made for the row that is gone.
    EXPECT_EQ(p.administrator.lines.size(), 1u);

    p.presenter.openLoginItems();
    // The login items button hands this settings URL to the opener and nothing else.
    EXPECT_EQ(p.opener->opened,
              std::vector<std::string>{"x-apple.systempreferences:com.apple.LoginItems-Settings.extension"});
}

TEST(PerformancePresenter, ScanProtectionAgainStartsNothingWhenGoingThereAskedAboutAScan) {
    // Continue Scan keeps the user here; Abort moves on but starts nothing.
    for (std::size_t answer : {0u, 1u}) {
        Page p;
        p.model->setBackground(scanOf({}));
        p.model->go(Place::performance);
        // With a startup scan running, the presenter asks the question first.
        p.model->setStartupScanning(true);
        p.alerts->answers = {answer};

        p.presenter.scanProtectionAgain();

        EXPECT_EQ(p.alerts->asked.size(), 1u);
        EXPECT_EQ(p.model->place(), answer == 0 ? Place::performance : Place::checkup);
        EXPECT_FALSE(p.model->checking());
    }
    Page p;
    p.model->setBackground(scanOf({}));
    p.model->go(Place::performance);
    // With no scan running, nothing is asked: the model goes to the checkup place and starts
    // checking right away.
    p.presenter.scanProtectionAgain();
    EXPECT_EQ(p.model->place(), Place::checkup);
    EXPECT_TRUE(p.model->checking());
    // Up to 60 seconds for the full check to finish before its outcome is read.
    const QDeadlineTimer deadline(60000);
    while (p.model->checking() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(p.model->checking());
    // This copy carries no outside lister: the card says so.
    ASSERT_TRUE(p.model->background());
    EXPECT_EQ(p.model->background()->otherPlaces, KnockKnock::State::missing);
    EXPECT_EQ(p.presenter.otherPlacesReason(),
              "KnockKnock, the program that lists shell start-up files, extensions, plugins and scripts, is not in this "
              "copy of Kelvra Vima.");
}
