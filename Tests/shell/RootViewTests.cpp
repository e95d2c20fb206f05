#include <gtest/gtest.h>

#include <map>

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest/QTest>

#include "Scene.h"
#include "ShellFixture.h"
#include "screens/performance/StartupFixtures.h"
#include "screens/protection/ReportBuilder.h"
#include "shell/KelvraVimaApp.h"
#include "screens/RowList.h"
#include "shell/ModelBridge.h"

namespace {

// The sidebar's entries by place, found in the visual tree: a Repeater's
// delegates are not the QObject children of the items they sit in.
void collectEntries(QQuickItem* item, std::map<QString, QQuickItem*>& entries) {
    const QVariantMap data = item->property("modelData").toMap();
    if (data.contains(QStringLiteral("name"))) entries[data[QStringLiteral("name")].toString()] = item;
    for (QQuickItem* child : item->childItems()) collectEntries(child, entries);
}

struct Window {
    ShellFixture f;
    std::unique_ptr<KelvraVimaApp> app;
    int startUps = 0;
    // Whether the fixture's administrator answers; without one the model is
    // wired with the program's own, over a system root with no prompt program.
    bool prompt = true;

    Window() { open(); }
    // In `lang`, built in it from the start.
    Window(const char* lang, bool withPrompt) : prompt(withPrompt) {
        Lang::setForced(std::string(lang));
        open();
    }
    void open() {
        ModelWiring wiring = f.wiring();
        if (!prompt) standardAdministrator(wiring.env);
        app = std::make_unique<KelvraVimaApp>(std::move(wiring), [this](AppModel&) { ++startUps; });
        EXPECT_TRUE(app->showMain());
    }
    AppModel& model() { return app->model(); }
    QQuickItem* item(const char* name) {
        auto* found = app->mainWindow()->findChild<QQuickItem*>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    // On the card, whose top left corner is the pages' origin.
    QPointF centre(const char* name) {
        QQuickItem* it = item(name);
        return it->mapToItem(item("card"), QPointF(it->width() / 2, it->height() / 2));
    }
    QQuickItem* page() { return item("page")->property("item").value<QQuickItem*>(); }
    // From the page on show: a page left behind is deleted only later.
    QString pageTitle() {
        auto* title = page()->findChild<QQuickItem*>(QStringLiteral("placeTitle"));
        return title ? title->property("text").toString() : QString();
    }
};

}  // namespace

// Frameless, clear, of a fixed size without a maximise control, and the
// card throws a shadow within the window, as a window does on a Mac: the
// window is the card and the room of its shadow.
TEST(RootView, TheWindowIsFramelessOfFixedSizeAndTheCardThrowsAShadow) {
    Window w;
    QQuickWindow* window = w.app->mainWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->minimumSize() == window->maximumSize(); }, 5000));
    EXPECT_TRUE(window->flags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(window->flags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window->color().alpha(), 0);
    EXPECT_EQ(window->maximumSize(), window->size());
    QQuickItem* card = w.item("card");
    EXPECT_EQ(card->size(), QSizeF(1200, 720));
    QQuickItem* shadow = w.item("windowShadow");
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(shadow->isVisible());
    EXPECT_EQ(shadow->mapRectToScene(QRectF(0, 0, shadow->width(), shadow->height())),
              card->mapRectToScene(QRectF(0, 0, card->width(), card->height())));
    // The shadow's reach lies inside the window on every side.
    const qreal reach = shadow->property("reach").toReal();
    const QRectF around = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()))
                              .adjusted(-shadow->property("blur").toReal(), 0, shadow->property("blur").toReal(), reach);
    EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(window->size())).contains(around));
    // The main button still overhangs the card's lower edge, inside the window.
    QQuickItem* button = w.item("mainButton");
    EXPECT_LE(button->mapRectToScene(QRectF(0, 0, button->width(), button->height())).bottom(), window->height());
}

