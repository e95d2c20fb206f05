/*
 * Tests the onboarding presenter's six-step flow (terms, disk access, film, consent, tour,
 * newsletter) against a fixture model. ManualTimer stands in for the presenter's repeating timers:
 * it records each requested timer with its interval and a liveness handle, so tests fire ticks on
 * demand and count the timers still held. Flow builds a fixture home whose Mail path is a plain
 * file, wires an AppModel, sets its onboarding step and then makes a presenter over it. Tests
 * press presenter buttons, then read the model's step, the page, texts, timers and stored
 * settings. Newsletter adds a loopback server that answers the sign-up POST, and each sign-up task
 * is driven to its end with QCoro::waitFor.
 */
#include "screens/onboarding/OnboardingPresenter.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ModelFixture.h"
#include "foundation/Localization.h"
#include "protection/FullDiskAccess.h"
#include "support/LoopbackServer.h"

namespace fs = std::filesystem;
using Reply = LoopbackServer::Reply;

namespace {

// Timers that tick only when the test says so.
struct ManualTimer {
    // One requested timer. `alive` watches the handle given to the presenter, so the entry counts
    // as running only while the presenter keeps that handle.
    struct Entry {
        std::chrono::seconds every;
        std::function<void()> tick;
        std::weak_ptr<void> alive;
    };
    std::vector<Entry> entries;

    // Hands the presenter a factory that never runs a clock of its own. The returned handle
    // becomes the presenter's Running value, and dropping it expires the entry.
    RepeatTimer timer() {
        return [this](std::chrono::seconds every, std::function<void()> tick) -> Running {
            // The int's value is never read; only the object's lifetime matters.
            auto handle = std::make_shared<int>(0);
            // Entries are never erased, so fire and live both skip expired ones instead.
            entries.push_back({every, std::move(tick), handle});
            return handle;
        };
    }
    // Ticks every live timer of this interval once; answers how many ticked.
    int fire(std::chrono::seconds every) {
        int ticked = 0;
        // Iterates over a copy because a tick may start a new timer, and push_back on `entries`
        // could reallocate the vector under the loop.
        const std::vector<Entry> now = entries;
        for (const Entry& e : now)
            if (e.every == every && !e.alive.expired()) {
                e.tick();
                ++ticked;
            }
        return ticked;
    }
    int live(std::chrono::seconds every) const {
        // Timers are let go after the current event.
        QCoreApplication::processEvents();
        int count = 0;
        // Each bool adds 0 or 1, so this counts the matching timers that are still held.
        for (const Entry& e : entries) count += e.every == every && !e.alive.expired();
        return count;
    }
};

// Members are destroyed in reverse order, so the presenter goes first, before the timers whose
// lambda captures `this` and before the model it points to.
struct Flow {
    ModelFixture f;
    std::unique_ptr<AppModel> model;
    ManualTimer timers;
    std::unique_ptr<OnboardingPresenter> presenter;

