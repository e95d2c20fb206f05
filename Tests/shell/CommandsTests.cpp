/*
 * Tests the shell's menu commands. `menuCommands` builds the scan action plus one view item per
 * sidebar place from an `AppModel`, and `applicationCommands` wraps three plain callbacks.
 * `runCommand` finds a command by id and runs it, returning false when no command has that id. The
 * scan tests use a model whose Smart Vima cards and pauses end at once. They check what the scan
 * action does to the place, the Smart Vima stage and the fixture's recorded alerts, depending on
 * which scan is already running.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShellFixture.h"
#include "Waiting.h"
#include "shell/Commands.h"

namespace {

// Smart Vima's cards end at once and nothing waits.
std::unique_ptr<AppModel> quickModel(ShellFixture& f) {
    // Start from the fixture's wiring and swap only the two waits, so everything else the model
    // needs still comes from the fixture.
    ModelWiring w = f.wiring();
    w.smartCard = [](AppModel*, Place) -> QCoro::Task<> { co_return; };
    w.pause = [](std::chrono::nanoseconds) -> QCoro::Task<> { co_return; };
    return std::make_unique<AppModel>(std::move(w));
}

// The one alert the scan command should raise while the cleanup scans. Its button 0 keeps the
// running scan and button 1 aborts it, so an answer of {0} in a test means "continue".
const Alert scanRunning{"A scan is already in progress",
                        "Leave this module and stop the running scan? Nothing has been changed.",
                        {"Continue Scan", "Abort Current Scan"}};

}  // namespace

// Order matters: the scan action comes first, then the view items in sidebar order. Only the scan
// action carries a shortcut; each view item's shortcut is the empty string.
TEST(Commands, AreTheScanActionThenOneViewItemPerSidebarPlace) {
    ShellFixture f;
    auto model = f.make();
    struct Row {
        std::string id, menu, title, shortcut;
        // The defaulted comparison checks all four fields at once, so one mismatch in any field
        // fails the row.
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> rows;
    for (const Command& c : menuCommands(*model)) rows.push_back({c.id, c.menu, c.title, c.shortcut});
    const std::vector<Row> expected = {
        {"actions.scan", "Actions", "Scan", "Ctrl+R"},
        {"view.overview", "View", "Smart Vima", ""},
        {"view.cleanup", "View", "Cleanup", ""},
        {"view.checkup", "View", "Protection", ""},
        {"view.performance", "View", "Performance", ""},
        {"view.apps", "View", "Applications", ""},
        {"view.clutter", "View", "My Clutter", ""},
        {"view.spaceLens", "View", "Durer Oded", ""},
        {"view.cloud", "View", "Cloud Cleanup", ""},
        {"view.tools", "View", "My Tools", ""},
        {"view.activity", "View", "My Activity", ""},
    };
    // Asserting the sizes first keeps the indexed loop below from reading past the end of
    // `expected`.
    ASSERT_EQ(rows.size(), expected.size());
    // Streaming the id makes a failure name the row that differs.
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_TRUE(rows[i] == expected[i]) << rows[i].id;
}

TEST(Commands, TheApplicationsOwnAreSettingsTheMenuAndQuitWithTheirKeys) {
    int settings = 0, menu = 0, quit = 0;
    // Each callback only counts its calls, so the test can tell which action `runCommand` ran.
    const std::vector<Command> commands = applicationCommands([&] { ++settings; }, [&] { ++menu; }, [&] { ++quit; });
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].id + " " + commands[0].title + " " + commands[0].shortcut, "app.settings Settings... Ctrl+,");
    // The trailing space is the empty shortcut joined by the separator.
    EXPECT_EQ(commands[1].id + " " + commands[1].title + " " + commands[1].shortcut, "app.menu Kelvra Vima Menu ");
    EXPECT_EQ(commands[2].id + " " + commands[2].title + " " + commands[2].shortcut, "app.quit Quit Ctrl+Q");
    // Quit is never run here, so its counter must stay 0; that shows each id reaches only its own
    // callback.
    EXPECT_TRUE(runCommand(commands, "app.settings"));
    EXPECT_TRUE(runCommand(commands, "app.menu"));
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(menu, 1);
    EXPECT_EQ(quit, 0);
}

TEST(Commands, AViewItemShowsItsPlace) {
    ShellFixture f;
    auto model = f.make();
    const auto commands = menuCommands(*model);
    for (Place place : {Place::cleanup, Place::spaceLens, Place::activity, Place::overview}) {
        // The view ids are "view." followed by `name(place)`. Running each one must move the model
        // to that place, including back to overview.
        EXPECT_TRUE(runCommand(commands, "view." + std::string(name(place))));
        EXPECT_EQ(model->place(), place);
    }
    // Settings has a place but no view item, so its id is unknown, as is an id from another menu.
    EXPECT_FALSE(runCommand(commands, "view.settings"));
    EXPECT_FALSE(runCommand(commands, "file.newWindow"));
}

TEST(Commands, ScanShowsSmartVimaAndRunsIt) {
    ShellFixture f;
    auto model = quickModel(f);
    // Start away from overview, so the check below shows that the scan moves the model there.
    model->go(Place::cloud);
    ASSERT_TRUE(runCommand(menuCommands(*model), "actions.scan"));
    EXPECT_EQ(model->place(), Place::overview);
    // Nothing was scanning, so no alert may be raised.
    EXPECT_TRUE(f.alerts->asked.empty());
    // The quick model's cards end at once, so the Smart Vima scan can reach its results stage
    // inside the wait.
    EXPECT_TRUE(waitForSmart(*model, [&] { return model->smart().kind == SmartStage::Kind::results; }));
}

TEST(Commands, ScanWhileSmartVimaScansAsksNothingAndStartsNothing) {
    ShellFixture f;
    auto model = quickModel(f);
    // Smart Vima is already on its scanning stage. The command must leave the stage exactly as it
    // was, at card 1, rather than restart it.
    model->setSmart(SmartStage::scanning(1));
    runCommand(menuCommands(*model), "actions.scan");
    EXPECT_TRUE(f.alerts->asked.empty());
    EXPECT_EQ(model->smart(), SmartStage::scanning(1));
}

TEST(Commands, ScanWhileTheCleanupScansAsksAndKeepsTheScanWhenTheUserContinues) {
    ShellFixture f;
    auto model = quickModel(f);
    model->go(Place::cleanup);
    model->setScanning(true);
    // The scripted answer 0 picks "Continue Scan". The cleanup keeps scanning, the place stays
    // cleanup, and Smart Vima stays at its default stage.
    f.alerts->answers = {0};
    runCommand(menuCommands(*model), "actions.scan");
    EXPECT_EQ(f.alerts->asked, std::vector<Alert>{scanRunning});
    EXPECT_EQ(model->place(), Place::cleanup);
    EXPECT_TRUE(model->scanning());
    EXPECT_EQ(model->smart(), SmartStage{});
}