TEST(RootView, EachShowingRunsTheStartUpAndClosingAppliesTheDockPolicy) {
    Window w;
    EXPECT_EQ(w.startUps, 1);
    w.f.dock->regular.reset();
    w.app->mainWindow()->close();
    EXPECT_EQ(w.f.dock->regular, false);
    EXPECT_TRUE(w.app->showMain());
    EXPECT_EQ(w.startUps, 2);
    w.app->mainWindow()->hide();
    w.f.settings->set(QStringLiteral("keepInDock"), true);
    w.app->showMain();
    w.app->mainWindow()->hide();
    EXPECT_EQ(w.f.dock->regular, true);
}

TEST(RootView, TheSidebarShowsEveryPlaceAndGoesThere) {
    Window w;
    QQuickItem* sidebar = w.item("sidebar");
    std::map<QString, QQuickItem*> entries;
    collectEntries(sidebar, entries);
    EXPECT_EQ(entries.size(), 10u);
    ASSERT_TRUE(entries.contains("cloud"));
    QMetaObject::invokeMethod(entries["cloud"], "clicked");
    EXPECT_EQ(w.model().place(), Place::cloud);
    EXPECT_EQ(sidebar->property("current").toString(), "cloud");
}

TEST(RootView, SmartVimaScanningTurnsTheSidebarIntoTheRailAndMovesTheButton) {
    Window w;
    EXPECT_EQ(w.item("sidebar")->width(), 220);
    EXPECT_EQ(w.centre("mainButton"), QPointF(710, 703));
    EXPECT_TRUE(w.item("mainButton")->isVisible());
    EXPECT_FALSE(w.item("titleLine")->isVisible());
    EXPECT_TRUE(w.item("signature")->isVisible());
    // The Smart Vima page, on its intro.
    QQuickItem* intro = w.page()->findChild<QQuickItem*>(QStringLiteral("smartIntro"));
    ASSERT_NE(intro, nullptr);
    EXPECT_TRUE(intro->isVisible());

    w.model().setSmart(SmartStage::scanning(0));
    EXPECT_EQ(w.item("sidebar")->width(), 84);
    EXPECT_EQ(w.centre("mainButton"), QPointF(642, 703));
    EXPECT_TRUE(w.item("titleLine")->isVisible());
    EXPECT_EQ(w.item("titleLine")->property("text").toString(), "Smart Vima");
    EXPECT_FALSE(w.item("signature")->isVisible());
    EXPECT_EQ(w.app->bridge().mainButton().title, "Stop");
    EXPECT_TRUE(w.app->bridge().mainButton().busy);

    // The rail belongs to Smart Vima only.
    w.model().setSmart({SmartStage::Kind::results});
    w.model().go(Place::cleanup);
    EXPECT_EQ(w.item("sidebar")->width(), 220);
}

TEST(RootView, EachPlaceShowsItsOwnPageBuiltAnewOnEveryVisit) {
    Window w;
    QQuickItem* page = w.page();
    w.model().go(Place::cleanup);
    QQuickItem* cleanup = w.page();
    EXPECT_NE(cleanup, page);
    EXPECT_FALSE(cleanup->property("clutter").toBool());
    // A change of the model that keeps the place keeps the page.
    w.model().setScanning(true);
    w.model().setScanning(false);
    EXPECT_EQ(w.page(), cleanup);
    w.model().go(Place::clutter);
    EXPECT_TRUE(w.page()->property("clutter").toBool());
    w.model().go(Place::cleanup);
    EXPECT_NE(w.page(), cleanup);
    for (Place place : {Place::apps, Place::spaceLens, Place::cloud, Place::tools, Place::activity, Place::performance}) {
        w.model().go(place);
        EXPECT_TRUE(w.page()->property("presenter").value<QObject*>()) << name(place);
    }
}

// A page built twice was half of a click's wait for its first frame.
TEST(RootView, AVisitBuildsItsPageOnce) {
    Window w;
    QSignalSpy built(w.item("page"), SIGNAL(loaded()));
    for (int i = 1; i <= int(Place::count_); ++i) {
        const Place place = Place(i % int(Place::count_));
        built.clear();
        w.model().go(place);
        EXPECT_EQ(built.count(), 1) << name(place);
    }
}

