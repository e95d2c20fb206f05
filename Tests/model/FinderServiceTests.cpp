/*
 * Checks FinderService's uninstall requests and CrashReports' counting. Requests are answered at
 * once with either nothing or a localized refusal. The actual uninstall is deferred to the Qt
 * event loop and goes through the recorder callback, which only appends paths. A deferred request
 * whose model was destroyed first does nothing.
 */
#include "model/FinderService.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "fixtures/FakeHome.h"
#include "fixtures/ScratchFolder.h"
#include "foundation/Analytics.h"
#include "foundation/Localization.h"
#include "model/AppModel.h"
#include "model/Settings.h"

namespace {

struct FinderServiceFixture {
    FakeHome home;
    ScratchFolder scratch{"finder"};
    // Backed by an ini file in the scratch folder, so tests can switch the "finder" setting
    // between requests.
    std::shared_ptr<Settings> settings = Settings::file(QString::fromStdString((scratch / "settings.ini").string()));
    Analytics analytics;
    std::vector<std::string> uninstalled;

    std::unique_ptr<AppModel> model() {
        ModelWiring w;
        w.env = home.environment();
        w.support = scratch / "support";
        w.settings = settings;
        w.analytics = &analytics;
        return std::make_unique<AppModel>(std::move(w));
    }
    FinderService::Uninstall recorder() {
        return [this](AppModel&, const std::string& path) { uninstalled.push_back(path); };
    }
};

TEST(FinderService, HandsTheFirstSelectedAppToTheUninstallAfterAnsweringTheRequest) {
    FinderServiceFixture f;
    auto model = f.model();
    // The first path is not an app, so the first .app path, Tool.app, is the one handed over.
    // Nothing runs until processEvents.
    FinderService service(model.get(), f.recorder());
    EXPECT_EQ(service.uninstallApp({"/Users/me/notes.txt", "/Applications/Tool.app", "/Applications/Other.app"}),
              std::nullopt);
    EXPECT_TRUE(f.uninstalled.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(f.uninstalled, std::vector<std::string>{"/Applications/Tool.app"});

    // Refusals come back as text and queue no uninstall, which the final size check of 1 confirms.
    EXPECT_EQ(service.uninstallApp({"/Users/me/notes.txt"}), "No app was given.");
    EXPECT_EQ(service.uninstallApp({}), "No app was given.");
    f.settings->set("finder", false);
    EXPECT_EQ(service.uninstallApp({"/Applications/Tool.app"}),
              "Uninstalling apps handed over by other programs is off in Kelvra Vima's Settings.");
    // Saves the forced language and restores it afterwards, so the Korean refusal does not leak
    // into later tests.
    const std::optional<std::string> language = Lang::forced();
    Lang::setForced("ko");
    EXPECT_EQ(service.uninstallApp({"/Applications/Tool.app"}),
              "Kelvra Vima 설정에서 ‘다른 프로그램이 넘긴 앱 제거’가 꺼져 있습니다.");
    Lang::setForced(language);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.uninstalled.size(), 1U);
}

// A request accepted while the model lives, with the model destroyed before the event loop runs,
// must not reach the recorder. Neither must one made after it is gone.
TEST(FinderService, ARequestForAModelThatIsGoneChangesNothing) {
    FinderServiceFixture f;
    auto model = f.model();
    FinderService service(model.get(), f.recorder());
    EXPECT_EQ(service.uninstallApp({"/Applications/Tool.app"}), std::nullopt);
    model.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(service.uninstallApp({"/Applications/Tool.app"}), std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.uninstalled.empty());
}

TEST(CrashReports, CrashesCountByExceptionTypeAndHangsOnceEachOnlyWithConsent) {
    Analytics analytics;
    // Two payloads. Their crash types are 1 and an unknown one in the first, and 1 again in the
    // second, with 2 and 0 hangs. They add up to crash.1 2, crash.unknown 1, hang 2. While
    // analytics is disabled, the same payloads leave nothing to drain.
    const std::vector<DiagnosticPayload> payloads{{{1, std::nullopt}, 2}, {{1}, 0}};
    CrashReports::didReceive(payloads, analytics);
    EXPECT_TRUE(analytics.drain().empty());
    analytics.setEnabled(true);
    CrashReports::didReceive(payloads, analytics);
    EXPECT_EQ(analytics.drain(),
              (std::map<std::string, std::int64_t>{{"crash.1", 2}, {"crash.unknown", 1}, {"hang", 2}}));
}

}  // namespace
