// The Smart Vima page's presenter over a real model: its cards in each
// stage, its recommendations and what its buttons do.
#include <QCoreApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "SmartFixture.h"
#include "model/EngineFuture.h"
#include "screens/smart/SmartPresenter.h"

using namespace smartfixture;

namespace {

// Tests set the model's state first and call `show()` last, so the presenter reads that state when
// the model is attached. Only the settings-follow test changes the model afterwards.
struct Page : Smart {
    SmartPresenter presenter;
    using Smart::Smart;
    void show() { presenter.setModel(model.get()); }
    // Reads one role, by name, from the presenter's card list at `index`.
    QVariant card(int index, const char* role) { return presenter.cards()->at(index, QString::fromUtf8(role)); }
    QStringList column(RowList* rows, const char* role) {
        QStringList values;
        for (int i = 0; i < rows->count(); ++i) values << rows->at(i, QString::fromUtf8(role)).toString();
        return values;
    }
    // Lets the factors gathered off the main thread arrive.
    void settle() {
        // Each pass waits for the engine workers, then delivers their results. A delivered result
        // can start more work, so five rounds are run in case one round leaves work behind.
        for (int i = 0; i < 5; ++i) {
            engineWorkers().waitForDone();
            QCoreApplication::processEvents();
        }
    }
};

}  // namespace

TEST(SmartPresenter, TheWideCardOfEachRowFollowsTheRunningCard) {
    struct Case {
        int active;
        std::vector<bool> wide;
    };
    // Pairs a running card (−1 for none) with the expected wide flag of all five cards. Cards 0–2
    // and 3–4 each have one wide card: the running one if it is in that row, otherwise the row's
    // first card.
    const Case cases[] = {
        {-1, {true, false, false, true, false}}, {0, {true, false, false, true, false}},
        {1, {false, true, false, true, false}},  {2, {false, false, true, true, false}},
        {3, {true, false, false, true, false}},  {4, {true, false, false, false, true}},
    };
    for (const Case& c : cases)
        for (int i = 0; i < 5; ++i) EXPECT_EQ(SmartPresenter::wide(i, c.active), c.wide[i]) << c.active << " " << i;
}

TEST(SmartPresenter, WhileTheCheckupCardRunsTheCardBeforeIsFinishedAndTheOneAfterWaits) {
    Page p;
    // A single ticked item of 3000 bytes makes the cleanup card's figure "3 KB".
    p.model->setCategories({category("caches", {item("a", 3000)})});
    // Scanning at card 1 makes that card the running one: card 0 counts as finished and card 2 as
    // waiting.
    p.model->setSmart(SmartStage::scanning(1));
    p.show();
    EXPECT_EQ(p.presenter.stage(), "scanning");
    EXPECT_EQ(p.presenter.active(), 1);
    EXPECT_EQ(p.presenter.header(), "");
    EXPECT_TRUE(p.card(0, "finished").toBool());
    EXPECT_FALSE(p.card(0, "wide").toBool());
    EXPECT_EQ(p.card(0, "figure").toString(), "3 KB");
    EXPECT_TRUE(p.card(1, "running").toBool());
    EXPECT_TRUE(p.card(1, "wide").toBool());
    EXPECT_EQ(p.card(1, "looking").toString(), "Checking for threats...");
    EXPECT_FALSE(p.card(2, "finished").toBool());
    EXPECT_FALSE(p.card(2, "running").toBool());
    EXPECT_EQ(p.card(0, "title").toString(), "Cleanup");
    // `left(18)` is exactly the length of "Reading settings: ", so only the start of the line is
    // checked; the count after it may vary.
    EXPECT_EQ(p.presenter.phase().left(18), "Reading settings: ");
}

TEST(SmartPresenter, ASwitchedOffCardSaysSoInEveryStage) {
    for (const SmartStage stage : {SmartStage::scanning(0), SmartStage{SmartStage::Kind::results},
                                   SmartStage{SmartStage::Kind::done}}) {
        Page p;
        // The switch is stored before the model is shown. Card 2 must read off in all three stages
        // while card 3 stays on.
        p.f.settings->set(QStringLiteral("smart.performance"), false);
        p.model->setSmart(stage);
        p.show();
        EXPECT_FALSE(p.card(2, "on").toBool());
        EXPECT_TRUE(p.card(3, "on").toBool());
    }
}