// My Tools has more cards than a click's first frame has time to build: a
// visit shows the page made ahead while the window was idle, a new one each
// visit, with the favourites chosen in the visit before.
TEST(RootView, MyToolsShowsAPageMadeAheadNewOnEachVisit) {
    Window w;
    const auto madeAhead = [&] {
        QQuickItem* ahead = w.item("pageAhead");
        QSignalSpy loaded(ahead, SIGNAL(loaded()));
        if (!ahead->property("item").value<QQuickItem*>()) EXPECT_TRUE(loaded.wait(20000));
        return ahead->property("item").value<QQuickItem*>();
    };
    const auto tools = [](QQuickItem* page) {
        return page->property("presenter").value<QObject*>()->property("tools").value<RowList*>();
    };
    QQuickItem* first = madeAhead();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isVisible());
    w.model().go(Place::tools);
    EXPECT_EQ(w.page(), first);
    EXPECT_TRUE(first->isVisible());

    QQuickItem* second = madeAhead();
    ASSERT_TRUE(second);
    const QString last = tools(first)->at(tools(first)->rowCount() - 1, "toolId").toString();
    QMetaObject::invokeMethod(first->property("presenter").value<QObject*>(), "toggleFav", Q_ARG(QString, last));
    w.model().go(Place::overview);
    w.model().go(Place::tools);
    EXPECT_EQ(w.page(), second);
    EXPECT_EQ(tools(second)->at(0, "toolId").toString(), last);
    EXPECT_TRUE(tools(second)->at(0, "favourite").toBool());
}

TEST(RootView, StartOverShowsBesideTheSidebarWhereItIsOfferedAndRunsTheBackAction) {
    Window w;
    QQuickItem* startOver = w.item("startOver");
    EXPECT_FALSE(startOver->isVisible());
    w.model().setSmart({SmartStage::Kind::done});
    EXPECT_TRUE(startOver->isVisible());
    EXPECT_EQ(startOver->mapToItem(w.item("card"), QPointF(0, 0)), QPointF(100, 14));
    w.model().setSmart({SmartStage::Kind::intro});
    w.model().go(Place::cloud);
    w.model().setCloud(std::vector<CloudProvider>{});
    EXPECT_TRUE(startOver->isVisible());
    EXPECT_EQ(startOver->mapToItem(w.item("card"), QPointF(0, 0)), QPointF(236, 14));
    w.app->bridge().startOver();
    EXPECT_FALSE(w.model().cloud());
    EXPECT_FALSE(startOver->isVisible());
}

TEST(RootView, MyToolsMyActivityAndSettingsShowNeitherButton) {
    Window w;
    for (Place place : {Place::tools, Place::activity, Place::settings}) {
        w.model().go(place);
        EXPECT_FALSE(w.item("mainButton")->isVisible()) << name(place);
        EXPECT_FALSE(w.item("startOver")->isVisible()) << name(place);
    }
}

TEST(RootView, TheSettingsPlaceShowsTheSettingsOfTheSameModel) {
    Window w;
    w.model().setSettingsTab(4);
    w.model().go(Place::settings);
    auto* panes = w.page()->findChild<QQuickItem*>(QStringLiteral("panes"));
    ASSERT_TRUE(panes);
    EXPECT_EQ(panes->property("currentIndex").toInt(), 4);
}

TEST(RootView, OnboardingHidesTheSidebarThePageAndTheButton) {
    Window w;
    w.f.settings->set(QStringLiteral("onboarded"), false);
    w.open();
    EXPECT_TRUE(w.item("onboarding")->isVisible());
    // The first run starts at the terms.
    auto* flow = qvariant_cast<QQuickItem*>(w.item("onboarding")->property("item"));
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->property("page").toString(), QStringLiteral("terms"));
    EXPECT_FALSE(w.item("sidebar")->isVisible());
    EXPECT_FALSE(w.item("page")->isVisible());
    EXPECT_FALSE(w.item("mainButton")->isVisible());
    EXPECT_FALSE(w.app->bridge().mainButton().shown);
    w.model().go(Place::performance);
    EXPECT_FALSE(w.item("mainButton")->isVisible());

    w.model().setOnboarding(std::nullopt);
    EXPECT_FALSE(w.item("onboarding")->isVisible());
    EXPECT_TRUE(w.item("mainButton")->isVisible());
    EXPECT_TRUE(w.page()->property("presenter").value<QObject*>());
}

