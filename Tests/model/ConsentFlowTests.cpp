/*
 * Drives AppModel's consent, onboarding and usage-upload flows against a LoopbackServer that
 * answers POSTs on the events path. Each test builds a ConsentFlowFixture. The fixture wires a
 * ModelFixture's model to a recording notification center, to the server's base address, and to a
 * clock that returns the fixture's mutable `now`, so tests move the model's time by assigning to
 * it. Uploads are read back from the requests the server recorded, and the `statsPending` and
 * `statsSent` keys that flushStatistics maintains are inspected in the settings directly. The
 * expected order is to apply consent, count through the fixture's analytics, then await
 * flushStatistics.
 */
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <future>
#include <optional>

#include <QDateTime>
#include <QVariantMap>
#include <nlohmann/json.hpp>

#include "ModelFixture.h"
#include "StartWiring.h"
#include "base/FileIO.h"
#include "support/LoopbackServer.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using Reply = LoopbackServer::Reply;

namespace {

// Both the handler and uploads() match on this path, so any other request the model makes is left
// out of the upload count.
const char* const kEvents = "/orvel/v1/events";

struct ConsentFlowFixture {
    ModelFixture f;
    std::shared_ptr<RecordingCenter> center = std::make_shared<RecordingCenter>();
    LoopbackServer server;
    // Atomic because the handler runs on a thread other than the test's. The handler can block in
    // holdFirst->wait() while the test goes on and later fulfils the promise, so both threads
    // touch these fields.
    std::atomic<bool> serviceUp = true;
    // The clock lambda in make() captures `this`, so assigning a new value here changes what every
    // model built by this fixture sees as the current time.
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    // When set, the service holds its answer to the first upload until this
    // is fulfilled.
    std::optional<std::shared_future<void>> holdFirst;
    std::atomic<int> received = 0;

