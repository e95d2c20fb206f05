// The settings window rendered offscreen over a fixture model: every tab
// draws, its texts fit, and a tall pane scrolls inside the fixed frame.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "foundation/Localization.h"

namespace {

// Each Window is one settings window in one forced language, opened at one tab, over a fresh
// fixture model. The constructor forces the language, sets the fixture state and the model's tab,
// and only then loads the QML, so the first drawing already uses those choices. Tests read `root`
// and panes from it, and drive the model through `model` and `f`.
struct Window {
    ModelFixture f;
    // Built from `f`. Members are initialised in declaration order, so `f` must stay declared
    // above this line or `make()` would run on an unbuilt fixture.
    std::unique_ptr<AppModel> model = f.make();
    QQuickView view;
    // Stays null when the QML failed to load, because the constructor returns early. Every test
    // asserts it before use, and `pane()` dereferences it unchecked.
    QQuickItem* root = nullptr;

    explicit Window(const char* lang, int tab = 0, bool dock = true) {
        // Forced for the process, not per window, and cleared in the destructor. Two Windows alive
        // at once would both see the language forced last.
        Lang::setForced(std::string(lang));
        // With `false`, the fixture reports no Dock; the greyed-controls test relies on this.
        f.dock->present = dock;
        // A Mail folder closed to the program: Full Disk Access is off.
        f.home.text("Library/Mail", "not a folder\n");
        // Set before the source loads, so the window opens on this tab instead of switching to it
        // after the first drawing.
        model->setSettingsTab(tab);
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Must come before `setSource`: initial properties apply to the root when it is created,
        // so the QML never sees a null `appModel`.
        view.setInitialProperties({{"appModel", QVariant::fromValue<QObject*>(model.get())}});
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/KelvraVima/Settings/SettingsView.qml")));
        // Each QML load error becomes its own non-fatal failure, so all of them are reported, and
        // construction carries on with a possibly null root.
        for (const auto& error : view.errors()) ADD_FAILURE() << error.toString().toStdString();
        root = view.rootObject();
        if (!root) return;
        // The window takes the root's own implicit size. That is why the first test can expect a
        // width of 720 in both languages.
        view.resize(int(root->implicitWidth()), int(root->implicitHeight()));
        view.show();
        // One pass of events lets the first show be processed. Tests that measure still grab the
        // window afterwards so that layouts settle.
        QCoreApplication::processEvents();
    }
    // Puts the language back to the default, so later tests are not run in this window's language.
    ~Window() { Lang::setForced(std::nullopt); }

    // Looks up the item named "panes" and takes its child at `tab`, so tab order is the order of
    // those children. `QList::value` gives nullptr for an index out of range, so a tab with no
    // pane yields null, which the tests assert.
    QQuickItem* pane(int tab) const {
        auto* panes = root->findChild<QQuickItem*>(QStringLiteral("panes"));
        return panes ? panes->childItems().value(tab) : nullptr;
    }
};

// Depth-first and pre-order: a text comes before the texts inside it, and siblings keep their
// `childItems` order. A hidden item is skipped together with everything under it, even children
// marked visible.
void visibleTexts(QQuickItem* item, std::vector<QQuickItem*>& found) {
    for (QQuickItem* child : item->childItems()) {
        if (!child->isVisible()) continue;
        if (child->inherits("QQuickText")) found.push_back(child);
        visibleTexts(child, found);
    }
}

// The thin rules that divide a pane's sections.
void visibleRules(QQuickItem* item, std::vector<QQuickItem*>& found) {
    for (QQuickItem* child : item->childItems()) {
        if (!child->isVisible()) continue;
        // Any rectangle at most 1 high and wider than 100 counts as a rule. A 720×1 line is one; a
        // 1×1 dot or a 60-wide underline is not.
        if (child->inherits("QQuickRectangle") && child->height() <= 1 && child->width() > 100) found.push_back(child);
        visibleRules(child, found);
    }
}

}  // namespace

