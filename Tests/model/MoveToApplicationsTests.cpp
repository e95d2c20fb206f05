/*
 * Tests MoveToApplications::offerIfNeeded, which looks at the running bundle's path, may ask
 * whether to move it into /Applications, and then drives an AppPlacement. The fake placement
 * records each step as a command-like string and fails the steps a test names, while the alerts
 * stub returns one fixed answer. Each fixture has its own settings file and forces English,
 * restoring the default language when destroyed. This lets the decline flag, the wording and the
 * order of steps be checked in isolation.
 */
#include "model/MoveToApplications.h"

#include <set>

#include <gtest/gtest.h>

#include "fixtures/ScratchFolder.h"
#include "foundation/Localization.h"
#include "model/Alerts.h"
#include "model/Settings.h"

namespace {

// Returns the same button index for every question; 0 is the first button, Move to Applications
// Folder.
class AnsweringAlerts final : public Alerts {
public:
    std::size_t answer = 0;
    std::vector<Alert> asked;
    std::size_t ask(const Alert& alert) override {
        asked.push_back(alert);
        return answer;
    }
};

// Records each step; a step named in `failing` fails with its own name.
class FakePlacement final : public AppPlacement {
public:
    std::string from;
    std::set<std::string> present;
    std::set<std::string> failing;
    std::vector<std::string> steps;
    std::string bundle() const override { return from; }
    bool exists(const std::string& path) const override { return present.contains(path); }
    std::optional<std::string> moveToTrash(const std::string& path) override { return step("trash " + path); }
    std::optional<std::string> copy(const std::string& a, const std::string& b) override {
        return step("copy " + a + " " + b);
    }
    std::optional<std::string> launch(const std::string& path) override { return step("open -n " + path); }
    void terminate() override { steps.push_back("terminate"); }

private:
    // Logs the step, and returns "<step> failed" only when that exact string is in failing;
    // otherwise it reports no error.
    std::optional<std::string> step(const std::string& name) {
        steps.push_back(name);
        if (failing.contains(name)) return name + " failed";
        return std::nullopt;
    }
};

struct MoveToApplicationsFixture {
    ScratchFolder scratch{"move"};
    std::shared_ptr<Settings> settings = Settings::file(QString::fromStdString((scratch / "settings.ini").string()));
    AnsweringAlerts alerts;
    FakePlacement placement;
    MoveToApplicationsFixture() { Lang::setForced(std::string("en")); }
    ~MoveToApplicationsFixture() { Lang::setForced(std::nullopt); }
    // Sets the bundle path the placement reports, then runs the offer with this fixture's
    // settings, alerts and placement.
    void offer(const std::string& from) {
        placement.from = from;
        MoveToApplications::offerIfNeeded(*settings, alerts, placement);
    }
};

TEST(MoveToApplications, IsNotOfferedInsideAnApplicationsFolderOrWithoutABundle) {
    // Already inside a system or user Applications folder, or a bare build path with no .app
    // bundle: no question is asked and no step is taken.
    for (const char* from : {"/Applications/Kelvra Vima.app", "/Users/me/Applications/Kelvra Vima.app",
                             "/home/me/build/kelvra-vima"}) {
        MoveToApplicationsFixture f;
        f.offer(from);
        EXPECT_TRUE(f.alerts.asked.empty()) << from;
        EXPECT_TRUE(f.placement.steps.empty()) << from;
    }
}

TEST(MoveToApplications, TheMoveReplacesAnOlderCopyAndLeavesADiskImageInPlace) {
    MoveToApplicationsFixture f;
    f.placement.present = {"/Applications/Kelvra Vima.app"};
    f.offer("/Volumes/Kelvra Vima/Kelvra Vima.app");
    ASSERT_EQ(f.alerts.asked.size(), 1U);
    EXPECT_EQ(f.alerts.asked[0].message, "Move to the Applications folder?");
    EXPECT_EQ(f.alerts.asked[0].information,
              "Kelvra Vima is running from /Volumes/Kelvra Vima. In the Applications folder it can update itself and "
              "opens like your other apps.");
    EXPECT_EQ(f.alerts.asked[0].buttons, (std::vector<std::string>{"Move to Applications Folder", "Do Not Move"}));
    // From a disk image, the older copy is trashed first, then the copy is made, launched, and
    // this process ends. The image's own bundle is never trashed.
    EXPECT_EQ(f.placement.steps,
              (std::vector<std::string>{"trash /Applications/Kelvra Vima.app",
                                        "copy /Volumes/Kelvra Vima/Kelvra Vima.app /Applications/Kelvra Vima.app",
                                        "open -n /Applications/Kelvra Vima.app", "terminate"}));

    MoveToApplicationsFixture downloads;
    downloads.offer("/Users/me/Downloads/Kelvra Vima.app");
    // From an ordinary folder, the copy comes before trashing the source, so the original is
    // trashed only after a successful copy.
    EXPECT_EQ(downloads.placement.steps,
              (std::vector<std::string>{"copy /Users/me/Downloads/Kelvra Vima.app /Applications/Kelvra Vima.app",
                                        "trash /Users/me/Downloads/Kelvra Vima.app",
                                        "open -n /Applications/Kelvra Vima.app", "terminate"}));
}

TEST(MoveToApplications, DecliningIsRememberedAndAFailedCopyAsksAgainNextTime) {
    MoveToApplicationsFixture f;
    // Answer 1 is Do Not Move. It is stored as moveDeclined, and the later offer from another path
    // asks nothing.
    f.alerts.answer = 1;
    f.offer("/Users/me/Downloads/Kelvra Vima.app");
    EXPECT_TRUE(f.settings->flag("moveDeclined"));
    f.offer("/Users/me/Desktop/Kelvra Vima.app");
    EXPECT_EQ(f.alerts.asked.size(), 1U);
    EXPECT_TRUE(f.placement.steps.empty());

    MoveToApplicationsFixture failing;
    failing.placement.failing = {"copy /Users/me/Downloads/Kelvra Vima.app /Applications/Kelvra Vima.app"};
    failing.offer("/Users/me/Downloads/Kelvra Vima.app");
    // The failed copy stops after one step. A second alert with only an OK button ends with that
    // step's failure text.
    ASSERT_EQ(failing.alerts.asked.size(), 2U);
    EXPECT_EQ(failing.alerts.asked[1].message, "Could not move Kelvra Vima");
    EXPECT_TRUE(failing.alerts.asked[1].information.ends_with(
        "\ncopy /Users/me/Downloads/Kelvra Vima.app /Applications/Kelvra Vima.app failed"));
    EXPECT_EQ(failing.alerts.asked[1].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(failing.placement.steps.size(), 1U);
    // A failure is not a decline, so the flag is not stored and the next launch offers the move
    // again.
    EXPECT_FALSE(failing.settings->stored("moveDeclined"));
}

TEST(MoveToApplications, ThisSystemNeverOffersTheMove) {
    MoveToApplicationsFixture f;
    auto running = AppPlacement::running();
    MoveToApplications::offerIfNeeded(*f.settings, f.alerts, *running);
    EXPECT_TRUE(f.alerts.asked.empty());
    // The real placement for this system offers nothing, and its copy returns error text rather
    // than succeeding.
    EXPECT_EQ(running->copy("/a.app", "/b.app").has_value(), true);
}

}  // namespace