// The settings window writes the switches into the store while the page is
// on screen: the cards and the recommendations follow at once, with no new
// visit.
TEST(SmartPresenter, TheCardsAndRecommendationsFollowTheSettingsWhileShown) {
    Page p;
    p.model->setSmart(SmartStage{SmartStage::Kind::results});
    HealthReport r;
    r.factors = std::set<Factor>{Factor::uptime, Factor::appsToUpdate};
    // A report with two factors gives two recommendations once the page is shown.
    p.model->setReport(r);
    p.show();
    ASSERT_TRUE(p.card(2, "on").toBool());
    ASSERT_EQ(p.presenter.recommendations()->count(), 2);

    // The steps run in order and build on each other. "smart.cleanup" drives card 0 and
    // "smart.performance" card 2. "recommendations" empties the list without touching the cards,
    // and turning performance back on does not bring the list back.
    struct Step {
        const char* key;
        bool on;
        std::vector<bool> cards;
        int recommendations;
    } const steps[] = {
        {"smart.performance", false, {true, true, false, true, true}, 2},
        {"smart.cleanup", false, {false, true, false, true, true}, 2},
        {"recommendations", false, {false, true, false, true, true}, 0},
        {"smart.performance", true, {false, true, true, true, true}, 0},
        {"recommendations", true, {false, true, true, true, true}, 2},
    };
    for (const Step& step : steps) {
        // No events are processed between the write and the reads, so the presenter must update as
        // soon as the setting changes.
        p.model->settings().set(QString::fromUtf8(step.key), step.on);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(p.card(i, "on").toBool(), step.cards[i]) << step.key << " " << i;
        EXPECT_EQ(p.presenter.recommendations()->count(), step.recommendations) << step.key;
    }
}