// Two languages times six tabs make twelve windows, each built fresh, so no state carries over
// from one tab to the next.
TEST(SettingsView, EveryTabDrawsAndItsTextsFit) {
    // Each window opens at its tab, as it does when another place chooses it.
    for (const char* lang : {"en", "ko"}) {
        for (int tab = 0; tab < 6; ++tab) {
            Window w(lang, tab);
            ASSERT_NE(w.root, nullptr);
            // The frame stays 720 wide whatever the language, so longer translated texts must fit
            // rather than widen it.
            EXPECT_EQ(w.root->width(), 720);
            // Drawn before it is measured, so that its layouts have settled
            // as they do on screen.
            (void)w.view.grabWindow();
            QQuickItem* pane = w.pane(tab);
            ASSERT_NE(pane, nullptr);
            EXPECT_TRUE(pane->isVisible()) << lang << tab;
            std::vector<QQuickItem*> texts;
            visibleTexts(pane, texts);
            // More than three visible texts are required, so a pane that drew only a heading still
            // fails.
            EXPECT_GT(texts.size(), 3U) << lang << tab;
            std::vector<QQuickItem*> rules;
            visibleRules(pane, rules);
            for (QQuickItem* rule : rules)
                for (QQuickItem* text : texts) {
                    // The rule is taken as a 1-high strip in root coordinates, so rules and texts
                    // from different parents are compared in one space.
                    const QRectF r = rule->mapRectToItem(w.root, QRectF(0, 0, rule->width(), 1));
                    const QRectF t = text->mapRectToItem(w.root, QRectF(0, 0, text->width(), text->height()));
                    // The text is shrunk by 1 at the top and the bottom. A rule lying along a
                    // text's top or bottom edge passes; only one that crosses the inside of the
                    // text fails.
                    EXPECT_FALSE(t.adjusted(0, 1, 0, -1).intersects(r))
                        << lang << " rule across " << text->property("text").toString().toStdString();
                }
            // No two texts of a pane sit on top of each other.
            for (std::size_t i = 0; i < texts.size(); ++i)
                for (std::size_t j = i + 1; j < texts.size(); ++j) {
                    const QRectF a = texts[i]->mapRectToItem(w.root, QRectF(0, 0, texts[i]->width(), texts[i]->height()));
                    const QRectF b = texts[j]->mapRectToItem(w.root, QRectF(0, 0, texts[j]->width(), texts[j]->height()));
                    // Both boxes lose 1 on every side, so touching neighbours pass. For example, a
                    // at y 0..20 and b at y 19..40 become 1..19 and 20..39, which do not
                    // intersect.
                    EXPECT_FALSE(a.adjusted(1, 1, -1, -1).intersects(b.adjusted(1, 1, -1, -1)))
                        << lang << " " << texts[i]->property("text").toString().toStdString() << " / "
                        << texts[j]->property("text").toString().toStdString();
                }
            for (QQuickItem* text : texts) {
                const std::string label = text->property("text").toString().toStdString();
                // The Text item's own `truncated` flag catches elided lines that width checks
                // alone would miss.
                EXPECT_FALSE(text->property("truncated").toBool()) << lang << " " << label;
                // The laid-out text may exceed its box by at most 1, which leaves room for
                // rounding.
                EXPECT_LE(text->property("contentWidth").toReal(), text->width() + 1) << lang << " " << label;
                const QRectF box = text->mapRectToItem(w.root, QRectF(0, 0, text->width(), text->height()));
                // Half a pixel past the root's right edge is tolerated; anything more means the
                // text leaves the window.
                EXPECT_LE(box.right(), w.root->width() + 0.5) << lang << " " << label;
            }
        }
    }
}

// An inline pane of 720×560 wraps a single child 900 high. The pane must stay at 560 and become
// interactive, with a content height of 960 rather than the child's 900.
TEST(SettingsView, ATallPaneScrollsInsideTheFixedFrame) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    // The file URL gives the inline component a base URL. The `KelvraVima.Settings` import
    // resolves through the qrc path added just above.
    component.setData("import QtQuick\nimport KelvraVima.Settings\n"
                      "SettingsPane { width: 720; height: 560; Rectangle { implicitHeight: 900 } }",
                      QUrl(QStringLiteral("file:///tall.qml")));
    // Owned here, so it is destroyed before the engine. `create` returns null on a load error, and
    // the assertion then prints `errorString`.
    std::unique_ptr<QObject> frame(component.create());
    ASSERT_NE(frame, nullptr) << component.errorString().toStdString();
    EXPECT_EQ(frame->property("height").toReal(), 560);
    EXPECT_EQ(frame->property("contentHeight").toReal(), 960);
    EXPECT_TRUE(frame->property("interactive").toBool());
}