TEST(RootView, TheMenuBarExtraFollowsItsSettingUnsetMeaningShown) {
    Window w;
    EXPECT_TRUE(w.app->bridge().menuOn());
    // As the settings window writes it, telling what it wrote.
    int told = 0;
    QObject::connect(&w.app->bridge(), &ModelBridge::menuOnChanged, [&] { ++told; });
    w.f.settings->set(QStringLiteral("menuEnabled"), false);
    w.app->bridge().settingChanged(QStringLiteral("menuEnabled"));
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(w.app->bridge().menuOn());
    w.app->bridge().setMenuOn(false);
    EXPECT_FALSE(w.app->bridge().menuOn());
    EXPECT_FALSE(w.f.settings->value(QStringLiteral("menuEnabled")).toBool());
    w.app->bridge().setMenuOn(true);
    EXPECT_TRUE(w.app->bridge().menuOn());
}

TEST(RootView, ReturnOnAProtectionReportPressesTheHerosButtonAndRemovesNothing) {
    Window w;
    const auto threat = w.f.home.file("Downloads/evil", 64);
    HealthReport report;
    ThreatScan scan;
    scan.matches.push_back(ThreatMatch{"Evil", ThreatKind::malware, "Evil", "", threat.string(), {}});
    report.apply({}, scan);
    w.model().setReport(report);
    w.model().go(Place::checkup);
    // The page left behind goes first, as it does once the event loop runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(w.app->bridge().mainButton().title, "Remove");
    auto* again = w.page()->findChild<QQuickItem*>(QStringLiteral("again"));
    ASSERT_NE(again, nullptr);
    // A timer started by the hero's clicked() records the press; it never
    // runs out during the test.
    QTimer pressed;
    pressed.setInterval(std::chrono::hours(1));
    QObject::connect(again, SIGNAL(clicked()), &pressed, SLOT(start()));

    w.app->mainWindow()->requestActivate();
    QCoreApplication::processEvents();
    ASSERT_EQ(QGuiApplication::focusWindow(), w.app->mainWindow());
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(w.app->mainWindow(), &down);
    QCoreApplication::sendEvent(w.app->mainWindow(), &up);
    QCoreApplication::processEvents();

    EXPECT_TRUE(pressed.isActive());
    EXPECT_TRUE(std::filesystem::exists(threat));
    EXPECT_FALSE(w.model().canUndo());
    // The checkup it started ends before the window goes.
    QEventLoop loop;
    QObject::connect(&w.model(), &AppModel::checkingChanged, &loop, [&] {
        if (!w.model().checking()) loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    if (w.model().checking()) loop.exec();
    EXPECT_FALSE(w.model().checking());
}

namespace {

// An item of the window by name, searched through the visual tree, the
// popups' overlay included.
QQuickItem* shownItem(QQuickItem* under, const QString& name) {
    if (under->objectName() == name) return under;
    for (QQuickItem* child : under->childItems())
        if (QQuickItem* found = shownItem(child, name)) return found;
    return nullptr;
}

// The shown text that says `said`, anywhere in the window.
QQuickItem* shownText(QQuickItem* under, const QString& said) {
    for (QQuickItem* child : under->childItems()) {
        if (!child->isVisible() || child->opacity() == 0) continue;
        if (child->inherits("QQuickText") && child->property("text").toString() == said) return child;
        if (QQuickItem* found = shownText(child, said)) return found;
    }
    return nullptr;
}

}  // namespace

// The menu button's tooltip, shown while the pointer rests on it, made way
// for the menu the button opens: it lay over the first command.
TEST(RootView, TheMenuButtonsTooltipLeavesTheOpenMenuClear) {
    Window w;
    QQuickWindow* window = w.app->mainWindow();
    QQuickItem* button = w.item("windowMenuButton");
    ASSERT_NE(button, nullptr);
    const QPoint over = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    // The pointer comes to rest on the button of the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QMouseEvent move(QEvent::MouseMove, QPointF(over), window->mapToGlobal(QPointF(over)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QGuiApplication::sendEvent(window, &move);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownText(window->contentItem(), "Menu") != nullptr; }, 10000));

    QTest::mouseClick(window, Qt::LeftButton, {}, over);
    // The first command of the menu.
    QQuickItem* first = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        first = shownItem(window->contentItem(), QStringLiteral("command-actions.scan"));
        return first != nullptr && first->isVisible();
    }, 10000));
    const QRectF entry = first->mapRectToScene(QRectF(0, 0, first->width(), first->height()));
    const auto covered = [&] {
        QQuickItem* tip = shownText(window->contentItem(), "Menu");
        return tip && tip->mapRectToScene(QRectF(0, 0, tip->width(), tip->height())).intersects(entry);
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return !covered(); }, 5000));
}