TEST(SmartPresenter, AfterRunTheCardsTellWhatRunDid) {
    struct Case {
        const char* name;
        SmartRun ran;
        bool threatLeft;
        const char* checkupLine;
        bool checkupReview;
    };
    // The first field of `SmartRun` shows as the cleanup figure (8000 gives "8 KB"), and the
    // second as the removed count in the checkup line.
    const Case cases[] = {
        {"removed three", {8000, 3}, false, "Removed: 3", false},
        {"removed none", {8000, 0}, false, "Done", true},
        // One could not be moved: it is still there to review.
        {"removed one, one left", {8000, 1}, true, "Removed: 1", true},
    };
    for (const Case& c : cases) {
        Page p;
        p.model->setCategories({category("caches", {item("a", 50'000)})});
        std::vector<ThreatMatch> left;
        // A threat still in the home after Run keeps the checkup card open to review, even though
        // one was removed.
        if (c.threatLeft) left.push_back(match(p.home("evil")));
        p.model->setReport(report(left));
        p.model->setSmartRan(c.ran);
        p.model->setSmart(SmartStage{SmartStage::Kind::done});
        p.show();
        EXPECT_TRUE(p.presenter.done()) << c.name;
        EXPECT_EQ(p.presenter.header(), "Nicely done. Your Mac is looking good.");
        // What Run cleaned, not what was offered.
        EXPECT_EQ(p.card(0, "figure").toString(), "8 KB") << c.name;
        EXPECT_EQ(p.card(0, "line").toString(), "Cleaned") << c.name;
        EXPECT_FALSE(p.card(0, "review").toBool()) << c.name;
        EXPECT_EQ(p.card(1, "line").toString(), c.checkupLine) << c.name;
        EXPECT_EQ(p.card(1, "review").toBool(), c.checkupReview) << c.name;
    }
}

TEST(SmartPresenter, TheResultsHeaderAndACardWithoutResult) {
    // A Korean page: the header, the cleanup line and the clutter card's title must all come out
    // in Korean.
    Page p("ko");
    p.model->setCategories({category("caches", {item("a", 10)})});
    p.model->setSmart(SmartStage{SmartStage::Kind::results});
    p.show();
    EXPECT_EQ(p.presenter.header(), "실행할 준비가 됐습니다. 찾은 내용은 이렇습니다:");
    EXPECT_EQ(p.card(0, "line").toString(), "청소할 정크");
    EXPECT_TRUE(p.card(0, "review").toBool());
    // No "large" category: the clutter card shows its badge and title only.
    EXPECT_FALSE(p.card(4, "hasValue").toBool());
    EXPECT_EQ(p.card(4, "title").toString(), "정리함");
}

TEST(SmartPresenter, TheButtonsGoToTheirPlaces) {
    Page p;
    p.show();
    // Each button moves the model to a place, except the last two: the access factor opens a
    // system settings URL through the fixture's opener, and the uptime factor raises exactly one
    // alert.
    p.presenter.viewLog();
    EXPECT_EQ(p.model->place(), Place::activity);
    // Card index 3 leads to the apps place.
    p.presenter.review(3);
    EXPECT_EQ(p.model->place(), Place::apps);
    p.presenter.follow(QStringLiteral("malwareDetected"));
    EXPECT_EQ(p.model->place(), Place::checkup);
    p.presenter.follow(QStringLiteral("noFullDiskAccess"));
    EXPECT_EQ(p.f.opener->opened,
              std::vector<std::string>{
                  "x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension?Privacy_AllFiles"});
    p.presenter.follow(QStringLiteral("uptime"));
    EXPECT_EQ(p.f.alerts->asked.size(), 1u);
}

// The row's Run starts Smart Vima: going to the page it sits on did nothing.
TEST(SmartPresenter, TheNotRunRecentlyRowStartsTheRun) {
    // This test builds its own model because it replaces two hooks. `smartCard` records each card
    // instead of scanning, and `pause` returns at once, so the whole run finishes inside
    // `follow()` with no event processing.
    ModelFixture f;
    ModelWiring w = f.wiring();
    std::vector<Place> ran;
    w.smartCard = [&](AppModel*, Place card) -> QCoro::Task<> {
        ran.push_back(card);
        co_return;
    };
    w.pause = [](std::chrono::nanoseconds) -> QCoro::Task<> { co_return; };
    auto model = std::make_unique<AppModel>(std::move(w));
    SmartPresenter presenter;
    presenter.setModel(model.get());
    presenter.follow(QStringLiteral("noSmartVimaRecently"));
    // Run visits every card in `smartVimaCards` once, then ends at the results stage on the
    // overview place.
    EXPECT_EQ(ran.size(), smartVimaCards.size());
    EXPECT_EQ(model->smart(), SmartStage{SmartStage::Kind::results});
    EXPECT_EQ(model->place(), Place::overview);
}

// Four factors are offered and three are shown, ranked by points. Uptime falls off as the lowest,
// while the other three are listed best first.
TEST(SmartPresenter, TheRecommendationsListTheBestRankedUpToTheLimit) {
    Page p;
    p.model->setSmart(SmartStage{SmartStage::Kind::results});
    HealthReport r;
    r.factors = std::set<Factor>{Factor::uptime, Factor::unusedApps, Factor::malwareDetected, Factor::appsToUpdate};
    p.model->setReport(r);
    p.show();
    EXPECT_EQ(p.column(p.presenter.recommendations(), "factor"),
              (QStringList{"malwareDetected", "appsToUpdate", "unusedApps"}));
    // The points use the minus sign U+2212, not a hyphen.
    EXPECT_EQ(p.column(p.presenter.recommendations(), "points"),
              (QStringList{QStringLiteral("\u2212100"), QStringLiteral("\u221220"), QStringLiteral("\u221210")}));
    EXPECT_EQ(p.column(p.presenter.recommendations(), "button"), (QStringList{"Review", "Update", "Review"}));
    // A new limit rebuilds the list at once; with zero, it is empty.
    p.presenter.setLimit(0);
    EXPECT_EQ(p.presenter.recommendations()->count(), 0);
}

// A report keeps the factors of the moment it was made: once the Trash is
// emptied, the card must not still ask to empty it.
TEST(SmartPresenter, TheFactorsAreGatheredAgainWhenTheCardAppears) {
    Page p;
    // The fixture home gets an uptime file and the model is given access. These are the state the
    // factors are gathered from again once the card appears.
    p.f.home.text("proc/uptime", "1000.5 10.5\n");
    p.model->setFda({true, 0});
    HealthReport r;
    r.factors = std::set<Factor>{Factor::trashOverfill, Factor::noFullDiskAccess};
    p.model->setReport(r);
    p.show();
    // The factors are gathered off the main thread, so the list is read only after the workers
    // finish and their results are delivered.
    p.settle();
    const QStringList shown = p.column(p.presenter.recommendations(), "factor");
    EXPECT_FALSE(shown.contains("trashOverfill")) << shown.join(",").toStdString();
    EXPECT_FALSE(shown.contains("noFullDiskAccess"));
    // The new set replaces the report's one: the two stale factors disappear, and a factor the old
    // report lacked now appears.
    EXPECT_TRUE(shown.contains("noSmartVimaRecently"));
}
