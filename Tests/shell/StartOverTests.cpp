/*
 * Tests when the back action offers to start over, what it asks, and what it clears. Each check
 * builds a fresh ShellFixture and model, goes to a place, sets up state, and then calls backAction
 * with the fixture's alerts. The alerts record every question they are asked in `asked`, and
 * `answers` picks the button that is pressed. An empty optional means nothing is offered;
 * otherwise calling the returned action asks the question and acts on the answer.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ShellFixture.h"
#include "shell/MainButton.h"

namespace {

// The English question the start-over alert must match exactly. Its buttons come in this order, so
// answer index 1 is Cancel.
const Alert question{"Start over and clear these results?",
                     "These results are not kept, so you will need a new scan to find the items again.",
                     {"Start Over", "Cancel"}};

// One table row: `what` labels a failure, `set` runs after going to `place`, and `offered` says
// whether backAction returns an action.
struct StartOverCase {
    const char* what;
    Place place;
    std::function<void(AppModel&)> set;
    bool offered;
};

// Results alone are not enough: a place that is scanning, running or listening offers nothing even
// over results. My Clutter, Protection and Applications offer nothing even with data, while an
// empty cloud result still counts as a result.
const StartOverCase startOverCases[] = {
    {"Smart Vima before a scan", Place::overview, [](AppModel&) {}, false},
    {"Smart Vima scanning", Place::overview, [](AppModel& m) { m.setSmart(SmartStage::scanning(0)); }, false},
    {"Smart Vima with results", Place::overview, [](AppModel& m) { m.setSmart({SmartStage::Kind::results}); }, true},
    {"Smart Vima running", Place::overview, [](AppModel& m) { m.setSmart({SmartStage::Kind::running}); }, false},
    {"Smart Vima done", Place::overview, [](AppModel& m) { m.setSmart({SmartStage::Kind::done}); }, true},
    {"Cleanup before a scan", Place::cleanup, [](AppModel&) {}, false},
    {"Cleanup with results", Place::cleanup, [](AppModel& m) { m.setCategories({category("caches", {})}); }, true},
    {"Cleanup scanning over results", Place::cleanup,
     [](AppModel& m) {
         // Results are set first and a scan starts over them, so the busy state is what withholds
         // the offer.
         m.setCategories({category("caches", {})});
         m.setScanning(true);
     },
     false},
    {"Cleanup in review", Place::cleanup, [](AppModel& m) { m.setReviewing(true); }, true},
    {"My Clutter with results", Place::clutter, [](AppModel& m) { m.setCategories({category("large", {})}); },
     false},
    {"Durer Oded showing a folder", Place::spaceLens,
     [](AppModel& m) { m.setLensFolder(std::filesystem::path("/h")); }, true},
    {"Durer Oded listing a folder", Place::spaceLens,
     [](AppModel& m) {
         // A shown folder is offered, but listing it marks the lens busy, and that withholds the
         // offer.
         m.setLensFolder(std::filesystem::path("/h"));
         m.setLensBusy(true);
     },
     false},
    {"Cloud Cleanup with an empty result", Place::cloud,
     [](AppModel& m) { m.setCloud(std::vector<CloudProvider>{}); }, true},
    {"Cloud Cleanup before a scan", Place::cloud, [](AppModel&) {}, false},
    {"Protection with a report", Place::checkup, [](AppModel& m) { m.setReport(HealthReport{}); }, false},
    {"Applications with a selection", Place::apps, [](AppModel& m) { m.setSelectedApp(AppInfo{}); }, false},
    {"My Tools", Place::tools, [](AppModel&) {}, false},
    {"My Activity", Place::activity, [](AppModel&) {}, false},
    {"Settings", Place::settings, [](AppModel&) {}, false},
};

}  // namespace

// A new fixture for each row keeps one row's state out of the next. The model goes to the place
// before the row's setup runs.
TEST(StartOver, IsOfferedWhereThePlaceHasResultsToThrowAway) {
    for (const StartOverCase& c : startOverCases) {
        ShellFixture f;
        auto model = f.make();
        model->go(c.place);
        c.set(*model);
        EXPECT_EQ(backAction(*model, *f.alerts).has_value(), c.offered) << c.what;
    }
}

TEST(StartOver, CancelChangesNothing) {
    ShellFixture f;
    auto model = f.make();
    model->go(Place::cloud);
    model->setCloud(std::vector<CloudProvider>{CloudProvider{}});
    model->setCloudTicked({"/f"});
    // Scripts the second button, Cancel. The test then checks that the question was still asked
    // exactly once and that the cloud result and its ticks remain.
    f.alerts->answers = {1};
    (*backAction(*model, *f.alerts))();
    EXPECT_EQ(f.alerts->asked, std::vector<Alert>{question});
    EXPECT_TRUE(model->cloud().has_value());
    EXPECT_EQ(model->cloudTicked(), TextSet{"/f"});
}

// Left ticked, the items of the results thrown away would let the main
// button offer to act on the intro page on nothing shown.
TEST(StartOver, ClearsThePlaceResultsAndItsTicksSoTheButtonScansAgain) {
    // Each place's setup, with results and ticks in it, and a predicate that holds only once both
    // are empty.
    struct Clear {
        Place place;
        std::function<void(AppModel&)> set;
        std::function<bool(const AppModel&)> cleared;
    };
    const Clear clears[] = {
        {Place::cleanup,
         [](AppModel& m) {
             m.setCategories({category("caches", {item("/c/a")})});
             m.setTicked({"/c/a"});
             m.setResult(CleanResult{});
         },
         [](const AppModel& m) { return m.categories().empty() && !m.result() && m.ticked().empty(); }},
        {Place::spaceLens,
         [](AppModel& m) {
             m.setLensFolder(std::filesystem::path("/h"));
             m.setLensItems({LensItem{"/h/a", 10, false, false}});
             m.setLensTicked({"/h/a"});
         },
         [](const AppModel& m) { return !m.lensFolder() && m.lensItems().empty() && m.lensTicked().empty(); }},
        {Place::cloud,
         [](AppModel& m) {
             m.setCloud(std::vector<CloudProvider>{CloudProvider{}});
             m.setCloudTicked({"/f"});
         },
         [](const AppModel& m) { return !m.cloud() && m.cloudTicked().empty(); }},
    };
    for (const Clear& c : clears) {
        ShellFixture f;
        auto model = f.make();
        model->go(c.place);
        c.set(*model);
        (*backAction(*model, *f.alerts))();
        EXPECT_EQ(f.alerts->asked, std::vector<Alert>{question}) << name(c.place);
        EXPECT_TRUE(c.cleared(*model)) << name(c.place);
        // Once the results are cleared, the main button is back to Scan and the back action offers
        // nothing, so a second start over cannot be asked for.
        EXPECT_EQ(mainButton(*model)->title, "Scan") << name(c.place);
        EXPECT_FALSE(backAction(*model, *f.alerts)) << name(c.place);
    }
}

// No `go` call is made here: setting the Smart Vima stage alone is enough for an offer, and after
// the answer the stage equals a default SmartStage.
TEST(StartOver, SmartVimaReturnsToItsIntroAfterAsking) {
    ShellFixture f;
    auto model = f.make();
    model->setSmart({SmartStage::Kind::results});
    (*backAction(*model, *f.alerts))();
    EXPECT_EQ(f.alerts->asked.size(), 1u);
    EXPECT_EQ(model->smart(), SmartStage{});
}

// In review the back action only leaves the review: no question is asked, and the categories and
// ticks stay.
TEST(StartOver, LeavingTheReviewAsksNothingAndKeepsTheResults) {
    ShellFixture f;
    auto model = f.make();
    model->go(Place::cleanup);
    model->setCategories({category("caches", {item("/c/a")})});
    model->setTicked({"/c/a"});
    model->setReviewing(true);
    (*backAction(*model, *f.alerts))();
    EXPECT_TRUE(f.alerts->asked.empty());
    EXPECT_FALSE(model->reviewing());
    EXPECT_EQ(model->categories().size(), 1u);
    EXPECT_EQ(model->ticked(), TextSet{"/c/a"});
}

TEST(StartOver, AsksInKorean) {
    ShellFixture f;
    // The language is forced before the model is made, so the alert's question and buttons come
    // out in Korean.
    Lang::setForced(std::string("ko"));
    auto model = f.make();
    model->setSmart({SmartStage::Kind::done});
    (*backAction(*model, *f.alerts))();
    ASSERT_EQ(f.alerts->asked.size(), 1u);
    EXPECT_EQ(f.alerts->asked[0], (Alert{"이 결과를 지우고 처음부터 할까요?",
                                         "결과는 남지 않으므로 항목을 다시 찾으려면 새로 스캔해야 합니다.",
                                         {"처음부터", "취소"}}));
}