// Without a tray nothing opened the settings from the main window: Ctrl+,
// does, and the window's own menu offers every command, Settings, the places
// and Quit among them.
TEST(RootView, CtrlCommaOpensSettingsAndTheWindowsMenuOffersEveryCommand) {
    Window w;
    QQuickWindow* window = w.app->mainWindow();
    QKeyEvent comma(QEvent::KeyPress, Qt::Key_Comma, Qt::ControlModifier, QStringLiteral(","));
    QCoreApplication::sendEvent(window, &comma);
    ASSERT_NE(w.app->settingsWindow(), nullptr);
    EXPECT_TRUE(w.app->settingsWindow()->isVisible());
    w.app->settingsWindow()->hide();

    auto* menu = window->findChild<QObject*>(QStringLiteral("windowMenu"));
    ASSERT_NE(menu, nullptr);
    QMetaObject::invokeMethod(menu, "open");
    QCoreApplication::processEvents();
    for (const char* id : {"app.settings", "app.quit", "actions.scan", "view.overview", "view.cleanup", "view.activity"})
        EXPECT_NE(shownItem(window->contentItem(), QStringLiteral("command-") + QLatin1String(id)), nullptr) << id;
    QQuickItem* cleanup = shownItem(window->contentItem(), QStringLiteral("command-view.cleanup"));
    ASSERT_NE(cleanup, nullptr);
    QMetaObject::invokeMethod(cleanup, "clicked");
    QCoreApplication::processEvents();
    EXPECT_EQ(w.model().place(), Place::cleanup);
    EXPECT_FALSE(menu->property("opened").toBool());
    QMetaObject::invokeMethod(menu, "open");
    QCoreApplication::processEvents();
    QQuickItem* settings = shownItem(window->contentItem(), QStringLiteral("command-app.settings"));
    ASSERT_NE(settings, nullptr);
    QMetaObject::invokeMethod(settings, "clicked");
    EXPECT_TRUE(w.app->settingsWindow()->isVisible());
}

namespace {

std::vector<CleanItem> manyItems(const std::string& folder, int count) {
    std::vector<CleanItem> items;
    for (int n = 0; n < count; ++n) items.push_back(item(folder + "/item " + std::to_string(n)));
    return items;
}

}  // namespace

