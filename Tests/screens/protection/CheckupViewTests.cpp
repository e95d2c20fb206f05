// The Protection page's views, rendered offscreen over a fixture model.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QTest>
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "ReportBuilder.h"
#include "Scene.h"
#include "foundation/Localization.h"
#include "screens/RevealCases.h"
#include "support/ForcedLanguage.h"
#include "support/ScriptedRunner.h"

namespace {

// Members are built in declaration order, so the fixture exists before make() builds the model
// from it, and destroyed in reverse, so the view goes before the model it was handed.
struct View {
    ModelFixture f;
    // Tests that need other wiring replace this model before show(), the first point where the
    // view receives it.
    std::unique_ptr<AppModel> model = f.make();
    QQuickView view;

    void show() {
        // The import path and the initial model must be in place before setSource(), which creates
        // the root with them; a load failure reports the first QML error.
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setInitialProperties({{"model", QVariant::fromValue<QObject*>(model.get())}});
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/KelvraVima/Protection/CheckupView.qml")));
        ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
        // 980 by 720; the Korean test measures every text against this width.
        view.resize(980, 720);
        view.show();
        settle();
    }
    // A few turns of the event loop, so that frames are drawn; bounded by
    // count, not by time.
    void settle() {
        // Each round handles pending events for at most 10 ms and returns sooner when none are
        // left.
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Searches the root's QObject descendants by objectName and gives null when there is none;
    // show() must have made the root first.
    QQuickItem* find(const char* name) { return view.rootObject()->findChild<QQuickItem*>(name); }
};

// One failing system rule and one passing network rule; scan() gives the clean scan 120 rules and
// 42 files read, the count the partial-failure test expects to see.
HealthReport someReport() {
    HealthReport r;
    r.score = 82;
    r.passed = 1;
    r.failed = 1;
    r.ignoredCount = 0;
    r.results = {result("a", CheckStatus::fail), result("b", CheckStatus::pass, RuleCategory::network)};
    r.threats = scan(ThreatScan::State::ran);
    return r;
}

}  // namespace

TEST(CheckupView, IntroUntilAReportThenTheReportPage) {
    View v;
    v.show();
    // The report page is made only once there is a report.
    QQuickItem* page = v.find("reportPage");
    EXPECT_TRUE(page == nullptr || !page->isVisible());
    expectDrawn(v.view);
    v.model->setReport(someReport());
    v.settle();
    page = v.find("reportPage");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    expectDrawn(v.view);
}

TEST(CheckupView, ScrollsToTheNamedCardAfterLayoutAndUsesTheRequestUp) {
    View v;
    // The scroll request is set before show(), so it can only be served once the first layout
    // knows where the permissions card sits.
    v.model->setReport(someReport());
    PermissionScan read;
    read.state = PermissionScan::State::read;
    v.model->setPermissions(read);
    v.model->setScrollTo(std::string("permissions"));
    v.show();
    QQuickItem* page = v.find("reportPage");
    ASSERT_NE(page, nullptr);
    auto* flick = qvariant_cast<QQuickItem*>(page->property("contentItem"));
    ASSERT_NE(flick, nullptr);
    EXPECT_GT(flick->property("contentY").toDouble(), 0);
    // Used once: a later visit, or the Performance screen, does not see it.
    EXPECT_EQ(v.model->scrollTo(), std::nullopt);

    // The second half asks while the page is already shown and back at its top, so the request
    // itself must drive the scroll and then be cleared.
    flick->setProperty("contentY", 0);
    v.model->setScrollTo(std::string("threats"));
    v.settle();
    EXPECT_GT(flick->property("contentY").toDouble(), 0);
    EXPECT_EQ(v.model->scrollTo(), std::nullopt);
}

TEST(CheckupView, ReturnPressesTheHerosButtonOnlyWhileItIsShown) {
    View v;
    v.model->setReport(someReport());
    v.show();
    QQuickItem* again = v.find("again");
    ASSERT_NE(again, nullptr);
    // A timer started by the button's clicked() records the press; it never
    // runs out during the test.
    QTimer pressed;
    pressed.setInterval(std::chrono::hours(1));
    // The string form of connect resolves clicked() and start() by name at run time, so no C++
    // type for the button is needed.
    QObject::connect(again, SIGNAL(clicked()), &pressed, SLOT(start()));
    EXPECT_TRUE(v.view.rootObject()->property("takesReturn").toBool());
    press(v.view, Qt::Key_Return);
    EXPECT_TRUE(pressed.isActive());

    // The press started a checkup of the fixture home: once it has ended it
    // can no longer end the one shown next.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v.model->checking(); }, 30000));
    pressed.stop();
    // With checking forced on, takesReturn turns false and the stopped timer must stay stopped
    // after Return.
    v.model->setChecking(true);
    v.settle();
    EXPECT_FALSE(v.view.rootObject()->property("takesReturn").toBool());
    press(v.view, Qt::Key_Return);
    EXPECT_FALSE(pressed.isActive());
}

TEST(CheckupView, KoreanCardsKeepTheirTextsWithinTheWidth) {
    Lang::setForced("ko");
    View v;
    HealthReport r = someReport();
    // Together with the calls below this fills every card: a stopped scan with a match that names
    // an item, a browser trace, a network, and permissions blocked by Full Disk Access.
    r.threats = scan(ThreatScan::State::stopped, {match("mal", ThreatKind::malware, "/Users/a/x", "com.bad.agent")});
    v.model->setReport(r);
    PrivacyItem item;
    item.browser = "Safari";
    v.model->setPrivacy({item});
    v.model->setWifi({"Cafe"});
    PermissionScan off;
    off.state = PermissionScan::State::needsFullDiskAccess;
    v.model->setPermissions(off);
    // Ids follow the page's naming; the match above opens as threat-, rule, colon and path, that
    // is threat-mal:/Users/a/x.
    v.model->setOpenFindings({"a", "threat-off", "threat-mal:/Users/a/x", "priv-Safari", "priv-wifi", "tcc-off", "os"});
    v.show();
    const qreal width = v.view.width();
    int checked = 0;
    for (QQuickItem* text : texts(v.view.rootObject())) {
        const QString said = text->property("text").toString();
        if (said.isEmpty()) continue;
        ++checked;
        EXPECT_FALSE(text->property("truncated").toBool()) << said.toStdString();
        // Each text's own box, mapped to scene coordinates, must lie within the window give or
        // take half a pixel, and its laid-out content may exceed its width by at most one pixel.
        const QRectF box = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
        EXPECT_GE(box.left(), -0.5) << said.toStdString();
        EXPECT_LE(box.right(), width + 0.5) << said.toStdString();
        EXPECT_LE(text->property("contentWidth").toReal(), text->width() + 1) << said.toStdString();
    }
    // Requiring more than 40 checked texts keeps a page that shows few texts from passing
    // trivially.
    EXPECT_GT(checked, 40);
    Lang::setForced(std::nullopt);
}

// A scan that failed in part shows which part failed beside the matches the
// rest found, and what it read; never that the matcher could not start.
TEST(CheckupView, AScanThatFailedInPartShowsWhatFailedBesideItsMatches) {
    ForcedLanguage en("en");
    View v;
    HealthReport r = someReport();
    r.threats = scan(ThreatScan::State::failed, {match("mal", ThreatKind::malware, "/Users/a/x")});
    r.threats->detail = "the pattern matcher failed: status 2";
    v.model->setReport(r);
    v.model->setOpenFindings({"threat-off"});
    v.show();
    // With the root sized to the view and the view 4000 high, the page has room for every card at
    // once.
    v.view.setResizeMode(QQuickView::SizeRootObjectToView);
    v.view.resize(980, 4000);
    v.settle();
    QStringList shown;
    for (QQuickItem* text : texts(v.view.rootObject()))
        if (text->isVisible()) shown << text->property("text").toString();
    EXPECT_TRUE(shown.contains("Part of the known-threat check failed"));
    EXPECT_TRUE(shown.contains(
        "Part of the scan failed: the pattern matcher failed: status 2. The threats below were found in the rest."));
    EXPECT_TRUE(shown.contains("Matches known Mac malware: Family mal"));
    EXPECT_TRUE(shown.contains("Read 42 files of startup programs, extensions and folders."));
    for (const QString& text : shown) {
        EXPECT_FALSE(text.contains("could not start")) << text.toStdString();
        EXPECT_FALSE(text.contains("were not compared")) << text.toStdString();
    }
}

// A button that opens a page of System Settings says where this system has
// none, and a click on it then opens nothing.
TEST(CheckupView, TheSystemSettingsButtonSaysWhereThereIsNone) {
    ForcedLanguage en("en");
    // The fixture's opener is told whether this system has System Settings panes, and the page is
    // built once each way.
    for (const bool panes : {true, false}) {
        View v;
        v.f.opener->panes = panes;
        v.model->setReport(someReport());
        PermissionScan closed;
        closed.state = PermissionScan::State::needsFullDiskAccess;
        v.model->setPermissions(closed);
        v.model->setOpenFindings({"tcc-off"});
        v.show();
        // Tall enough for every card to be in view.
        v.view.setResizeMode(QQuickView::SizeRootObjectToView);
        v.view.resize(980, 4000);
        v.settle();
        QQuickItem* button = v.find("openFullDiskAccess");
        ASSERT_TRUE(button && button->isVisible()) << panes;
        EXPECT_EQ(button->property("text").toString(),
                  panes ? "Open System Settings" : "No System Settings on this system");
        EXPECT_EQ(button->isEnabled(), panes);
        // A real mouse click at the button's centre goes through the view's input handling, so a
        // disabled button takes no click and the opener records nothing.
        QTest::mouseClick(&v.view, Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        EXPECT_EQ(v.f.opener->opened.size(), panes ? 1u : 0u) << panes;
    }
}

TEST(CheckupView, TheMakersOtherProductEndsThePageAndItsButtonOpensIt) {
    const RemoteConfig::Card notes{"notes", {"Kelvra Notes", "Kelvra 노트"}, {"Notes.", "메모."}, "https://example.com/notes"};
    struct Case {
        const char* what;
        std::map<std::string, RemoteConfig::FlagValue> flags;
        std::vector<RemoteConfig::Card> cards;
        bool shown;
    };
    // The card shows when there is one unless showCrossSell is set to false; a missing flag counts
    // as on.
    const Case cases[] = {
        {"a card and no flag", {}, {notes}, true},
        {"a card and the flag on", {{"showCrossSell", true}}, {notes}, true},
        {"a card and the flag off", {{"showCrossSell", false}}, {notes}, false},
        {"no card", {}, {}, false},
    };
    for (const Case& c : cases) {
        View v;
        v.model->setReport(someReport());
        PermissionScan read;
        read.state = PermissionScan::State::read;
        v.model->setPermissions(read);
        RemoteConfig remote;
        remote.flags = c.flags;
        remote.crossSell = c.cards;
        v.model->setRemote(remote);
        v.show();
        QQuickItem* card = v.find("crossSell");
        ASSERT_EQ(card != nullptr && card->isVisible(), c.shown) << c.what;
        if (!c.shown) continue;
        EXPECT_EQ(card->property("title").toString(), "Kelvra Notes");
        // Between the permissions card and the footnote.
        const auto top = [](QQuickItem* item) { return item->mapToScene(QPointF(0, 0)).y(); };
        EXPECT_GT(top(card), top(v.find("permissions")));
        EXPECT_LT(top(card), top(v.find("footnote")));
        QQuickItem* learnMore = card->findChild<QQuickItem*>("learnMore");
        ASSERT_NE(learnMore, nullptr);
        // Emitting clicked directly runs the button's handler without the card having to be inside
        // the 720-pixel window.
        QMetaObject::invokeMethod(learnMore, "clicked");
        EXPECT_EQ(v.f.opener->opened, std::vector<std::string>{"https://example.com/notes"});
    }
}

// Show in Finder on a known threat opens the folder that holds the file
// through the desktop's handler; where this system has none, the match it
// was asked from says so, in the user's language, and no other match does.
TEST(CheckupView, ShowInFinderOpensTheThreatsFolderOrItsRowSaysItCannot) {
    // Through the visual tree, where a Repeater's delegates are.
    const std::function<QQuickItem*(QQuickItem*, const QString&)> under = [&](QQuickItem* item, const QString& name) {
        // Held in a std::function so the lambda can call itself through the reference it captures;
        // it searches depth first, returns an item whose name matches and null for a null item,
        // and the cast gives every return one type.
        if (!item || item->objectName() == name) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = under(child, name)) return found;
        return static_cast<QQuickItem*>(nullptr);
    };
    for (const RevealCase& c : revealCases) {
        // Each case gives a language, whether a folder handler exists, and the note expected
        // without one.
        SCOPED_TRACE(std::string(c.lang) + (c.handler ? " with a handler" : " without one"));
        ForcedLanguage language(c.lang);
        View v;
        ScriptedRunner runner;
        // Only with a handler does the scripted runner answer the query for the default directory
        // handler.
        if (c.handler) runner.on("query default inode/directory", "org.gnome.Nautilus.desktop\n");
        ModelWiring w = v.f.wiring();
        w.env.runnerFor = runner.maker();
        // The model is rebuilt with this runner before show() hands it to the view; the
        // fixture-made model it replaces was never given to the view.
        v.model = std::make_unique<AppModel>(std::move(w));
        HealthReport report = someReport();
        const ThreatMatch first = match("Evil", ThreatKind::malware, "/Users/mina/Downloads/evil/run");
        const ThreatMatch asked = match("Worse", ThreatKind::malware, "/Users/mina/Library/Helpers/worse");
        report.threats = scan(ThreatScan::State::ran, {first, asked});
        v.model->setReport(report);
        // Row names match the open ids, threat-, rule, colon and path, so both rows are open and
        // the button is found under the asked one.
        const QString askedRow = QString::fromStdString("threat-" + asked.rule + ":" + asked.path);
        const QString otherRow = QString::fromStdString("threat-" + first.rule + ":" + first.path);
        v.model->setOpenFindings({askedRow.toStdString(), otherRow.toStdString()});
        v.show();
        // Tall enough for both open matches to be in view.
        v.view.setResizeMode(QQuickView::SizeRootObjectToView);
        v.view.resize(980, 2000);
        v.settle();
        QQuickItem* root = v.view.rootObject();
        QQuickItem* button = under(under(root, askedRow), "revealButton");
        ASSERT_TRUE(button && button->isVisible());
        QTest::mouseClick(&v.view, Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());

        const auto noteOf = [&](const QString& row) { return under(under(root, row), "revealNote"); };
        const auto noted = [&] { return noteOf(askedRow) && noteOf(askedRow)->isVisible(); };
        // Up to 60 seconds: with a handler the wait ends when the opener records a URL, without
        // one when the asked row's note shows.
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.handler ? !v.f.opener->opened.empty() : noted(); }, 60000));
        v.settle();
        if (c.handler) {
            // The asked path without its last part, worse, as a file URL: the folder, not the
            // file.
            EXPECT_EQ(v.f.opener->opened, std::vector<std::string>{"file:///Users/mina/Library/Helpers"});
            EXPECT_FALSE(noted());
        } else {
            // Every U+2060 character is removed before the note is compared with the case's text.
            EXPECT_EQ(noteOf(askedRow)->property("text").toString().remove(QChar(0x2060)).toStdString(), c.note);
            EXPECT_TRUE(v.f.opener->opened.empty());
        }
        // In both cases the other row stays without a visible note.
        EXPECT_TRUE(!noteOf(otherRow) || !noteOf(otherRow)->isVisible());
    }
}
