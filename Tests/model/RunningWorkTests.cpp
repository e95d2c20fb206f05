#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

#include "CleaningFixture.h"
#include "HeldPool.h"
#include "foundation/Localization.h"
#include "support/ForcedLanguage.h"
#include "support/LoopbackServer.h"

namespace {

// Starts every kind of operation, each held at its first wait, and checks
// that `stop` raises every one's flag.
void stopsEveryOperation(const std::function<void(std::unique_ptr<AppModel>&)>& stop) {
    CleaningFixture f;
    f.settings->set(QStringLiteral("includeFolders"), true);
    f.home.folder("Users/me/Downloads");
    ModelWiring wiring = f.cleaningWiring();
    // The checkup reads the rule pack the application ships, and asks a
    // service that refuses.
    wiring.env.resources = VIMA_RESOURCE_DIR;
    wiring.serviceBase = refusingBase();
    wiring.arguments = {QStringLiteral("--no-engine")};
    auto model = std::make_unique<AppModel>(std::move(wiring));

    struct Operation {
        const char* name;
        std::function<QCoro::Task<>(AppModel&)> start;
        std::function<std::shared_ptr<StopFlag>(AppModel&)> flag;
    };
    const auto scanFlag = [](AppModel& m) { return m.scanStop(); };
    const Operation operations[] = {
        // Waits for the answer to the first consent question.
        {"cleanup and clutter scan", [](AppModel& m) { return m.scanCleanup(true); }, scanFlag},
        {"checkup", [](AppModel& m) { return m.runCheckup(); }, [](AppModel& m) { return m.checkStop(); }},
        {"startup items", [](AppModel& m) { return m.scanStartup(); }, scanFlag},
        {"cloud scan", [](AppModel& m) { return m.scanCloud(); }, scanFlag},
        {"space map", [](AppModel& m) { return m.lens(m.home()); }, scanFlag},
    };
    std::vector<QCoro::Task<>> running;
    std::vector<std::shared_ptr<StopFlag>> flags;
    {
        // The work of each stays queued until after the stop.
        HeldPool held;
        for (const Operation& operation : operations) {
            running.push_back(operation.start(*model));
            flags.push_back(operation.flag(*model));
            ASSERT_TRUE(flags.back()) << operation.name;
        }
        stop(model);
        for (std::size_t at = 0; at < flags.size(); ++at)
            EXPECT_TRUE(flags[at]->stopped()) << operations[at].name;
    }
    for (QCoro::Task<>& each : running) QCoro::waitFor(std::move(each));
}

// The window's Stop stops everything, and quitting lets go of the model:
// either raises the flag of every operation under way at once, and each then
// ends by itself without waiting for the rest of its work.
TEST(RunningWork, StoppingAllAndLettingGoOfTheModelRaiseTheFlagOfEveryOperationUnderWay) {
    struct Stop {
        const char* name;
        std::function<void(std::unique_ptr<AppModel>&)> stop;
    };
    const Stop stops[] = {
        {"stop all", [](std::unique_ptr<AppModel>& m) { m->stopAll(); }},
        {"letting go", [](std::unique_ptr<AppModel>& m) { m.reset(); }},
    };
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.name);
        stopsEveryOperation(stop.stop);
    }
}

// A stop during the consent questions ends the scan there: the questions
// left are not asked and the engine scan does not start.
TEST(RunningWork, StoppingDuringAConsentQuestionEndsTheScan) {
    ForcedLanguage restore;
    Lang::setForced(std::string("en"));
    CleaningFixture f;
    f.settings->set(QStringLiteral("includeFolders"), true);
    ModelWiring wiring = f.cleaningWiring();
    std::vector<std::string> asked;
    wiring.folderConsent = [&asked](const std::filesystem::path& folder, const std::shared_ptr<StopFlag>& stop) {
        asked.push_back(folder.filename().string());
        // As the window's Stop, raised while the question waits.
        stop->stop();
        return FolderConsent::unanswered;
    };
    AppModel model(std::move(wiring));
    QCoro::waitFor(model.scanCleanup());
    EXPECT_EQ(asked, std::vector<std::string>{"Downloads"});
    EXPECT_EQ(model.stopNote(), std::string("The scan was stopped. Nothing was moved."));
    EXPECT_TRUE(model.foldersUnanswered().empty());
    EXPECT_TRUE(model.categories().empty());
    EXPECT_FALSE(model.scanning());
    EXPECT_FALSE(model.scanStop());
}

}  // namespace