// A long page scrolled to its end keeps its last lines clear of the round
// main button that hangs over the card's foot, on every place with one.
TEST(RootView, ALongPageScrolledToItsEndEndsAboveTheMainButton) {
    struct Case {
        const char* what;
        std::function<void(AppModel&)> set;
    };
    const Case cases[] = {
        {"the Protection report",
         [](AppModel& m) {
             m.go(Place::checkup);
             HealthReport report;
             for (int n = 0; n < 40; ++n)
                 report.results.push_back(result("rule" + std::to_string(n), CheckStatus::fail,
                                                 allRuleCategories[static_cast<std::size_t>(n) % allRuleCategories.size()]));
             report.apply({}, ::scan(ThreatScan::State::ran));
             m.setReport(report);
             TextSet open;
             for (const RuleResult& each : report.results) open.insert(each.id());
             m.setOpenFindings(open);
         }},
        {"the Cleanup review",
         [](AppModel& m) {
             m.go(Place::cleanup);
             m.setCategories({category("caches", manyItems("/Users/me/Library/Caches", 60))});
             m.setTicked({"/Users/me/Library/Caches/item 0"});
             m.setReviewing(true);
         }},
        {"the Leftovers section",
         [](AppModel& m) {
             m.go(Place::apps);
             m.setApps({AppInfo{}});
             m.setOrphans(manyItems("/Users/me/Library/Application Support", 60));
             m.setExtraTicked({"/Users/me/Library/Application Support/item 0"});
             m.setAppSection(AppSection::leftovers);
         }},
        {"Cloud Cleanup",
         [](AppModel& m) {
             m.go(Place::cloud);
             CloudProvider provider{"dropbox", "Dropbox", "/Users/me/Dropbox", {}};
             for (int n = 0; n < 50; ++n)
                 provider.files.push_back(CloudFile{"/Users/me/Dropbox/file " + std::to_string(n), 1000, {}});
             m.setCloud(std::vector<CloudProvider>{provider, provider});
         }},
        {"the space map's list",
         [](AppModel& m) {
             m.go(Place::spaceLens);
             m.setLensFolder(m.home());
             LensItems items;
             for (int n = 0; n < 60; ++n) items.push_back(LensItem{m.home() / ("child " + std::to_string(n)), 1000 + n, false, false});
             m.setLensItems(items);
             m.setLensTicked({(m.home() / "child 0").string()});
         }},
    };
    for (const Case& c : cases) {
        Window w;
        c.set(w.model());
        QCoreApplication::processEvents();
        QQuickItem* page = w.page();
        ASSERT_NE(page, nullptr) << c.what;
        // The space map shows its list rather than its bubbles.
        if (QObject* presenter = page->property("presenter").value<QObject*>();
            presenter && presenter->property("bubbles").isValid())
            presenter->setProperty("bubbles", false);
        (void)w.app->mainWindow()->grabWindow();
        QQuickItem* button = w.item("mainButton");
        ASSERT_TRUE(button && button->isVisible()) << c.what;
        scrollToEnd(page);
        (void)w.app->mainWindow()->grabWindow();
        SCOPED_TRACE(c.what);
        expectNoChromeOver(page, {button});
    }
}

// No line of the open Performance pane lies under the main button, as the
// pane opens or scrolled to its end, in each language. Where this system has
// no administrator prompt, the maintenance pane's last line says why: the
// button hid the middle of it in Korean.
TEST(RootView, NoLineOfAPerformancePaneLiesUnderTheMainButton) {
    struct Case {
        const char* lang;
        const char* pane;
        int items;
    } const cases[] = {
        {"en", "maint", 0},
        {"ko", "maint", 0},
        {"de", "maint", 0},
        {"ko", "items", 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.pane);
        Window w(c.lang, false);
        ASSERT_FALSE(w.model().canAskAdministrator()) << "the fixture's system root holds a prompt program";
        w.model().go(Place::performance);
        std::vector<BackgroundItem> many;
        for (int n = 0; n < c.items; ++n)
            many.push_back(startupItem(BackgroundItem::Scope::userAgent, "com.example.agent" + std::to_string(n),
                                       "/Applications/Example.app/Contents/MacOS/agent" + std::to_string(n)));
        w.model().setBackground(scanOf(many));
        w.model().setOpenFindings({"scope-userAgent"});
        w.model().setPerfOpen(std::string(c.pane));
        QCoreApplication::processEvents();
        QQuickItem* page = w.page();
        ASSERT_NE(page, nullptr);
        (void)w.app->mainWindow()->grabWindow();
        QQuickItem* button = w.item("mainButton");
        ASSERT_TRUE(button && button->isVisible());
        if (std::string_view(c.pane) == "maint") {
            QQuickItem* note = shownItem(page, QStringLiteral("maintNote"));
            ASSERT_NE(note, nullptr);
            EXPECT_TRUE(note->property("text").toString().remove(QChar(0x2060)).contains(QStringLiteral("pkexec")));
        }
        expectNoChromeOver(page, {button});
        scrollToEnd(page);
        (void)w.app->mainWindow()->grabWindow();
        expectNoChromeOver(page, {button});
    }
}
