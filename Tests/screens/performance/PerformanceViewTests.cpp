// The Performance page's views, rendered offscreen over a fixture model.
#include <future>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include "ActionsFixture.h"
#include "Scene.h"
#include "StartupFixtures.h"
#include "base/FileIO.h"
#include "screens/RevealCases.h"

using Scope = BackgroundItem::Scope;

namespace {

struct View : ::Actions {
    QQuickView view;

    explicit View(bool prompt = true) : ::Actions(true, {}, prompt) {}

    void show() {
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setInitialProperties({{"model", QVariant::fromValue<QObject*>(model.get())}});
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/KelvraVima/Performance/PerformanceView.qml")));
        ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
        view.resize(980, 720);
        view.show();
        settle();
    }
    // A few turns of the event loop, so that frames are drawn; bounded by
    // count, not by time.
    void settle() {
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Searched through the visual tree: a Repeater's delegates are not the
    // children of the item they sit in.
    QQuickItem* find(const QString& name, QQuickItem* under = nullptr) {
        QQuickItem* root = under ? under : view.rootObject();
        if (root->objectName() == name) return root;
        for (QQuickItem* child : root->childItems())
            if (QQuickItem* found = find(name, child)) return found;
        return nullptr;
    }
    bool shown(const QString& name) {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
};

}  // namespace

TEST(PerformanceView, IntroThenOverviewThenThePaneATileOpens) {
    View v;
    v.show();
    EXPECT_TRUE(v.shown("intro"));
    EXPECT_FALSE(v.shown("busy"));
    v.model->setStartupScanning(true);
    v.settle();
    EXPECT_TRUE(v.shown("busy"));
    expectDrawn(v.view);

    v.model->setStartupScanning(false);
    v.model->setBackground(scanOf({startupItem(Scope::loginItem, "Notes", "/Applications/Notes.app")}));
    v.settle();
    EXPECT_TRUE(v.shown("overview"));
    EXPECT_FALSE(v.shown("intro"));
    QQuickItem* review = v.find("review-maint");
    ASSERT_NE(review, nullptr);
    QMetaObject::invokeMethod(review, "clicked");
    v.settle();
    EXPECT_TRUE(v.shown("maintenance"));
    EXPECT_FALSE(v.shown("background"));
    expectDrawn(v.view);

    QMetaObject::invokeMethod(v.find("back"), "clicked");
    v.settle();
    EXPECT_TRUE(v.shown("overview"));
    QMetaObject::invokeMethod(v.find("review-login"), "clicked");
    v.settle();
    EXPECT_TRUE(v.shown("background"));
    EXPECT_FALSE(v.shown("maintenance"));
}

TEST(PerformanceView, OurAnchorOpensTheItemsCardAndScrollsToIt) {
    View v;
    std::vector<BackgroundItem> many;
    for (int i = 0; i < 12; ++i) many.push_back(startupItem(Scope::userAgent, "com.a" + std::to_string(i), "/bin/a"));
    v.model->setBackground(scanOf(many));
    v.model->setPerfOpen("maint");
    v.show();
    v.model->setOpenFindings({"scope-userAgent"});
    v.model->setPerfOpen(std::nullopt);
    v.model->setScrollTo(std::string("background"));
    v.settle();
    QQuickItem* card = v.find("background");
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    QQuickItem* page = v.find("panePage");
    ASSERT_NE(page, nullptr);
    auto* flick = qvariant_cast<QQuickItem*>(page->property("contentItem"));
    ASSERT_NE(flick, nullptr);
    // The card's top is brought to the top of the pane, past the Back button.
    const qreal y = card->mapToItem(flick->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y();
    EXPECT_GT(y, 0);
    EXPECT_EQ(flick->property("contentY").toReal(), y);
}

TEST(PerformanceView, AStoppedRescanIsNotedOnTheOverview) {
    View v;
    v.model->setBackground(scanOf({}));
    v.show();
    EXPECT_FALSE(v.shown("overviewStopNote"));
    v.model->setStopNote(std::string("The scan was stopped. Nothing was changed."));
    v.settle();
    EXPECT_TRUE(v.shown("overviewStopNote"));
}

TEST(PerformanceView, ASwitchShowsTheModelsStateAndMovesOnlyWhenTheModelRepublishes) {
    View v;
    BackgroundItem daemon = startupItem(Scope::systemDaemon, "com.example.d", "/usr/libexec/d");
    daemon.path = "/Library/LaunchDaemons/com.example.d.plist";
    v.model->setBackground(scanOf({daemon}));
    v.model->setPerfOpen("items");
    v.model->setOpenFindings({"scope-systemDaemon"});
    // The model's answer waits until the test has seen the switch.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    v.beforeAdmin = [released] { released.wait(); };
    v.show();

    QQuickItem* row = v.find("item-" + QString::fromStdString(daemon.id()));
    ASSERT_NE(row, nullptr);
    QQuickItem* toggle = v.find("switch", row);
    ASSERT_NE(toggle, nullptr);
    // Unknown counts as on.
    EXPECT_TRUE(toggle->property("checked").toBool());
    QMetaObject::invokeMethod(toggle, "toggle");
    QMetaObject::invokeMethod(toggle, "toggled");
    v.settle();
    EXPECT_TRUE(toggle->property("checked").toBool());

    release.set_value();
    const QDeadlineTimer deadline(30000);
    while (v.model->background()->items[0].enabled != false && !deadline.hasExpired()) v.settle();
    v.settle();
    ASSERT_EQ(v.administrator.lines.size(), 1u);
    row = v.find("item-" + QString::fromStdString(daemon.id()));
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(v.find("switch", row)->property("checked").toBool());
}

TEST(PerformanceView, KoreanPaneKeepsItsTextsWithinTheWidth) {
    View v;
    Lang::setForced("ko");
    BackgroundItem agent = startupItem(Scope::userAgent, "com.example.agent", "/Users/mina/.Trash/A.app/a", true);
    BackgroundScan scan = scanOf({agent, startupItem(Scope::insideApps, "helper", std::nullopt)});
    scan.managed = true;
    scan.otherPlaces = KnockKnock::State::timedOut;
    scan.unreadable = {"/x"};
    v.model->setBackground(scan);
    v.model->setPerfOpen("items");
    v.model->setOpenFindings({"mdm", "kk-off", "btm", "scope-userAgent", "scope-insideApps"});
    v.show();
    // Below the fold is fine: the pane scrolls. Across the width is not.
    const qreal width = v.view.width();
    int checked = 0;
    for (QQuickItem* text : texts(v.view.rootObject())) {
        const QString said = text->property("text").toString();
        if (said.isEmpty() || !text->isVisible()) continue;
        ++checked;
        const QRectF box = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
        EXPECT_GE(box.left(), -0.5) << said.toStdString();
        EXPECT_LE(box.right(), width + 0.5) << said.toStdString();
        EXPECT_LE(text->property("contentWidth").toReal(), text->width() + 1) << said.toStdString();
    }
    EXPECT_GT(checked, 15);
}

TEST(PerformanceView, RowsOpenedWhileThePaneWasClosedTakeTheirFullHeight) {
    View v;
    const BackgroundItem agent = startupItem(Scope::userAgent, "com.a", "/bin/a");
    std::vector<BackgroundItem> many{agent};
    for (int i = 0; i < 11; ++i) many.push_back(startupItem(Scope::userAgent, "com.b" + std::to_string(i), "/bin/b"));
    v.model->setBackground(scanOf(many));
    v.model->setPerfOpen("maint");
    v.show();
    v.model->setOpenFindings({"scope-userAgent"});
    v.model->setPerfOpen("items");
    for (int i = 0; i < 10; ++i) v.settle();
    QQuickItem* row = v.find("item-" + QString::fromStdString(agent.id()));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isVisible());
    EXPECT_GT(row->height(), 0);
    QQuickItem* card = v.find("background");
    EXPECT_GT(row->mapToItem(card, QPointF(0, 0)).y(), 0);
    EXPECT_LT(row->mapToItem(card, QPointF(0, 0)).y(), card->height());

    EXPECT_GT(card->height(), 12 * row->height());
}

// The open pane was cut 70 px above the window's edge, through the letters of
// its last lines: it scrolls to the edge, and scrolled to its end its last
// line sits whole above the round button that hangs over the edge.
TEST(PerformanceView, ThePaneRunsToTheWindowsEdgeAndEndsClearOfTheRoundButton) {
    View v;
    std::vector<BackgroundItem> many;
    for (int i = 0; i < 12; ++i) many.push_back(startupItem(Scope::userAgent, "com.a" + std::to_string(i), "/bin/a"));
    v.model->setBackground(scanOf(many));
    v.model->setOpenFindings({"scope-userAgent"});
    v.model->setPerfOpen("items");
    v.show();
    for (int i = 0; i < 10; ++i) v.settle();
    QQuickItem* page = v.find("panePage");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->mapRectToScene(QRectF(0, 0, page->width(), page->height())).bottom(), v.view.height());
    auto* flick = qvariant_cast<QQuickItem*>(page->property("contentItem"));
    ASSERT_NE(flick, nullptr);
    ASSERT_GT(flick->property("contentHeight").toReal(), flick->height());
    flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
    v.settle();
    QQuickItem* card = v.find("background");
    ASSERT_NE(card, nullptr);
    // The round button's top, 703 - 95 / 2 in a window whose card is 720 high.
    EXPECT_LE(card->mapRectToScene(QRectF(0, 0, card->width(), card->height())).bottom(), 655);
}

// A switch the system refused changed nothing and, with sound off, said
// nothing: the row says what failed and why until the next try.
TEST(PerformanceView, ARefusedSwitchSaysOnItsRowWhatFailedAndWhy) {
    View v;
    v.administrator.result = false;
    BackgroundItem daemon = startupItem(Scope::systemDaemon, "com.example.d", "/usr/libexec/d");
    daemon.path = "/Library/LaunchDaemons/com.example.d.plist";
    v.model->setBackground(scanOf({daemon}));
    v.model->setPerfOpen("items");
    v.model->setOpenFindings({"scope-systemDaemon"});
    v.show();
    const QString rowName = "item-" + QString::fromStdString(daemon.id());
    QQuickItem* toggle = v.find("switch", v.find(rowName));
    ASSERT_NE(toggle, nullptr);
    QMetaObject::invokeMethod(toggle, "toggle");
    QMetaObject::invokeMethod(toggle, "toggled");
    const QDeadlineTimer deadline(30000);
    while (v.model->startupFailed().empty() && !deadline.hasExpired()) v.settle();
    v.settle();
    QQuickItem* failure = v.find("failure", v.find(rowName));
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(failure->isVisible());
    EXPECT_EQ(failure->property("text").toString().toStdString(),
              "Could not turn it off: The administrator's approval was not given, or launchctl refused the change.");
    EXPECT_TRUE(v.find("switch", v.find(rowName))->property("checked").toBool());

    // A switch that then works clears it.
    v.administrator.result = true;
    QMetaObject::invokeMethod(v.find("switch", v.find(rowName)), "toggled");
    const QDeadlineTimer again(30000);
    while (!v.model->startupFailed().empty() && !again.hasExpired()) v.settle();
    v.settle();
    EXPECT_FALSE(v.find("failure", v.find(rowName))->isVisible());
}

// Remove on a system item where no administrator can be asked for: the row
// says so, as its switch would, and the property list stays.
TEST(PerformanceView, RemoveWhereNoAdministratorCanBeAskedForSaysSoOnItsRow) {
    struct Case {
        const char* lang;
        const char* failure;
    } const cases[] = {
        {"en", "Could not remove it: There is no administrator prompt on this system (/usr/bin/pkexec is missing)."},
        {"ko", "제거하지 못했습니다: 이 시스템에는 관리자 확인 창이 없습니다(/usr/bin/pkexec 없음)."},
    };
    for (const Case& c : cases) {
        View v(false);
        Lang::setForced(std::string(c.lang));
        const std::filesystem::path plist = v.home.text("Library/LaunchAgents/com.example.agent.plist", "<plist/>");
        BackgroundItem agent = startupItem(Scope::systemAgent, "com.example.agent", "/usr/libexec/agent");
        agent.path = plist.string();
        v.model->setBackground(scanOf({agent}));
        v.model->setPerfOpen("items");
        v.model->setOpenFindings({"scope-systemAgent"});
        v.show();
        const QString rowName = "item-" + QString::fromStdString(agent.id());
        QQuickItem* remove = v.find("remove", v.find(rowName));
        ASSERT_NE(remove, nullptr) << c.lang;
        QMetaObject::invokeMethod(remove, "clicked");
        const QDeadlineTimer deadline(30000);
        while (v.sounds->played.empty() && !deadline.hasExpired()) v.settle();
        v.settle();

        QQuickItem* failure = v.find("failure", v.find(rowName));
        ASSERT_NE(failure, nullptr) << c.lang;
        EXPECT_TRUE(failure->isVisible()) << c.lang;
        EXPECT_EQ(failure->property("text").toString().remove(QChar(0x2060)).toStdString(), c.failure);
        EXPECT_EQ(FileIO::read(plist), "<plist/>");
        EXPECT_EQ(v.model->background(), scanOf({agent}));
    }
}

// Run pressed on the overview where this system has no administrator
// prompt: the overview stays, and the tasks' pane, once opened, tells how
// the tasks that ran went; the administrator's,
// greyed and unticked, did not run and keep their own detail, and the line
// under them says why they cannot run here. No password is spoken of.
TEST(PerformanceView, RunWhereNoAdministratorCanBeAskedForRunsOnlyWhatShowsTicked) {
    struct Case {
        const char* lang;
        const char* tag;
        const char* note;
    } const cases[] = {
        {"en", "Not done",
         "Tasks marked Administrator cannot run here: there is no administrator prompt on this system "
         "(/usr/bin/pkexec is missing)."},
        {"ko", "안 됨",
         "관리자 표시가 있는 작업은 여기서 실행할 수 없습니다. 이 시스템에는 관리자 확인 창이 없습니다(/usr/bin/pkexec "
         "없음)."},
    };
    for (const Case& c : cases) {
        View v(false);
        Lang::setForced(std::string(c.lang));
        v.model->setBackground(scanOf({}));
        v.model->setMaintTicked({MaintenanceTask::freeRAM, MaintenanceTask::dns, MaintenanceTask::periodic,
                                 MaintenanceTask::mail});
        v.show();
        ASSERT_TRUE(v.shown("overview")) << c.lang;

        QCoro::waitFor(v.model->runMaintenance());
        v.settle();
        ASSERT_TRUE(v.shown("overview")) << c.lang;

        v.model->setPerfOpen("maint");
        v.settle();
        ASSERT_TRUE(v.shown("maintenance")) << c.lang;
        for (const MaintenanceTask task : {MaintenanceTask::freeRAM, MaintenanceTask::dns, MaintenanceTask::periodic}) {
            const QString key = QString::fromStdString(std::string(name(task)));
            QQuickItem* row = v.find("task-" + key);
            ASSERT_NE(row, nullptr) << name(task);
            EXPECT_FALSE(v.find("runTag", row)->isVisible()) << name(task);
            EXPECT_FALSE(v.find("tick-" + key, row)->property("checked").toBool()) << name(task);
            EXPECT_EQ(v.find("detail", row)->property("text").toString().remove(QChar(0x2060)).toStdString(),
                      MaintenanceTasks::detail(task));
        }
        EXPECT_EQ(v.find("runTag", v.find("task-mail"))->property("text").toString().toStdString(), c.tag);
        EXPECT_EQ(v.find("maintNote")->property("text").toString().remove(QChar(0x2060)).toStdString(), c.note);
    }
}

// Where no administrator can be asked, a click on an administrator's task
// leaves it unticked, as its greyed box shows; the others still tick.
TEST(PerformanceView, AnAdministratorsTaskCannotBeTickedWhereNoneCanBeAsked) {
    View v(false);
    v.model->setBackground(scanOf({}));
    v.model->setPerfOpen("maint");
    v.show();
    ASSERT_TRUE(v.shown("maintenance"));
    // The rows are made anew when the ticks change: each box is found again.
    const auto box = [&v](const char* key) { return v.find(QStringLiteral("tick-") + QString::fromUtf8(key)); };
    const auto click = [&v, &box](const char* key) {
        const QPointF centre = box(key)->mapToScene(QPointF(box(key)->width() / 2, box(key)->height() / 2));
        QTest::mouseClick(&v.view, Qt::LeftButton, {}, centre.toPoint());
        v.settle();
    };
    click("purgeable");
    EXPECT_FALSE(box("purgeable")->isEnabled());
    EXPECT_FALSE(box("purgeable")->property("checked").toBool());
    click("mail");
    EXPECT_TRUE(box("mail")->property("checked").toBool());
    EXPECT_FALSE(v.model->maintTicked().contains(MaintenanceTask::purgeable));
    EXPECT_TRUE(v.model->maintTicked().contains(MaintenanceTask::mail));
}

// Show in Finder on a startup item opens the folder that holds it through
// the desktop's handler; where this system has none, the row it was asked
// from says so, in the user's language, and no other row does.
TEST(PerformanceView, ShowInFinderOpensTheItemsFolderOrItsRowSaysItCannot) {
    for (const RevealCase& c : revealCases) {
        SCOPED_TRACE(std::string(c.lang) + (c.handler ? " with a handler" : " without one"));
        View v;
        Lang::setForced(std::string(c.lang));
        if (c.handler) v.programs.on("query default inode/directory", "org.gnome.Nautilus.desktop\n");
        const BackgroundItem first = startupItem(Scope::userAgent, "com.example.first", "/bin/first");
        const BackgroundItem second = startupItem(Scope::userAgent, "com.example.second", "/bin/second");
        v.model->setBackground(scanOf({first, second}));
        v.model->setPerfOpen("items");
        v.model->setOpenFindings({"scope-userAgent"});
        v.show();
        const QString asked = "item-" + QString::fromStdString(second.id());
        const QString other = "item-" + QString::fromStdString(first.id());
        QQuickItem* button = v.find("reveal", v.find(asked));
        ASSERT_TRUE(button && button->isVisible());
        QTest::mouseClick(&v.view, Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());

        const auto noted = [&] {
            QQuickItem* note = v.find("revealNote", v.find(asked));
            return note && note->isVisible();
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.handler ? !v.opener->opened.empty() : noted(); }, 60000));
        v.settle();
        if (c.handler) {
            EXPECT_EQ(v.opener->opened, std::vector<std::string>{"file:///Users/mina/Library/LaunchAgents"});
            EXPECT_FALSE(noted());
        } else {
            EXPECT_EQ(v.find("revealNote", v.find(asked))->property("text").toString().remove(QChar(0x2060)).toStdString(),
                      c.note);
            EXPECT_TRUE(v.opener->opened.empty());
        }
        QQuickItem* otherNote = v.find("revealNote", v.find(other));
        EXPECT_TRUE(!otherNote || !otherNote->isVisible());
    }
}