    // With `standardAdmin` the model has the administrator the program
    // wires itself with, over the fixture's system root.
    explicit Flow(std::optional<int> step, std::vector<fs::path> videoFolders = {"/nonexistent"},
                  std::optional<std::string> service = std::nullopt, bool standardAdmin = false) {
        // A Mac's Mail folder that the program may not read: Full Disk
        // Access is off until a test opens it.
        f.home.text("Library/Mail", "not a folder\n");
        // The fixture's wiring is taken by value and adjusted before the model is built from it.
        ModelWiring w = f.wiring();
        if (standardAdmin) standardAdministrator(w.env);
        // Without `service`, the base comes from refusingBase(); the Korean transport-failure test
        // relies on this default to make a sign-up fail.
        w.serviceBase = service.value_or(refusingBase());
        model = std::make_unique<AppModel>(std::move(w));
        // The step is set before the presenter exists, so the presenter starts on that page; tests
        // that change the step later make it react again.
        model->setOnboarding(step);
        // The default video folder "/nonexistent" holds no film, so with it the flow passes over
        // step 3.
        presenter = std::make_unique<OnboardingPresenter>(
            model.get(), OnboardingPresenter::Wiring{.timer = timers.timer(), .videoFolders = std::move(videoFolders), .updater = {}});
    }
    std::string page() const { return presenter->page().toStdString(); }
    // nullopt once the flow has ended.
    std::optional<int> step() const { return model->onboarding(); }
};

// Every test starts in English, and TearDown clears the forcing even if a test left Korean on.
struct English : testing::Test {
    void SetUp() override { Lang::setForced("en"); }
    void TearDown() override { Lang::setForced(std::nullopt); }
};

using OnboardingFlow = English;

// pageFor is static: steps 1 to 5 have their own pages, and any other value, nullopt included,
// maps to the newsletter.
TEST_F(OnboardingFlow, EachStepNumberHasItsPageAndEveryOtherOneTheNewsletter) {
    const std::pair<std::optional<int>, const char*> cases[] = {
        {1, "terms"}, {2, "access"}, {3, "video"}, {4, "consent"}, {5, "tour"},
        {6, "newsletter"}, {0, "newsletter"}, {7, "newsletter"}, {-1, "newsletter"}, {std::nullopt, "newsletter"},
    };
    // nullopt prints as -99, so its failure message differs from the -1 case.
    for (const auto& [step, page] : cases)
        EXPECT_EQ(OnboardingPresenter::pageFor(step).toStdString(), page) << step.value_or(-99);
}

// Each case builds a fresh Flow, so no press carries state into the next case.
TEST_F(OnboardingFlow, EachButtonMovesTheFlowOnOnlyFromItsOwnPage) {
    struct Case {
        int step;
        std::function<void(OnboardingPresenter&)> press;
        std::optional<int> after;
        const char* what;
    };
    // Tour arithmetic: seven pages mean six Nexts reach the last page and stay on step 5, and the
    // seventh Next finishes the tour and moves to step 6.
    const Case cases[] = {
        {1, [](OnboardingPresenter& p) { p.next(); }, 1, "Next without the box"},
        {1, [](OnboardingPresenter& p) { p.setAgreed(true); p.next(); }, 2, "Next with the box"},
        {1, [](OnboardingPresenter& p) { p.setAgreed(true); p.setAgreed(false); p.next(); }, 1, "box unticked again"},
        {1, [](OnboardingPresenter& p) { p.skipAccess(); p.tourNext(); p.notNow(); }, 1, "other pages' buttons"},
        {2, [](OnboardingPresenter& p) { p.skipAccess(); }, 3, "Skip for Now"},
        {2, [](OnboardingPresenter& p) { p.begin(); }, 2, "Begin without access"},
        {2, [](OnboardingPresenter& p) { p.allowAccess(); }, 2, "Allow stays"},
        {3, [](OnboardingPresenter& p) { p.videoEnded(); }, 4, "end of the film"},
        {3, [](OnboardingPresenter& p) { p.videoFailed(); }, 4, "a film that cannot play"},
        {4, [](OnboardingPresenter& p) { p.applyConsent(); }, 5, "Continue"},
        {5, [](OnboardingPresenter& p) { p.skipTour(); }, 6, "Skip Tour"},
        {5, [](OnboardingPresenter& p) { p.tourNext(); p.tourNext(); p.skipTour(); }, 6, "Skip Tour later"},
        {5, [](OnboardingPresenter& p) { for (int i = 0; i < 6; ++i) p.tourNext(); }, 5, "six Nexts"},
        {5, [](OnboardingPresenter& p) { for (int i = 0; i < 7; ++i) p.tourNext(); }, 6, "Done"},
        {6, [](OnboardingPresenter& p) { p.notNow(); }, std::nullopt, "Not Now"},
        {6, [](OnboardingPresenter& p) { p.send(); }, 6, "Subscribe without an address"},
    };
    for (const Case& c : cases) {
        // The film is there, so step 3 waits for it.
        Flow flow(c.step, {VIMA_RESOURCE_DIR});
        c.press(*flow.presenter);
        EXPECT_EQ(flow.step(), c.after) << c.what;
    }
}

TEST_F(OnboardingFlow, QuitIsAskedOnlyFromTheTermsAndFinishingIsStored) {
    Flow flow(1);
    int quits = 0;
    // The lambda counts each quitRequested emission, so the test sees whether quit() asked at all.
    QObject::connect(flow.presenter.get(), &OnboardingPresenter::quitRequested, [&] { ++quits; });
    flow.presenter->quit();
    EXPECT_EQ(quits, 1);

    // Off the terms page, quit emits nothing.
    flow.model->setOnboarding(6);
    flow.presenter->quit();
    EXPECT_EQ(quits, 1);
    flow.presenter->notNow();
    // notNow both ends the flow and stores the onboarded flag.
    EXPECT_TRUE(flow.f.settings->flag(QStringLiteral("onboarded")));

    // A flow left unfinished starts again from the box unticked.
    Flow again(1);
    again.presenter->setAgreed(true);
    // Leaving step 1 and coming back resets the box, even though setAgreed(true) was pressed.
    again.model->setOnboarding(2);
    again.model->setOnboarding(1);
    EXPECT_FALSE(again.presenter->agreed());
    // Read through the Qt property system, the same way the view reads it.
    EXPECT_FALSE(again.presenter->property("nextEnabled").toBool());
}

TEST_F(OnboardingFlow, EachPageShowsItsTitleInBothLanguages) {
    struct Case {
        int step;
        const char* english;
        const char* korean;
        const char* art;
    };
    // Step 3 has no case here; each case also names the art key shown beside the title.
    const Case cases[] = {
        {1, "Your privacy, in plain words", "개인정보 보호, 쉬운 말로", "overview"},
        {2, "Allow Full Disk Access", "전체 디스크 접근 허용", "cleanup"},
        {4, "Set up Kelvra Vima", "Kelvra Vima 설정", "tools"},
        {5, "Smart Vima in one click", "한 번에 스마트 비마", "overview"},
        {6, "Let's keep in touch", "소식을 받아 보세요", "activity"},
    };
    for (const Case& c : cases) {
        Flow flow(c.step);
        EXPECT_EQ(flow.presenter->title().toStdString(), c.english);
        EXPECT_EQ(flow.presenter->art().toStdString(), c.art);
        // The language is switched on the same presenter, so the title is looked up on each read.
        Lang::setForced("ko");
        EXPECT_EQ(flow.presenter->title().toStdString(), c.korean);
        Lang::setForced("en");
    }
}

TEST_F(OnboardingFlow, TheAgreementLinksTheTermsAndThePolicyOnTheMakersSite) {
    Flow flow(1);
    // The expected strings are built from site(), so they hold whatever the site is.
    const std::string site = OnboardingPresenter::site();
    EXPECT_EQ(flow.presenter->agreement().toStdString(), "I agree to the [Terms of Use](" + site +
                                                             "/terms) and have read the [Privacy Policy](" + site +
                                                             "/privacy).");
    Lang::setForced("ko");
    EXPECT_EQ(flow.presenter->agreement().toStdString(), "[이용 약관](" + site + "/terms)에 동의하며 [개인정보 처리방침](" +
                                                             site + "/privacy)을 확인했습니다.");
}

TEST_F(OnboardingFlow, TheAccessPageProbesAtOnceThenEveryTwoSecondsUntilAccessIsOn) {
    Flow flow(1, {VIMA_RESOURCE_DIR});
    flow.presenter->setAgreed(true);
    // Agreeing and pressing Next enters step 2, which probes at once and starts one poll timer.
    flow.presenter->next();

    // The Mail folder cannot be listed: not granted.
    EXPECT_EQ(flow.page(), "access");
    EXPECT_FALSE(flow.presenter->granted());
    EXPECT_EQ(flow.presenter->accessCaption().toStdString(),
              "1 protected folder cannot be read right now. This screen updates by itself once you switch Kelvra "
              "Vima on in System Settings.");
    // Exactly one poll timer runs while access is off.
    EXPECT_EQ(flow.timers.live(OnboardingPresenter::pollEvery), 1);
    EXPECT_EQ(OnboardingPresenter::pollEvery, std::chrono::seconds(2));

    // Plain files where folders belong cannot be listed.
    flow.f.home.file(std::string(DiskAccess::probes[0]), 10);
    flow.timers.fire(OnboardingPresenter::pollEvery);
    EXPECT_EQ(flow.model->fda(), (DiskAccess::Status{false, 2}));
    Lang::setForced("ko");
    EXPECT_EQ(flow.presenter->accessCaption().toStdString(),
              "지금 보호된 폴더 2개를 읽을 수 없습니다. 시스템 설정에서 Kelvra Vima를 켜면 이 화면이 저절로 바뀝니다.");
    Lang::setForced("en");

    // Clears the first two probe paths, then makes Library/Mail a real folder, so the next tick
    // finds nothing unreadable.
    for (int i = 0; i < 2; ++i) fs::remove(flow.f.home.root() / DiskAccess::probes[i]);
    fs::create_directories(flow.f.home.root() / "Library/Mail");
    flow.timers.fire(OnboardingPresenter::pollEvery);
    EXPECT_TRUE(flow.presenter->granted());
    EXPECT_EQ(flow.presenter->title().toStdString(), "Full Disk Access is on!");
    // Once access is granted the presenter drops its poll handle, so no timer stays live.
    EXPECT_EQ(flow.timers.live(OnboardingPresenter::pollEvery), 0);

    // begin moves on only when access is granted; the "Begin without access" case stays on step 2.
    flow.presenter->begin();
    EXPECT_EQ(flow.step(), 3);
}

// Where none of the protected folders exists, nothing is closed to the
// program and there is nothing to grant.
TEST_F(OnboardingFlow, AHomeWithoutProtectedFoldersHasNothingToGrant) {
    Flow flow(1, {VIMA_RESOURCE_DIR});
    // With Mail gone, a probe path that does not exist counts as readable, not as blocked.
    fs::remove(flow.f.home.root() / "Library/Mail");
    // Entering step 2 after construction triggers the same check as entering it through Next.
    flow.model->setOnboarding(2);
    EXPECT_TRUE(flow.presenter->granted());
    EXPECT_EQ(flow.presenter->title().toStdString(), "Full Disk Access is on!");
    EXPECT_EQ(flow.timers.live(OnboardingPresenter::pollEvery), 0);
    flow.presenter->begin();
    EXPECT_EQ(flow.step(), 3);
}

TEST_F(OnboardingFlow, AccessAlreadyOnShowsTheConfirmationWithoutPolling) {
    Flow flow(1);
    fs::remove(flow.f.home.root() / "Library/Mail");
    // A real Safari folder is listable, so access counts as already on and no poll starts.
    fs::create_directories(flow.f.home.root() / "Library/Safari");
    flow.model->setOnboarding(2);
    EXPECT_TRUE(flow.presenter->granted());
    EXPECT_EQ(flow.timers.live(OnboardingPresenter::pollEvery), 0);

    // Leaving a polling page stops its probes.
    Flow left(2);
    // Starting directly on step 2 polls from the start.
    EXPECT_EQ(left.timers.live(OnboardingPresenter::pollEvery), 1);
    left.presenter->skipAccess();
    EXPECT_EQ(left.timers.live(OnboardingPresenter::pollEvery), 0);
}

TEST_F(OnboardingFlow, AllowOpensTheFullDiskAccessSettingsAndStays) {
    Flow flow(2);
    flow.presenter->allowAccess();
    // Allow opens one settings URL through the fixture's opener, which records it instead of
    // opening it.
    EXPECT_EQ(flow.f.opener->opened, std::vector<std::string>{"x-apple.systempreferences:com.apple.settings."
                                                              "PrivacySecurity.extension?Privacy_AllFiles"});
    EXPECT_EQ(flow.page(), "access");
    EXPECT_TRUE(flow.presenter->canAllow());
    EXPECT_EQ(flow.presenter->allowTitle().toStdString(), "Allow Full Disk Access");

    // Where the system has no such settings, the button says so and opens
    // nothing, and the caption promises no switch there.
    Flow elsewhere(2);
    // Set after the presenter exists, yet canAllow follows it, so the opener is consulted on each
    // read.
    elsewhere.f.opener->panes = false;
    EXPECT_FALSE(elsewhere.presenter->canAllow());
    EXPECT_EQ(elsewhere.presenter->allowTitle().toStdString(), "No System Settings on this system");
    EXPECT_EQ(elsewhere.presenter->accessCaption().toStdString(),
              "1 protected folder cannot be read right now. This system has no setting that allows it; this screen "
              "updates by itself once the folder can be read.");
    Lang::setForced("ko");
    EXPECT_EQ(elsewhere.presenter->accessCaption().toStdString(),
              "지금 보호된 폴더 1개를 읽을 수 없습니다. 이 시스템에는 이를 허용하는 설정이 없으며, 폴더를 읽을 수 "
              "있게 되면 이 화면이 저절로 바뀝니다.");
    Lang::setForced("en");
    elsewhere.presenter->allowAccess();
    // With no settings panes, Allow opens nothing and the flow stays on the access page.
    EXPECT_TRUE(elsewhere.f.opener->opened.empty());
    EXPECT_EQ(elsewhere.page(), "access");
}

TEST_F(OnboardingFlow, TheFilmIsPassedWhenMissingAndHasAWatchdogWhenItNeverEnds) {
    // The default folder has no film, so skipping access jumps from step 2 straight to step 4.
    Flow missing(2);
    missing.presenter->skipAccess();
    EXPECT_EQ(missing.step(), 4);
    EXPECT_EQ(missing.page(), "consent");
    EXPECT_TRUE(missing.presenter->video().isEmpty());

    // The first folder lacks the film and the second supplies it; the URL below is taken from the
    // second folder.
    Flow stalled(2, {"/nonexistent", VIMA_RESOURCE_DIR});
    stalled.presenter->skipAccess();
    EXPECT_EQ(stalled.page(), "video");
    EXPECT_EQ(stalled.presenter->video(),
              QUrl::fromLocalFile(QString::fromStdString((fs::path(VIMA_RESOURCE_DIR) / "Intro.mp4").string())));
    // The film page starts one watchdog. Firing it moves the flow to step 4 and releases the
    // timer.
    EXPECT_EQ(stalled.timers.live(OnboardingPresenter::videoWatchdog), 1);
    EXPECT_EQ(stalled.timers.fire(OnboardingPresenter::videoWatchdog), 1);
    EXPECT_EQ(stalled.step(), 4);
    EXPECT_EQ(stalled.timers.live(OnboardingPresenter::videoWatchdog), 0);

    // A film that ended first leaves no watchdog to fire later.
    Flow ended(3, {VIMA_RESOURCE_DIR});
    ended.presenter->videoEnded();
    // A second end report after the flow has moved on does not advance it to step 5.
    ended.presenter->videoEnded();
    EXPECT_EQ(ended.step(), 4);
    EXPECT_EQ(ended.timers.live(OnboardingPresenter::videoWatchdog), 0);
}

TEST_F(OnboardingFlow, ConsentAppliesTheFourChoicesAsTicked) {
    struct Case {
        std::function<void(OnboardingPresenter&)> tick;
        Consent applied;
    };
    const Case cases[] = {
        {[](OnboardingPresenter&) {}, {true, true, true, false}},
        {[](OnboardingPresenter& p) {
             p.setMenuAtLogin(false);
             p.setAutoUpdate(false);
             p.setReminder(false);
         },
         {false, false, false, false}},
        {[](OnboardingPresenter& p) { p.setStatistics(true); }, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        Flow flow(4);
        // No self-updater here: its row is hidden, its choice still handed over.
        EXPECT_FALSE(flow.presenter->updaterRow());
        c.tick(*flow.presenter);
        flow.presenter->applyConsent();
        EXPECT_EQ(flow.model->consent(), c.applied);
        // The choices are also stored in settings; loading them back gives the same four values.
        EXPECT_EQ(Consent::load(*flow.f.settings), c.applied);
        EXPECT_EQ(flow.step(), 5);
    }
}

TEST_F(OnboardingFlow, TheConsentStartsAfreshAndNamesTheSiteInTheUpdaterRow) {
    Flow flow(4);
    flow.presenter->setStatistics(true);
    // Leaving step 4 and returning resets statistics to its default of off.
    flow.model->setOnboarding(5);
    flow.model->setOnboarding(4);
    EXPECT_FALSE(flow.presenter->statistics());
    const std::string site = OnboardingPresenter::siteName();
    // siteName is static, so the expected text holds for any site.
    EXPECT_EQ(flow.presenter->updaterDetail().toStdString(), "Checks " + site + " every 6 hours.");
    Lang::setForced("ko");
    EXPECT_EQ(flow.presenter->updaterDetail().toStdString(), "6시간마다 " + site + "를 확인합니다.");
}

// The setup page promises a password prompt only where the system has one,
// and otherwise says why the administrator's tasks cannot run.
TEST_F(OnboardingFlow, TheConsentSaysWhatTheAdministratorsTasksWillDoOnThisSystem) {
    struct Case {
        const char* lang;
        bool prompt;
        const char* note;
    };
    const Case cases[] = {
        {"en", true, "Tasks that need an administrator ask for your password when you run them."},
        {"ko", true, "관리자 권한이 필요한 작업은 실행할 때 암호를 묻습니다."},
        {"en", false,
         "Tasks that need an administrator cannot run here: there is no administrator prompt on this system "
         "(/usr/bin/pkexec is missing)."},
        {"ko", false,
         "관리자 권한이 필요한 작업은 여기서 실행할 수 없습니다. 이 시스템에는 관리자 확인 창이 없습니다(/usr/bin/pkexec "
         "없음)."},
    };
    for (const Case& c : cases) {
        Flow flow(4, {"/nonexistent"}, std::nullopt, true);
        // Only the prompt cases write an owner-executable usr/bin/pkexec into the fixture root;
        // the others leave it absent.
        if (c.prompt) fs::permissions(flow.f.home.text("usr/bin/pkexec", "#!/bin/sh\n"), fs::perms::owner_all);
        Lang::setForced(std::string(c.lang));
        EXPECT_EQ(flow.presenter->adminNote().toStdString(), c.note) << c.lang << " " << c.prompt;
    }
}

TEST_F(OnboardingFlow, TheTourGoesThroughItsSevenPagesAndBack) {
    Flow flow(5);
    // ASSERT, because the loop below indexes seven places.
    ASSERT_EQ(flow.presenter->tourPages(), 7);
    const char* places[] = {"overview", "cleanup", "checkup", "apps", "clutter", "cloud", "performance"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(flow.presenter->tourPage(), i);
        EXPECT_EQ(flow.presenter->art().toStdString(), places[i]);
        // Stops at index 6, since a seventh Next would end the tour.
        if (i < 6) flow.presenter->tourNext();
    }
    EXPECT_EQ(flow.presenter->title().toStdString(), "A monitor in the menu bar");
    EXPECT_EQ(flow.presenter->text().toStdString(), "Health, CPU, memory, disk and battery at a glance.");
    flow.presenter->tourBack();
    EXPECT_EQ(flow.presenter->tourPage(), 5);
    // Back is clamped: from page 5, eight more Backs stop at 0 and never go below it.
    for (int i = 0; i < 8; ++i) flow.presenter->tourBack();
    EXPECT_EQ(flow.presenter->tourPage(), 0);
    Lang::setForced("ko");
    EXPECT_EQ(flow.presenter->text().toStdString(), "청소, 보호, 속도, 앱, 정리함을 한 번에 살핍니다.");
}

// The tour counts the security settings of the pack in use, as My Tools
// does, and names no number without one.
TEST_F(OnboardingFlow, TheTourCountsTheSettingsOfThePackInUse) {
    Flow flow(5);
    ASSERT_TRUE(flow.model->pack());
    // The count comes from the model's pack; with this fixture it is 25.
    const std::string n = std::to_string(flow.model->pack()->rules.size());
    flow.presenter->tourNext();
    flow.presenter->tourNext();
    ASSERT_EQ(flow.presenter->art().toStdString(), "checkup");
    EXPECT_EQ(flow.presenter->text().toStdString(),
              "Startup programs against known Mac malware, and " + n + " security settings.");
    EXPECT_EQ(n, "25");
    Lang::setForced("ko");
    EXPECT_EQ(flow.presenter->text().toStdString(),
              "시작 프로그램을 알려진 맥 악성코드와 비교하고 보안 설정 " + n + "개를 봅니다.");
    Lang::setForced("en");
    // The static tour() table carries the wording without a number, used when no pack is loaded.
    EXPECT_EQ(OnboardingPresenter::tour()[2].text,
              "Startup programs against known Mac malware, and the security settings.");
}

struct Newsletter : English {
    LoopbackServer server;
    // Registering again for the same route takes effect for later requests; the failure test
    // switches to success this way.
    void answer(Reply reply) { server.on("POST", "/orvel/v1/newsletter", std::move(reply)); }
};

TEST_F(Newsletter, ASignUpSendsTheAddressAsTypedAndEndsTheFlow) {
    answer(Reply(200, R"({"ok":true})"));
    Flow flow(6, {}, server.base());
    // A blank address is sent exactly as typed, not trimmed, and the server's ok ends the flow.
    flow.presenter->setEmail(QStringLiteral("  "));
    // signUp returns a task that has not finished yet, so the busy state is visible before
    // waitFor.
    QCoro::Task<> sending = flow.presenter->signUp();
    EXPECT_TRUE(flow.presenter->busy());
    EXPECT_FALSE(flow.presenter->subscribeEnabled());
    EXPECT_EQ(flow.presenter->subscribeTitle().toStdString(), "Sending...");
    QCoro::waitFor(std::move(sending));

    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(server.requests()[0].body)["email"], "  ");
    EXPECT_EQ(flow.step(), std::nullopt);
    EXPECT_TRUE(flow.f.settings->flag(QStringLiteral("onboarded")));
}

TEST_F(Newsletter, AFailureLeavesANoteThatStaysUntilTheStepEnds) {
    // An HTTP 200 whose body has ok false still counts as a failure.
    answer(Reply(200, R"({"ok":false,"error":"invalid_email"})"));
    Flow flow(6, {}, server.base());
    flow.presenter->setEmail(QStringLiteral("me@example"));
    QCoro::waitFor(flow.presenter->signUp());
    const std::string note =
        "That did not go through. Check the address and the connection, or choose Not Now.";
    EXPECT_EQ(flow.presenter->note().toStdString(), note);
    EXPECT_FALSE(flow.presenter->busy());
    EXPECT_EQ(flow.presenter->email().toStdString(), "me@example");
    EXPECT_EQ(flow.step(), 6);

    // A second refusal, then a success: the note stands through both.
    QCoro::Task<> again = flow.presenter->signUp();
    EXPECT_EQ(flow.presenter->note().toStdString(), note);
    QCoro::waitFor(std::move(again));
    EXPECT_EQ(flow.presenter->note().toStdString(), note);
    EXPECT_EQ(flow.step(), 6);

    answer(Reply(200, R"({"ok":true})"));
    QCoro::Task<> last = flow.presenter->signUp();
    // The note stands even while the request that succeeds is still running.
    EXPECT_EQ(flow.presenter->note().toStdString(), note);
    QCoro::waitFor(std::move(last));
    EXPECT_EQ(flow.step(), std::nullopt);
}

TEST_F(Newsletter, ATransportFailureShowsTheSameNoteInKorean) {
    Lang::setForced("ko");
    // No service is given, so the default refusing base makes the request itself fail.
    Flow flow(6);
    flow.presenter->setEmail(QStringLiteral("me@example.com"));
    QCoro::waitFor(flow.presenter->signUp());
    EXPECT_EQ(flow.presenter->note().toStdString(),
              "보내지 못했습니다. 주소와 인터넷 연결을 확인하거나 나중에를 고르세요.");
}

TEST_F(Newsletter, NotNowDuringASignUpEndsAtOnceAndTheLateSuccessChangesNothing) {
    answer(Reply(200, R"({"ok":true})"));
    Flow flow(6, {}, server.base());
    flow.presenter->setEmail(QStringLiteral("me@example.com"));
    QCoro::Task<> sending = flow.presenter->signUp();
    // Not Now ends the flow at once while the request is still in flight.
    flow.presenter->notNow();
    EXPECT_EQ(flow.step(), std::nullopt);
    QCoro::waitFor(std::move(sending));
    // The late success neither restarts nor changes the ended flow.
    EXPECT_EQ(flow.step(), std::nullopt);
    EXPECT_TRUE(flow.f.settings->flag(QStringLiteral("onboarded")));
}

}  // namespace
