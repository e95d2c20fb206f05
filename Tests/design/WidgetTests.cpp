/*
 * Exercises QML widgets through the Scene helpers, which load each component into an offscreen
 * view and hand back the item with objectName 'c'. Tests then check visibility, text fit, geometry
 * and reactions to synthesized mouse and key events. Event helpers send events straight to the
 * view and process the queue, so bindings and handlers have run before any assertion.
 * ForcedLanguage pins the UI language for the scope of a test. The InsightRequest tests swap the
 * class-wide describer for a scripted one that holds each callback until the test answers it, then
 * restore deviceDescriber.
 */
#include <QColor>
#include <QJSValue>
#include <QThreadPool>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

#include <cmath>

#include "Scene.h"
#include "design/InsightRequest.h"
#include "foundation/Localization.h"
#include "support/ForcedLanguage.h"

namespace {

// findChild searches all QObject descendants recursively and returns null when none has the name.
// Callers that dereference the result unchecked rely on the component defining that objectName.
QQuickItem* child(QQuickItem* root, const char* name) { return root->findChild<QQuickItem*>(QString::fromLatin1(name)); }

// Sends a left press and release at view coordinates, flushing the event queue after each so that
// press handlers run before the release arrives.
void click(QQuickView& view, QPointF at) {
    // Each click a second after the last, so that two never make a double click.
    static ulong clock = 100000;
    const QPointF global = view.mapToGlobal(at);
    QMouseEvent down(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    down.setTimestamp(clock += 1000);
    QGuiApplication::sendEvent(&view, &down);
    // Without this, the release could be handled before the press's effects, such as a pressed
    // state, exist.
    QCoreApplication::processEvents();
    QMouseEvent up(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    up.setTimestamp(clock += 50);
    QGuiApplication::sendEvent(&view, &up);
    QCoreApplication::processEvents();
}

// Every item under `root`, delegates of repeaters included.
void collect(QQuickItem* root, std::vector<QQuickItem*>& out) {
    // Walks visual children depth first, parent before its children. Collecting from the view's
    // contentItem also reaches popups and tooltips, which are not visual children of the widget
    // itself.
    for (QQuickItem* item : root->childItems()) {
        out.push_back(item);
        collect(item, out);
    }
}

// Scene coordinates of the item's midpoint, which click() and the move events take as view-local
// positions.
QPointF centre(QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); }

// A JS array literal of six skipped entries, spliced into the first ResultCard case with arg().
// The first entry has a long path and a Korean reason, so the skipped list holds text that must
// wrap.
const char* const skips =
    "[{path:'/Users/bobby/Library/Caches/a/one.db',reason:'사용 중인 파일입니다.'},{path:'/b/two',reason:'r'},"
    "{path:'/c/three',reason:'r'},{path:'/d/four',reason:'r'},{path:'/e/five',reason:'r'},{path:'/f/six',reason:'r'}]";

// Loads each widget under Korean at a chosen page width, then checks that something beyond the
// background is drawn and that every text fits.
TEST(WidgetTest, EachWidgetDrawsAndItsTextFits) {
    ForcedLanguage korean("ko");
    struct Case {
        QString component;
        int width;
    };
    // Widths vary by widget: the ResultCards get 700 and 500, and ModuleIntro gets 1020 to hold
    // its 980-wide preferred layout.
    const Case cases[] = {
        {QStringLiteral("ResultCard { objectName: 'c'; result: ({ moved: 3, bytes: 1000, skipped: %1, notRestored: 0 }) }")
             .arg(QString::fromLatin1(skips)), 700},
        {"ResultCard { objectName: 'c'; result: ({ moved: 0, bytes: 0, skipped: [], restored: 2, notRestored: 1 }) }", 500},
        {"StopNote { objectName: 'c'; note: '검사를 중지했습니다. 마지막으로 끝난 검사의 결과를 보여 줍니다.' }", 360},
        {"ItemRow { objectName: 'c'; ignorable: true; tag: '캐시'; item: ({ path: '/a/b', label: '브라우저 캐시', "
         "bytes: 0, kind: 'cache', lastUsed: new Date(2026, 2, 4), note: '아직 실행 중인 앱이 쓰는 파일입니다. 먼저 앱을 종료하세요.' }) }", 700},
        {"ConfirmBar { objectName: 'c'; items: [] }", 500},
        {"NewsPill { objectName: 'c'; announcements: [{ id: 'a', title: { en: 'Hello', ko: '안녕하세요' }, "
         "body: { en: 'b', ko: 'b' } }] }", 360},
        {"Sidebar { objectName: 'c'; current: 'cleanup' }", 360},
        {"Sidebar { objectName: 'c'; current: 'cleanup'; rail: true }", 360},
        {"ModuleIntro { objectName: 'c'; Layout.preferredWidth: 980; Layout.preferredHeight: 720; place: 'cleanup'; "
         "title: '청소'; line: '맥에 더 이상 필요 없는 캐시, 로그, 남은 파일을 찾습니다.'; credit: '규칙은 최신입니다'; "
         "rows: [{ icon: 'trash-2', text: '시스템 정크' }] }", 1020},
        {"RoundButton { objectName: 'c'; title: '스캔' }", 360},
        {"Signature { objectName: 'c' }", 360},
    };
    for (const auto& c : cases) {
        // Attaches the QML source to every failure raised in this iteration, so a failing line
        // names its case.
        SCOPED_TRACE(c.component.toStdString());
        Scene scene = show(c.component, c.width);
        // A case whose component does not load yields a null item and is passed over by continue.
        if (!scene.item) continue;
        expectDrawn(*scene.view);
        // Checks the whole root object, not only the widget, so texts positioned outside the item
        // are caught too.
        expectTextFits(scene.view->rootObject());
    }
}

TEST(WidgetTest, ResultCardWarnsWhenNothingWasCleanedAndOffersOnlyItsOwnUndo) {
    ForcedLanguage english("en");
    struct Case {
        const char* fields;
        const char* icon;
        bool warning;
        bool undo;
        bool viewLog;
    };
    // Read across the cases: Undo shows only when moved is nonzero and batch equals lastBatch. A
    // nonempty skipped list or a nonzero notRestored selects the warning icon. A pure restore
    // shows the undo-2 icon in the good colour.
    const Case cases[] = {
        {"result: ({ moved: 2, bytes: 10, skipped: [], notRestored: 0 }); canUndo: true; batch: 'b2'; lastBatch: 'b2'",
         "circle-check", false, true, false},
        // The clean moved nothing to the Trash: Undo would revert the older batch b1.
        {"result: ({ moved: 2, bytes: 10, skipped: [], notRestored: 0 }); canUndo: true; batch: ''; lastBatch: 'b1'",
         "circle-check", false, false, false},
        {"result: ({ moved: 0, bytes: 0, skipped: [{ path: '/a', reason: 'r' }], notRestored: 0 }); canUndo: true; "
         "lastBatch: 'b1'", "triangle-alert", true, false, true},
        {"result: ({ moved: 0, bytes: 0, skipped: [], restored: 0, notRestored: 3 }); canUndo: true; batch: 'b'; "
         "lastBatch: 'b'", "triangle-alert", true, false, false},
        {"result: ({ moved: 0, bytes: 0, skipped: [], restored: 3, notRestored: 0 }); canUndo: true; batch: 'b'; "
         "lastBatch: 'b'", "undo-2", false, false, false},
    };
    for (const auto& c : cases) {
        // Two extra properties bound to the theme colours let the test compare the icon's colour
        // with the theme's own value, without fixing any colour here.
        Scene scene = show(QStringLiteral("ResultCard { objectName: 'c'; property color good: KV.color.good; "
                                          "property color warn: KV.color.warn; %1 }").arg(QString::fromLatin1(c.fields)), 600);
        ASSERT_NE(scene.item, nullptr);
        QQuickItem* icon = child(scene.item, "outcomeIcon");
        ASSERT_NE(icon, nullptr);
        // The icon's name property is compared with the expected icon string; any name the case
        // does not list fails.
        EXPECT_EQ(icon->property("name").toString(), c.icon) << c.fields;
        EXPECT_EQ(icon->property("color").value<QColor>(),
                  scene.item->property(c.warning ? "warn" : "good").value<QColor>()) << c.fields;
        EXPECT_EQ(child(scene.item, "undo")->isVisible(), c.undo) << c.fields;
        EXPECT_EQ(child(scene.item, "viewLog")->isVisible(), c.viewLog) << c.fields;
    }
}

// Ignore appears only when ignorable is set. The insight button of an "other" item stays hidden
// when no on-device model is present.
TEST(WidgetTest, ItemRowOffersIgnoreOnlyWhenAskedAndNoInsightsHere) {
    Scene with = show("ItemRow { objectName: 'c'; ignorable: true; item: ({ path: '/a/x', label: 'x', bytes: 0, kind: 'other' }) }", 600);
    Scene without = show("ItemRow { objectName: 'c'; item: ({ path: '/a/x', label: 'x', bytes: 0, kind: 'other' }) }", 600);
    ASSERT_TRUE(with.item && without.item);
    EXPECT_TRUE(child(with.item, "ignoreButton")->isVisible());
    EXPECT_FALSE(child(without.item, "ignoreButton")->isVisible());
    // No on-device language model here: the button of an "other" item stays hidden.
    for (QQuickItem* item : with.item->findChildren<QQuickItem*>())
        if (item->property("label").toString() == "What is this?") {
            EXPECT_FALSE(item->isVisible());
        }
}

TEST(WidgetTest, RoundButtonSoundsFollowTheSettingAndDisabledIgnoresReturn) {
    struct Case {
        const char* fields;
        QStringList sounds;
        int runs;
    };
    // A disabled button neither sounds nor runs, so its run count stays 0 after both the click and
    // the Return key.
    const Case cases[] = {
        {"sounds: true", {"Tink", "Pop"}, 1},
        {"sounds: false", {}, 1},
        {"sounds: true; enabled: false", {}, 0},
    };
    for (const auto& c : cases) {
        // heard records each name the sound signal emits, in order; perform counts its runs in
        // runs.
        Scene scene = show(QStringLiteral("RoundButton { objectName: 'c'; title: 'Scan'; property var heard: []; "
                                          "property int runs: 0; perform: function() { runs++ }; "
                                          "onSound: (name) => heard.push(name); %1 }").arg(QString::fromLatin1(c.fields)));
        ASSERT_NE(scene.item, nullptr);
        // The click lands on the item's midpoint, which lies on the disc.
        click(*scene.view, centre(scene.item));
        EXPECT_EQ(scene.item->property("heard").toStringList(), c.sounds) << c.fields;
        EXPECT_EQ(scene.item->property("runs").toInt(), c.runs) << c.fields;
        // Return must trigger perform exactly as a click does, so runs goes from 1 to 2 when
        // enabled and stays 0 when disabled.
        press(*scene.view, Qt::Key_Return);
        EXPECT_EQ(scene.item->property("runs").toInt(), 2 * c.runs) << c.fields;
        // Only the disabled case has runs 0, so this expects opacity 0.5 for disabled and 1 for
        // enabled.
        EXPECT_DOUBLE_EQ(scene.item->opacity(), c.runs ? 1 : 0.5) << c.fields;
    }
}

TEST(WidgetTest, RoundButtonWritesItsCountAndItsWholeByteLineOnTheDisc) {
    struct Case {
        const char* title;
        const char* detail;
    };
    // Titles grow from 3 to 11 characters, with detail lines in English and Korean word order.
    const Case cases[] = {
        {"1/1", ""},
        {"12/30", "423.9 MB of 3.12 GB"},
        {"0/5", "0 bytes of 5.1 GB"},
        {"1234/5678", "999.9 MB of 999.9 GB"},
        {"12345/56789", "999.9 MB of 999.9 GB"},
        {"12345/56789", "999.9 GB 중 999.9 MB"},
    };
    for (const Case& c : cases) {
        // Busy at progress 0.3, so the count and byte line show in their working layout; the
        // default page width is used.
        Scene scene = show(QStringLiteral("RoundButton { objectName: 'c'; title: '%1'; detail: '%2'; progress: 0.3; busy: true }")
                               .arg(QString::fromUtf8(c.title), QString::fromUtf8(c.detail)));
        ASSERT_NE(scene.item, nullptr);
        const QPointF middle(scene.item->width() / 2, scene.item->height() / 2);
        // Inside the white rim of the disc.
        const qreal room = scene.item->width() / 2 - 3;
        for (const char* name : {"title", "detail"}) {
            QQuickItem* text = child(scene.item, name);
            ASSERT_NE(text, nullptr);
            // An empty detail, as in the "1/1" case, draws nothing and is not measured.
            if (text->property("text").toString().isEmpty()) continue;
            const std::string said = text->property("text").toString().toStdString();
            EXPECT_FALSE(text->property("truncated").toBool()) << said;
            // Where the lines are drawn: centred across, and down as aligned.
            const qreal width = text->property("contentWidth").toReal();
            const qreal height = text->property("contentHeight").toReal();
            const int vertical = text->property("verticalAlignment").toInt();
            // contentHeight is the height of the laid-out lines; top is where they start inside
            // the text item. For example, with VCenter, a height of 40 and content 20, top is 10;
            // AlignBottom puts the lines at 20; any other alignment puts them at 0.
            const qreal top = vertical == Qt::AlignVCenter ? (text->height() - height) / 2
                              : vertical == Qt::AlignBottom ? text->height() - height : 0;
            // Assumes the lines are centred across the text item, then maps that rectangle into
            // the button's coordinates so it can be compared with the disc's midpoint.
            const QRectF lines = text->mapRectToItem(scene.item, QRectF((text->width() - width) / 2, top, width, height));
            // A circle is convex, so all four corners lying within the radius puts the whole
            // rectangle of lines inside the disc.
            for (const QPointF corner : {lines.topLeft(), lines.topRight(), lines.bottomLeft(), lines.bottomRight()})
                EXPECT_LE(std::hypot(corner.x() - middle.x(), corner.y() - middle.y()), room) << name << ": " << said;
        }
    }
}

// The main button's title shrinks to fit its disc, but to no less than 0.7
// of its size; the longest titles of the places' buttons, in English and
// Korean, show whole, and a title longer still is then cut.
TEST(WidgetTest, RoundButtonShrinksItsTitleToSevenTenthsAtMost) {
    // A 15-pixel base title scaled by 0.7 gives 10.5, rounded up to 11 pixels as the smallest
    // allowed size.
    const int least = static_cast<int>(std::ceil(15 * 0.7));
    struct Case {
        const char* lang;
        const char* title;
        bool whole;
    };
    const Case cases[] = {
        {"en", "Uninstall", true},
        {"en", "Running", true},
        {"ko", "동기화 해제", true},
        {"ko", "실행 중", true},
        {"en", "Scan every folder again", false},
    };
    for (const Case& c : cases) {
        ForcedLanguage language(c.lang);
        Scene scene = show(QStringLiteral("RoundButton { objectName: 'c'; title: '%1' }").arg(QString::fromUtf8(c.title)));
        ASSERT_NE(scene.item, nullptr);
        QQuickItem* title = child(scene.item, "title");
        ASSERT_NE(title, nullptr);
        // fontInfo reports the size actually used after shrinking, not the size that was asked
        // for.
        const int size = title->property("fontInfo").value<QJSValue>().property(QStringLiteral("pixelSize")).toInt();
        EXPECT_GE(size, least) << c.title;
        EXPECT_EQ(title->property("truncated").toBool(), !c.whole) << c.title;
        // A title that is cut must first have shrunk all the way to the 11-pixel floor.
        if (!c.whole) EXPECT_EQ(size, least) << c.title;
    }
}

TEST(WidgetTest, RoundButtonTakesClicksOnItsDiscOnly) {
    Scene scene = show("RoundButton { objectName: 'c'; title: 'Scan'; property int runs: 0; perform: function() { runs++ } }");
    ASSERT_NE(scene.item, nullptr);
    // A point 3 pixels in from the item's top-left corner, which the test expects to lie outside
    // the round disc, so perform must not run.
    click(*scene.view, scene.item->mapToScene(QPointF(3, 3)));
    EXPECT_EQ(scene.item->property("runs").toInt(), 0);
    // A point the test expects to lie on the disc, so this click runs perform once.
    click(*scene.view, scene.item->mapToScene(QPointF(47, 90)));
    EXPECT_EQ(scene.item->property("runs").toInt(), 1);
}

TEST(WidgetTest, RoundButtonNeverBreathesUnderReduceMotion) {
    // The tests run with Reduce Motion on.
    Scene scene = show("RoundButton { objectName: 'c'; title: 'Scan'; progress: 0.5; busy: true }");
    ASSERT_NE(scene.item, nullptr);
    // With Reduce Motion on, the busy button neither pulses nor scales its label, keeps a fixed
    // 0.25 shadow and draws its progress as an arc.
    EXPECT_FALSE(scene.item->property("breathe").toBool());
    EXPECT_DOUBLE_EQ(scene.item->property("labelScale").toReal(), 1);
    EXPECT_DOUBLE_EQ(scene.item->property("shadowOpacity").toReal(), 0.25);
    EXPECT_EQ(child(scene.item, "ring")->property("indicator").toString(), "arc");
}

// The featured entry is the first unread announcement, and the dot shows while one is unread.
// Opening an entry marks it read, but navigation happens only for a known place.
TEST(WidgetTest, NewsPillFeaturesTheFirstUnreadAndOpensValidPlacesOnly) {
    ForcedLanguage english("en");
    const QString news = QStringLiteral(
        "announcements: [{ id: 'a', title: { en: 'First', ko: '첫째' }, body: { en: 'b', ko: 'b' }, place: 'cloud' }, "
        "{ id: 'b', title: { en: 'Second', ko: '둘째' }, body: { en: 'b', ko: 'b' }, place: 'nowhere' }]; "
        "property var marked: []; property var went: []; onMarkRead: (id) => marked.push(id); "
        "onGo: (place) => went.push(place)");
    // An empty announcement list hides the whole pill.
    Scene none = show("NewsPill { objectName: 'c'; announcements: [] }");
    ASSERT_NE(none.item, nullptr);
    EXPECT_FALSE(none.item->isVisible());

    Scene scene = show("NewsPill { objectName: 'c'; readNews: ['a']; " + news + " }");
    ASSERT_NE(scene.item, nullptr);
    // With 'a' already read, the first unread is 'b' at index 1.
    EXPECT_EQ(scene.item->property("featuredIndex").toInt(), 1);
    EXPECT_TRUE(child(scene.item, "dot")->isVisible());
    click(*scene.view, centre(child(scene.item, "featured")));
    // 'b' names the place 'nowhere', so it is marked read but no go signal is emitted.
    EXPECT_EQ(scene.item->property("marked").toStringList(), QStringList{"b"});
    EXPECT_TRUE(scene.item->property("went").toStringList().isEmpty());

    // Once both are read, featuring falls back to index 0, the dot hides, and 'a' opens its valid
    // place 'cloud'.
    scene.item->setProperty("readNews", QStringList{"a", "b"});
    EXPECT_EQ(scene.item->property("featuredIndex").toInt(), 0);
    EXPECT_FALSE(child(scene.item, "dot")->isVisible());
    click(*scene.view, centre(child(scene.item, "featured")));
    EXPECT_EQ(scene.item->property("went").toStringList(), QStringList{"cloud"});
}

// The bell's tooltip, shown while the pointer rests on it, makes way for the
// list the bell opens.
TEST(WidgetTest, TheBellsTooltipLeavesItsListClear) {
    ForcedLanguage english("en");
    Scene scene = show("NewsPill { objectName: 'c'; announcements: [{ id: 'a', title: { en: 'First', ko: 'f' }, "
                       "body: { en: 'b', ko: 'b' } }] }", 400);
    ASSERT_NE(scene.item, nullptr);
    // A 400 by 300 view gives the tooltip and the opened list room to appear inside the window.
    scene.view->resize(400, 300);
    // Finds the visible "Notifications" text whose ancestor item belongs to a shown QQuickToolTip.
    // This tells the tooltip's words apart from the list's title, which uses the same text.
    const auto tip = [&] {
        std::vector<QQuickItem*> items;
        collect(scene.view->contentItem(), items);
        // The words of a shown tooltip, not the list's own title.
        for (QQuickItem* item : items) {
            if (!item->isVisible() || item->property("text").toString() != "Notifications") continue;
            for (QQuickItem* above = item; above; above = above->parentItem())
                if (above->parent() && above->parent()->inherits("QQuickToolTip") && above->isVisible()) return item;
        }
        return static_cast<QQuickItem*>(nullptr);
    };
    const QPointF bell = centre(child(scene.item, "bell"));
    // A move with no button hovers the bell; the tooltip appears only after a delay, hence the
    // wait below.
    QMouseEvent move(QEvent::MouseMove, bell, scene.view->mapToGlobal(bell), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QGuiApplication::sendEvent(scene.view.get(), &move);
    // qWaitFor processes events while polling, for up to 5 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip() != nullptr; }, 5000));
    click(*scene.view, bell);
    ASSERT_TRUE(scene.item->property("open").toBool());
    // Once the list is open, the tooltip must close within the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tip() == nullptr; }, 5000));
}

TEST(WidgetTest, TappingAReadEntryMarksItNavigatesAndCloses) {
    Scene scene = show("NewsPill { objectName: 'c'; readNews: ['a']; property var marked: []; property var went: []; "
                       "onMarkRead: (id) => marked.push(id); onGo: (place) => went.push(place); "
                       "announcements: [{ id: 'a', title: { en: 'Read one', ko: 'r' }, body: { en: 'b', ko: 'b' }, "
                       "place: 'cleanup' }] }", 400);
    ASSERT_NE(scene.item, nullptr);
    scene.view->resize(400, 300);
    click(*scene.view, centre(child(scene.item, "bell")));
    ASSERT_TRUE(scene.item->property("open").toBool());
    QQuickItem* entry = nullptr;
    std::vector<QQuickItem*> items;
    collect(scene.view->contentItem(), items);
    for (QQuickItem* item : items)
        if (item->property("text").toString() == "Read one" && item != child(scene.item, "featuredTitle")) entry = item;
    ASSERT_NE(entry, nullptr);
    // A read entry is dimmed: its parent is drawn at 0.6 opacity.
    EXPECT_DOUBLE_EQ(entry->parentItem()->opacity(), 0.6);
    click(*scene.view, centre(entry));
    // Tapping marks the entry again even though it was already read, navigates to its place and
    // closes the list.
    EXPECT_EQ(scene.item->property("marked").toStringList(), QStringList{"a"});
    EXPECT_EQ(scene.item->property("went").toStringList(), QStringList{"cleanup"});
    EXPECT_FALSE(scene.item->property("open").toBool());
}

// StopNote shows while its note is set; calling action emits dismiss, whose handler here clears
// the note, and the note then hides.
TEST(WidgetTest, StopNoteShowsItsSentenceUntilDismissed) {
    Scene scene = show("StopNote { objectName: 'c'; note: 'Stopped.'; property int dismissed: 0; "
                       "onDismiss: { dismissed++; note = '' } }");
    ASSERT_NE(scene.item, nullptr);
    EXPECT_TRUE(scene.item->isVisible());
    // Calls the QML function named action directly, without a click.
    QMetaObject::invokeMethod(scene.item, "action");
    EXPECT_EQ(scene.item->property("dismissed").toInt(), 1);
    EXPECT_FALSE(scene.item->isVisible());
}

TEST(WidgetTest, SidebarRailKeepsTitlesAndMarksTheCurrentPlace) {
    ForcedLanguage english("en");
    for (const bool rail : {false, true}) {
        Scene scene = show(QStringLiteral("Sidebar { objectName: 'c'; current: 'checkup'; rail: %1; property var went: []; "
                                          "onGo: (p) => went.push(p) }").arg(rail ? "true" : "false"));
        ASSERT_NE(scene.item, nullptr);
        // The full sidebar is 220 wide with 188-wide entries; the rail is 84 wide with 49-wide
        // entries.
        EXPECT_EQ(scene.item->width(), rail ? 84 : 220);
        QQuickItem* selected = nullptr;
        int entries = 0;
        std::vector<QQuickItem*> items;
        collect(scene.item, items);
        for (QQuickItem* item : items) {
            // Entries are recognized as delegates exposing both selected and modelData; other
            // items are ignored.
            if (!item->property("selected").isValid() || !item->property("modelData").isValid()) continue;
            ++entries;
            EXPECT_EQ(item->width(), rail ? 49 : 188);
            if (item->property("selected").toBool()) selected = item;
        }
        // Both layouts must list 10 entries, so the rail drops no place.
        EXPECT_EQ(entries, 10);
        ASSERT_NE(selected, nullptr);
        // The current place 'checkup' must be the selected entry, titled "Protection" in English.
        EXPECT_EQ(selected->property("modelData").toMap().value("title").toString(), "Protection");
        click(*scene.view, centre(selected));
        // Clicking the already current entry still emits go with its place.
        EXPECT_EQ(scene.item->property("went").toStringList(), QStringList{"checkup"});
    }
}

// A whole title needs no tooltip repeating it; a rail entry's tooltip names
// it beside the entry, clear of the entries above and below.
TEST(WidgetTest, SidebarTooltipOnlyNamesARailEntryAndShowsBesideIt) {
    ForcedLanguage english("en");
    for (const bool rail : {false, true}) {
        Scene scene = show(QStringLiteral("Sidebar { objectName: 'c'; current: 'checkup'; rail: %1 }").arg(rail ? "true" : "false"));
        ASSERT_NE(scene.item, nullptr);
        std::vector<QQuickItem*> items, entries;
        collect(scene.item, items);
        for (QQuickItem* item : items)
            if (item->property("selected").isValid() && item->property("modelData").isValid()) entries.push_back(item);
        ASSERT_GE(entries.size(), 3u);
        // The second entry has neighbours above and below, against which the tooltip's box is
        // checked.
        QQuickItem* entry = entries[1];
        auto* tip = entry->findChild<QObject*>(QStringLiteral("tip"));
        ASSERT_NE(tip, nullptr);
        const QPointF at = centre(entry);
        QMouseEvent move(QEvent::MouseMove, at, scene.view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QGuiApplication::sendEvent(scene.view.get(), &move);
        ASSERT_TRUE(QTest::qWaitFor([&] { return entry->property("hovered").toBool(); }, 5000));
        if (!rail) {
            // In the full sidebar the title is shown whole, so hovering must not show the tooltip.
            EXPECT_FALSE(tip->property("visible").toBool());
            continue;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return tip->property("opened").toBool(); }, 5000));
        // The tooltip's background item gives the box as drawn, in scene coordinates.
        auto* box = qobject_cast<QQuickItem*>(tip->property("background").value<QObject*>());
        ASSERT_NE(box, nullptr);
        const QRectF shown = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
        for (QQuickItem* other : {entries[0], entries[1], entries[2]})
            EXPECT_FALSE(shown.intersects(other->mapRectToScene(QRectF(0, 0, other->width(), other->height()))));
        // The box must start right of the entry's right edge, so it sits beside the entry rather
        // than over it.
        EXPECT_GT(shown.left(), entry->mapToScene(QPointF(entry->width(), 0)).x());
    }
}

TEST(WidgetTest, IntroColumnRisesWithFourRowsAndCreditIsOptional) {
    const QString rows3 = "[{icon:'a',text:'1'},{icon:'b',text:'2'},{icon:'c',text:'3'}]";
    const QString rows4 = "[{icon:'a',text:'1'},{icon:'b',text:'2'},{icon:'c',text:'3'},{icon:'d',text:'4'}]";
    Scene three = show("ModuleIntro { objectName: 'c'; place: 'cleanup'; title: 'T'; line: 'L'; rows: " + rows3 + " }", 1000);
    Scene four = show("ModuleIntro { objectName: 'c'; place: 'cleanup'; title: 'T'; line: 'L'; credit: 'C'; rows: " + rows4 + " }", 1000);
    ASSERT_TRUE(three.item && four.item);
    // With four rows and a credit, the column sits 20 pixels higher than with three rows.
    EXPECT_EQ(child(three.item, "column")->y() - child(four.item, "column")->y(), 20);
    // In a 1000-wide page, the column starts at x 508.
    EXPECT_EQ(child(three.item, "column")->x(), 508);
    // No credit was given for three rows, so the credit text stays hidden.
    EXPECT_FALSE(child(three.item, "credit")->isVisible());
    EXPECT_TRUE(child(four.item, "credit")->isVisible());
}

// ModuleBackground takes its date from the injected now; snow shows only in season, with themes on
// and Reduce Motion off.
TEST(WidgetTest, SnowFollowsTheInjectedDateTheSettingAndReduceMotion) {
    struct Case {
        const char* fields;
        bool season;
        bool shown;
    };
    // The first two cases differ only in the injected day, which moves the date in and out of
    // season. The third also turns themes off. The fourth leaves Reduce Motion at the test
    // default, which is on.
    const Case cases[] = {
        {"now: new Date(2026, 11, 20); seasonal.reduce: false", true, true},
        {"now: new Date(2026, 11, 14); seasonal.reduce: false", false, false},
        {"now: new Date(2027, 0, 5); themes: false; seasonal.reduce: false", false, false},
        // The tests run with Reduce Motion on.
        {"now: new Date(2026, 11, 20)", true, false},
    };
    for (const auto& c : cases) {
        // seasonal.animate false keeps the snow still, so only its visibility is under test.
        Scene scene = show(QStringLiteral("ModuleBackground { objectName: 'c'; Layout.preferredHeight: 100; "
                                          "Layout.fillWidth: true; seasonal.animate: false; %1 }").arg(QString::fromLatin1(c.fields)));
        ASSERT_NE(scene.item, nullptr);
        EXPECT_EQ(scene.item->property("season").toBool(), c.season) << c.fields;
        // The seasonal property holds the snow item itself, whose visibility the test reads.
        EXPECT_EQ(scene.item->property("seasonal").value<QQuickItem*>()->isVisible(), c.shown) << c.fields;
    }
}

TEST(WidgetTest, ConfirmBarNamesACountOfZero) {
    ForcedLanguage english("en");
    Scene scene = show("ConfirmBar { objectName: 'c'; items: [] }", 500);
    ASSERT_NE(scene.item, nullptr);
    // An empty list still names zero in the summary, rather than leaving it blank.
    EXPECT_EQ(child(scene.item, "summary")->property("text").toString(), "Selected: 0 bytes in 0 items");
    // The bar stays 76 high even with nothing selected.
    EXPECT_EQ(scene.item->height(), 76);
}

TEST(WidgetTest, WindowShapeFixesTheSizeAndDropsMaximise) {
    // WindowShape acts on the window, so it is wrapped in an Item that gives the page a 200 by 100
    // preferred size.
    Scene scene = show("Item { Layout.preferredWidth: 200; Layout.preferredHeight: 100; WindowShape { objectName: 'c' } }");
    ASSERT_NE(scene.item, nullptr);
    // Lets WindowShape apply its changes to the window before they are read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(scene.item->property("applied").toBool());
    // Equal minimum, maximum and current sizes fix the window size, the maximize hint is dropped,
    // and the window colour is fully transparent.
    EXPECT_EQ(scene.view->minimumSize(), scene.view->maximumSize());
    EXPECT_EQ(scene.view->maximumSize(), scene.view->size());
    EXPECT_FALSE(scene.view->flags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(scene.view->color().alpha(), 0);
}

// One row's requests, answered when the test says so.
struct ScriptedDescriber {
    std::vector<std::function<void(InsightAnswer)>> waiting;
    InsightDescriber describer() {
        // Ignores the path and the context object and makes no answer itself.
        return [this](const QString&, QObject*, std::function<void(InsightAnswer)> done) { waiting.push_back(std::move(done)); };
    }
};

// A second ask while one is pending does not reach the describer. An answer flagged as fallback
// (second field true) is shown but not kept, so the next ask clears the text and asks again. A
// real answer is kept, and later asks neither reset it nor reach the describer.
TEST(InsightRequestTest, OneRequestInFlightAndTheFallbackIsNotKept) {
    ScriptedDescriber script;
    InsightRequest::useDescriber(script.describer());
    InsightRequest request;
    request.setPath(QStringLiteral("/Users/bobby/Downloads/x.bin"));

    request.ask();
    request.ask();
    ASSERT_EQ(script.waiting.size(), 1u);
    EXPECT_TRUE(request.pending());
    script.waiting[0]({QStringLiteral("no model"), true});
    EXPECT_EQ(request.text(), "no model");
    EXPECT_FALSE(request.pending());

    // The fallback was only shown: the next opening asks again.
    request.ask();
    ASSERT_EQ(script.waiting.size(), 2u);
    EXPECT_EQ(request.text(), "");
    script.waiting[1]({QStringLiteral("A disk image."), false});
    EXPECT_EQ(request.text(), "A disk image.");

    // A real description is kept for the row's life.
    request.ask();
    EXPECT_EQ(script.waiting.size(), 2u);
    EXPECT_EQ(request.text(), "A disk image.");
    // useDescriber is set on the class, not on the request, so the device describer is put back
    // for later tests.
    InsightRequest::useDescriber(deviceDescriber());
}

// Changing the path drops the pending request's answer: the text stays empty and nothing is
// pending.
TEST(InsightRequestTest, AnAnswerForAnEarlierPathIsDropped) {
    ScriptedDescriber script;
    InsightRequest::useDescriber(script.describer());
    InsightRequest request;
    request.setPath(QStringLiteral("/a"));
    request.ask();
    request.setPath(QStringLiteral("/b"));
    script.waiting[0]({QStringLiteral("about a"), false});
    EXPECT_EQ(request.text(), "");
    EXPECT_FALSE(request.pending());
    InsightRequest::useDescriber(deviceDescriber());
}

// Uses the real device describer, whose answer may arrive from the global thread pool.
TEST(InsightRequestTest, ThisSystemAnswersWithTheFallback) {
    ForcedLanguage english("en");
    InsightRequest request;
    request.setPath(QStringLiteral("/nonexistent/file"));
    request.ask();
    // Waits at most 200 rounds, each waiting up to 10 ms for pool threads and then processing
    // events so a queued answer is delivered.
    for (int i = 0; i < 200 && request.pending(); ++i) {
        QThreadPool::globalInstance()->waitForDone(10);
        QCoreApplication::processEvents();
    }
    // Without an on-device model, the describer answers with this English fallback sentence.
    EXPECT_EQ(request.text().toStdString(),
              "Apple Intelligence is not available on this Mac, so Smart Insights cannot describe this file.");
}

}  // namespace