// The fixture makes Library/Mail a file, so the model starts without access and the button is
// shown. Changing the access state, and then the tab, must update the open window with no reload.
TEST(SettingsView, TheGeneralPaneFollowsAccessAndTheTabFollowsTheModel) {
    Window w("en");
    ASSERT_NE(w.root, nullptr);
    auto* turnOn = w.root->findChild<QQuickItem*>(QStringLiteral("turnOn"));
    ASSERT_NE(turnOn, nullptr);
    EXPECT_TRUE(turnOn->isVisible());
    w.model->setFda({true, 0});
    // Lets the QML bindings react to the model's change before visibility is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(turnOn->isVisible());
    auto* status = w.root->findChild<QQuickItem*>(QStringLiteral("accessStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->property("text").toString(), QStringLiteral("Full Disk Access is on for Kelvra Vima"));
    auto* about = w.root->findChild<QQuickItem*>(QStringLiteral("about"));
    ASSERT_NE(about, nullptr);
    // "dev (0)" is what the fixture model yields for the version text in the About line.
    EXPECT_EQ(about->property("text").toString(), QStringLiteral("Kelvra Vima for Mac dev (0)"));

    w.model->setSettingsTab(4);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.pane(0)->isVisible());
    EXPECT_TRUE(w.pane(4)->isVisible());
}

// The grid shows while the scan mode is one the pane knows; storing an unknown value through the
// presenter must hide it.
TEST(SettingsView, TheModeGridShowsOnlyForAKnownMode) {
    Window w("en");
    ASSERT_NE(w.root, nullptr);
    w.model->setSettingsTab(4);
    auto* grid = w.root->findChild<QQuickItem*>(QStringLiteral("modeGrid"));
    ASSERT_NE(grid, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(grid->isVisible());
    auto* presenter = w.root->property("presenter").value<QObject*>();
    ASSERT_NE(presenter, nullptr);
    // Invoked by name through the meta-object, so `setText` has to be invokable from QML. The
    // window's presenter is reached through the root's `presenter` property.
    QMetaObject::invokeMethod(presenter, "setText", Q_ARG(QString, "scanMode"), Q_ARG(QString, "paranoid"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(grid->isVisible());
}

// Where this system has no Dock and no tray, their controls are greyed, say
// so, and a click on them changes nothing.
TEST(SettingsView, ControlsForWhatThisSystemLacksAreGreyedAndSaySo) {
    for (const char* lang : {"en", "ko"}) {
        // The third argument is false, so the fixture reports no Dock before the window loads.
        Window w(lang, 0, false);
        ASSERT_NE(w.root, nullptr);
        (void)w.view.grabWindow();
        auto* dock = w.root->findChild<QQuickItem*>(QStringLiteral("keepInDock"));
        ASSERT_NE(dock, nullptr);
        EXPECT_FALSE(dock->isEnabled());
        std::vector<QQuickItem*> texts;
        visibleTexts(dock, texts);
        QStringList said;
        // The code point U+2060 is stripped from each text, so the comparison sees only the
        // visible wording.
        for (QQuickItem* text : texts) said.append(text->property("text").toString().remove(QChar(0x2060)));
        EXPECT_TRUE(said.contains(std::string(lang) == "en" ? QStringLiteral("There is no Dock on this system.")
                                                            : QStringLiteral("이 시스템에는 Dock이 없습니다.")))
            << said.join(" | ").toStdString();
        // The note lies right under the title, neither over it nor pushed
        // away from it.
        ASSERT_EQ(texts.size(), 2u);
        // The title is `texts[0]` and the note `texts[1]`, relying on the pre-order walk of
        // `visibleTexts`.
        const QRectF title = texts[0]->mapRectToScene(texts[0]->boundingRect());
        // The end of the title comes from its `contentHeight`, not from its box, so a box taller
        // than its one line of text does not hide a gap.
        const qreal titleEnd = title.top() + texts[0]->property("contentHeight").toReal();
        const QRectF under = texts[1]->mapRectToScene(texts[1]->boundingRect());
        // For example, a title at top 10 with content height 17 ends at 27, so the note's top must
        // lie between 26.5 and 35.
        EXPECT_GE(under.top(), titleEnd - 0.5) << lang;
        EXPECT_LE(under.top(), titleEnd + 8) << lang;
        // The click goes to the centre of the title. The control is disabled, so nothing may be
        // written.
        QTest::mouseClick(&w.view, Qt::LeftButton, {},
                          texts.front()->mapToScene(texts.front()->boundingRect().center()).toPoint());
        // `stored` is false only if no value was written under that key during the test.
        EXPECT_FALSE(w.f.settings->stored(QStringLiteral("keepInDock"))) << lang;

        auto* presenter = w.root->property("presenter").value<QObject*>();
        ASSERT_NE(presenter, nullptr);
        // The tray is marked unavailable on the presenter directly, then the tab holding the menu
        // switch is opened.
        presenter->setProperty("trayAvailable", false);
        w.model->setSettingsTab(3);
        (void)w.view.grabWindow();
        auto* toggle = w.root->findChild<QQuickItem*>(QStringLiteral("menuSwitch"));
        auto* note = w.root->findChild<QQuickItem*>(QStringLiteral("menuNote"));
        ASSERT_TRUE(toggle && note);
        EXPECT_FALSE(toggle->isEnabled());
        EXPECT_TRUE(note->isVisible());
        EXPECT_FALSE(note->property("truncated").toBool());
        // Clicks the switch's centre in scene coordinates. A disabled switch must leave
        // "menuEnabled" unwritten.
        QTest::mouseClick(&w.view, Qt::LeftButton, {}, toggle->mapToScene(toggle->boundingRect().center()).toPoint());
        EXPECT_FALSE(w.f.settings->stored(QStringLiteral("menuEnabled"))) << lang;
    }
}