    ConsentFlowFixture() {
        server.on("POST", kEvents, [this](const LoopbackServer::Request&) {
            // `received` counts every events POST. Only the first one can wait on holdFirst, so
            // any later upload is answered at once.
            if (++received == 1 && holdFirst) holdFirst->wait();
            // Read again on each request, so a test can switch the service between success and a
            // 503 between uploads.
            return serviceUp ? Reply(200, R"({"ok":true})") : Reply(503, R"({"error":"unavailable"})");
        });
    }
    // Can be called again on the same fixture: the new model shares the settings, home and server,
    // which is how the tests model a restart.
    std::unique_ptr<AppModel> make() {
        ModelWiring w = f.wiring();
        w.notifications = center;
        w.serviceBase = server.base();
        w.clock = [this] { return now; };
        return std::make_unique<AppModel>(std::move(w));
    }
    // The counters of each upload the service received, in order.
    std::vector<json> uploads() const {
        std::vector<json> found;
        for (const auto& request : server.requests())
            if (request.path == kEvents) found.push_back(json::parse(request.body)["events"]);
        return found;
    }
    // Returns an invalid QVariant when the key is absent, so toDateTime or toMap on it yields an
    // empty value rather than a stale one.
    QVariant stored(const char* key) const { return f.settings->stored(key) ? f.settings->value(key) : QVariant(); }
};

// A fresh fixture is built for each value. The choices are all on or all off together, so
// reminder, autostart file, permission request and analytics all follow the same flag. When on,
// the reminder falls due seven days after `now`.
TEST(ConsentFlow, EachChoiceIsAppliedStoredAndRemembered) {
    for (const bool on : {true, false}) {
        ConsentFlowFixture x;
        auto model = x.make();
        const Consent record{on, on, on, on};

        model->applyConsent(record);

        EXPECT_EQ(model->consent(), record);
        EXPECT_EQ(Consent::load(*x.f.settings), record);
        EXPECT_EQ(x.f.analytics.enabled(), on);
        EXPECT_EQ(x.f.settings->value(QStringLiteral("remindSmartVima")).toBool(), on);
        EXPECT_EQ(x.center->permissionRequests, on ? 1 : 0);
        EXPECT_EQ(model->notifier().reminderDue(), on ? std::optional(x.now.addDays(7)) : std::nullopt);
        const auto loginItem = FileIO::read(x.f.home / ".config/autostart/kelvra-vima.desktop");
        EXPECT_EQ(loginItem.has_value(), on);
        if (loginItem) {
            EXPECT_TRUE(loginItem->starts_with("[Desktop Entry]\nType=Application\nName=Kelvra Vima\nExec=\""));
        }
    }
}

// The third choice turns the reminder on first. Turning everything off must then delete the
// autostart file and clear the due reminder, not just stop creating them.
TEST(ConsentFlow, TurningTheReminderOffRemovesTheLoginItemAndThePendingReminder) {
    ConsentFlowFixture x;
    auto model = x.make();
    model->applyConsent({true, false, true, false});
    model->applyConsent({false, false, false, false});
    EXPECT_EQ(model->notifier().reminderDue(), std::nullopt);
    EXPECT_FALSE(fs::exists(x.f.home / ".config/autostart/kelvra-vima.desktop"));
}

// A fresh settings file starts onboarding at step 1. Resetting the first model before make() shows
// that the stored "onboarded" flag alone keeps a new model past onboarding.
TEST(ConsentFlow, FinishingOnboardingShowsThePlacesFromNowOn) {
    ConsentFlowFixture x;
    auto model = x.make();
    ASSERT_EQ(model->onboarding(), 1);

    model->finishOnboarding();

    EXPECT_EQ(model->onboarding(), std::nullopt);
    EXPECT_TRUE(x.f.settings->flag(QStringLiteral("onboarded")));
    model.reset();
    EXPECT_EQ(x.make()->onboarding(), std::nullopt);
}

// The count made before statistics consent is dropped, not held: the later upload shows
// open.cleanup as 2, not 3. Timeline: first send at `now`; +80,000 s is under a day, so nothing
// goes out. A further +6,400 s makes exactly 86,400 s, which sends, and "hang" counted in both
// periods arrives as 2.
TEST(ConsentFlow, UsageIsSentAtMostOnceADayAndOnlyWithConsent) {
    ConsentFlowFixture x;
    auto model = x.make();
    // Without consent nothing is counted or sent.
    model->applyConsent({false, false, false, false});
    x.f.analytics.count("open.cleanup");
    QCoro::waitFor(model->flushStatistics());
    EXPECT_TRUE(x.uploads().empty());

    model->applyConsent({false, false, false, true});
    x.f.analytics.count("open.cleanup");
    x.f.analytics.count("open.cleanup");
    QCoro::waitFor(model->flushStatistics());
    ASSERT_EQ(x.uploads().size(), 1U);
    EXPECT_EQ(x.uploads()[0], json({{"open.cleanup", 2}}));
    EXPECT_EQ(x.stored("statsSent").toDateTime(), x.now);
    EXPECT_FALSE(x.f.settings->stored(QStringLiteral("statsPending")));

    // Within the day the counters stay in memory and keep counting.
    x.now = x.now.addSecs(80'000);
    x.f.analytics.count("hang");
    QCoro::waitFor(model->flushStatistics());
    EXPECT_EQ(x.uploads().size(), 1U);

    x.now = x.now.addSecs(6'400);
    x.f.analytics.count("hang");
    QCoro::waitFor(model->flushStatistics());
    ASSERT_EQ(x.uploads().size(), 2U);
    EXPECT_EQ(x.uploads()[1], json({{"hang", 2}}));
    EXPECT_EQ(x.stored("statsSent").toDateTime(), x.now);

    // Nothing counted since: no request, and the last upload's time stays.
    const QDateTime sent = x.now;
    // Three days pass with nothing counted. An empty batch sends no request and must leave
    // `statsSent` at the previous upload.
    x.now = x.now.addDays(3);
    QCoro::waitFor(model->flushStatistics());
    EXPECT_EQ(x.uploads().size(), 2U);
    EXPECT_EQ(x.stored("statsSent").toDateTime(), sent);
}

// Consent is saved before the model exists, so the model reads statistics as on from settings. The
// 503 leaves `statsSent` unset and moves both counts to `statsPending`. The second model adds the
// pending open.apps 1 to the new 1, giving 2.
TEST(ConsentFlow, WhatCouldNotBeSentIsAddedToTheNextUpload) {
    ConsentFlowFixture x;
    Consent{false, false, false, true}.save(*x.f.settings);
    auto model = x.make();
    x.serviceUp = false;
    x.f.analytics.count("open.apps");
    x.f.analytics.count("hang");

    QCoro::waitFor(model->flushStatistics());
    EXPECT_FALSE(x.f.settings->stored(QStringLiteral("statsSent")));
    const QVariantMap pending = x.stored("statsPending").toMap();
    EXPECT_EQ(pending.value("open.apps").toLongLong(), 1);
    EXPECT_EQ(pending.value("hang").toLongLong(), 1);

    // A new model, as after a restart: the pending counts survive it.
    model = x.make();
    x.serviceUp = true;
    x.f.analytics.count("open.apps");
    QCoro::waitFor(model->flushStatistics());
    ASSERT_EQ(x.uploads().size(), 2U);
    EXPECT_EQ(x.uploads()[1], json({{"hang", 1}, {"open.apps", 2}}));
    EXPECT_FALSE(x.f.settings->stored(QStringLiteral("statsPending")));
    EXPECT_EQ(x.stored("statsSent").toDateTime(), x.now);
}

// The window shown again while the first upload waits for the service: the
// counts travel once; the stored ones stay stored while they travel, so a
// quit meanwhile keeps them, and the whole batch is pending when it fails.
TEST(ConsentFlow, OneUploadAtATimeAndWhatFailsIsPendingAgain) {
    // The story: `statsPending` is seeded with hang 3, and the first upload is held while the
    // service will answer 503.
    ConsentFlowFixture x;
    Consent{false, false, false, true}.save(*x.f.settings);
    x.f.settings->set(QStringLiteral("statsPending"), QVariantMap{{"hang", 3}});
    auto model = x.make();
    x.serviceUp = false;
    std::promise<void> answer;
    x.holdFirst = answer.get_future().share();
    x.f.analytics.count("open.apps");

    // Not awaited yet. The coroutine has already run up to its wait on the service, which is why
    // the settings read just below reflects the upload in flight.
    QCoro::Task<> first = model->flushStatistics();
    // While the batch travels, only the previously stored hang 3 is in `statsPending`. The
    // open.apps count just taken is not written there yet.
    const QVariantMap travelling = x.stored("statsPending").toMap();
    EXPECT_EQ(travelling.keys(), QStringList{"hang"});
    EXPECT_EQ(travelling.value("hang").toLongLong(), 3);
    x.f.analytics.count("open.tools");
    // This flush starts during the held upload and finishes without a second request, since
    // uploads stays at 1 below.
    QCoro::waitFor(model->flushStatistics());
    answer.set_value();
    QCoro::waitFor(std::move(first));
    ASSERT_EQ(x.uploads().size(), 1U);
    EXPECT_EQ(x.uploads()[0], json({{"hang", 3}, {"open.apps", 1}}));
    // After the 503, the whole travelling batch (hang 3, open.apps 1) is pending. open.tools,
    // counted during the upload, is not in it but is still carried by the next upload.
    const QVariantMap pending = x.stored("statsPending").toMap();
    EXPECT_EQ(pending.keys(), (QStringList{"hang", "open.apps"}));
    EXPECT_EQ(pending.value("hang").toLongLong(), 3);
    EXPECT_EQ(pending.value("open.apps").toLongLong(), 1);
    EXPECT_FALSE(x.f.settings->stored(QStringLiteral("statsSent")));

    // The next upload carries them with what was counted meanwhile.
    x.serviceUp = true;
    QCoro::waitFor(model->flushStatistics());
    ASSERT_EQ(x.uploads().size(), 2U);
    EXPECT_EQ(x.uploads()[1], json({{"hang", 3}, {"open.apps", 1}, {"open.tools", 1}}));
    EXPECT_FALSE(x.f.settings->stored(QStringLiteral("statsPending")));
}

// One non-number value makes every pending count be ignored: hang 4 is not sent. A `statsSent`
// that is not a date does not stop the upload of the fresh open.tools count.
TEST(ConsentFlow, PendingCountsThatAreNotAllNumbersCountAsNone) {
    ConsentFlowFixture x;
    Consent{false, false, false, true}.save(*x.f.settings);
    x.f.settings->set(QStringLiteral("statsPending"), QVariantMap{{"hang", 4}, {"open.apps", QStringLiteral("two")}});
    x.f.settings->set(QStringLiteral("statsSent"), QStringLiteral("yesterday"));
    auto model = x.make();
    x.f.analytics.count("open.tools");

    QCoro::waitFor(model->flushStatistics());
    ASSERT_EQ(x.uploads().size(), 1U);
    EXPECT_EQ(x.uploads()[0], json({{"open.tools", 1}}));
}

}  // namespace
