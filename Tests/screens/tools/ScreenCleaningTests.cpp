/*
 * Tests screen-cleaning mode. While it runs there is one black frameless window on each screen,
 * clicks and keys are kept from the application's other windows, and a sound plays at the start.
 * It ends only when Esc has been held for two seconds or when the fail-safe fires. The Cleaning
 * fixture gives ScreenCleaning a capture hook and a clock it controls, so tests move time by
 * setting `now` and call holdDue themselves instead of waiting on timers. EscHold's timing is
 * checked on its own first. Bystander is a second window that counts what reaches it, so tests can
 * show that input is held back during cleaning and flows again afterwards.
 */
#include <chrono>
#include <memory>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include "foundation/Localization.h"
#include "model/ModelFixture.h"
#include "screens/tools/ScreenCleaning.h"

using namespace std::chrono_literals;

namespace {

using TimePoint = std::chrono::steady_clock::time_point;

// Each Cleaning owns a fresh ModelFixture, so settings and played sounds never leak between tests.
struct Cleaning {
    ModelFixture m;
    // A reference to the fixture's own pointer, so it always reads what m.sounds holds.
    std::shared_ptr<KeptSounds>& sounds = m.sounds;
    std::unique_ptr<AppModel> model;
    TimePoint now{};
    // What the capture hook answers. When it is false, ScreenCleaning must give up, either in
    // start or once its window is shown.
    bool grants = true;
    // Counts the capture requests. Two starts in a row must still leave this at one.
    int captures = 0;
    // The hooks capture this and read now, grants and captures. Those members are declared above,
    // so they are initialised before screens can call either hook.
    ScreenCleaning screens{{
        .capture = [this](QWindow&) {
            ++captures;
            return grants;
        },
        .now = [this] { return now; },
    }};

    Cleaning() {
        // The model needs m's wiring, so it can only be built once m exists. setModel must come
        // before any start.
        model = std::make_unique<AppModel>(m.wiring());
        screens.setModel(model.get());
    }
    // Needs at least one window, so it is only valid after a successful start. windows() is empty
    // otherwise.
    QWindow* keyWindow() const { return screens.windows().front(); }
    void key(QEvent::Type type, int key, bool repeat = false) {
        // sendEvent delivers synchronously, so the press or release has been handled when key
        // returns.
        QKeyEvent event(type, key, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(keyWindow(), &event);
    }
    // The Esc key goes down, or comes up, `at` after the start.
    void esc(QEvent::Type type, std::chrono::milliseconds at, bool repeat = false) {
        // The clock is set before the key is sent, so ScreenCleaning stamps the press or release
        // with this time.
        now = TimePoint{} + at;
        key(type, Qt::Key_Escape, repeat);
    }
    // The hold's timer fires `at` after the start.
    void due(std::chrono::milliseconds at) {
        now = TimePoint{} + at;
        // Setting the clock first means the due check sees time `at`, just as a real timer firing
        // then would.
        screens.holdDue();
    }
};

// Counts the keys that reach a window.
struct KeyCounter : QObject {
    int keys = 0;
    // Counts only presses, so releases never change the count.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) ++keys;
        // Returning false lets the event go on to the window. Counting never changes what the
        // window receives.
        return false;
    }
};

// A window of the application that counts the clicks and keys it gets.
struct Bystander {
    KeyCounter counter;
    QQuickView view;
    QQuickItem* root = nullptr;
    Bystander() {
        // An inline QML item whose MouseArea raises the clicks property by one for each click at
        // any point inside it.
        QQmlComponent component(view.engine());
        component.setData("import QtQuick\n"
                          "Item { width: 100; height: 100; property int clicks: 0\n"
                          "  MouseArea { anchors.fill: parent; onClicked: parent.clicks++ } }\n",
                          QUrl(QStringLiteral("file:///bystander.qml")));
        root = qobject_cast<QQuickItem*>(component.create());
        view.setContent(QUrl(), &component, root);
        view.resize(100, 100);
        // The view is shown and rendered once before the filter is installed, so the first click
        // lands on a laid-out scene.
        view.show();
        (void)view.grabWindow();
        view.installEventFilter(&counter);
    }
    // Through the window system's queue, as a real click arrives.
    void click() { QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50)); }
    void type() {
        // Unlike click, the key is sent straight to the view. The counter sees it only if nothing
        // earlier stops it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(&view, &press);
    }
    // Read back from the QML property that the MouseArea increments.
    int clicks() const { return root->property("clicks").toInt(); }
    int keys() const { return counter.keys; }
};

}  // namespace

TEST(EscHold, CountsFromThePressAndOnlyWhileHeld) {
    struct Step {
        char what;  // 'p' press, 'r' release
        std::chrono::milliseconds at;
    };
    struct Case {
        std::vector<Step> steps;
        std::chrono::milliseconds checked;
        bool done;
    };
    // Done means at least 2000 ms have passed since the press that began the current hold, and
    // exactly 2000 counts. A release clears the hold, so with the press again at 1500 ms the hold
    // is not done at 3000 but is at 3500. With no press it is never done.
    const Case cases[] = {
        {{{'p', 0ms}}, 1999ms, false},
        {{{'p', 0ms}}, 2000ms, true},
        {{{'p', 0ms}, {'r', 1000ms}}, 3000ms, false},
        {{{'p', 0ms}, {'r', 1000ms}, {'p', 1500ms}}, 3000ms, false},
        {{{'p', 0ms}, {'r', 1000ms}, {'p', 1500ms}}, 3500ms, true},
        // A second press while held keeps the first one's start.
        {{{'p', 0ms}, {'p', 1900ms}}, 2000ms, true},
        {{}, 5000ms, false},
    };
    for (const Case& c : cases) {
        EscHold hold;
        for (const Step& step : c.steps) {
            if (step.what == 'p')
                hold.press(TimePoint{} + step.at);
            else
                hold.release();
        }
        // The checked time is printed on failure to say which case broke.
        EXPECT_EQ(hold.done(TimePoint{} + c.checked), c.done) << c.checked.count();
    }
    EscHold hold;
    hold.press(TimePoint{});
    // The time still to hold is 2000 − 500 = 1500 ms.
    EXPECT_EQ(hold.left(TimePoint{} + 500ms), 1500ms);
}

TEST(ScreenCleaning, OneBlackFramelessWindowPerScreenAndTheBottleSound) {
    // Korean is forced before Cleaning is built, so the windows' texts come out in Korean. It is
    // reset at the end of the test.
    Lang::setForced(std::string("ko"));
    Cleaning c;
    ASSERT_TRUE(c.screens.start());
    EXPECT_TRUE(c.screens.running());
    const auto screens = QGuiApplication::screens();
    ASSERT_EQ(c.screens.windows().size(), static_cast<std::size_t>(screens.size()));
    for (std::size_t i = 0; i < c.screens.windows().size(); ++i) {
        QQuickView* view = c.screens.windows()[i];
        EXPECT_TRUE(view->isVisible());
        EXPECT_TRUE(view->flags() & Qt::FramelessWindowHint);
        // Windows follow the order of QGuiApplication::screens(), one to one.
        EXPECT_EQ(view->screen(), screens[int(i)]);
        EXPECT_EQ(view->color(), QColor(Qt::black));
        ASSERT_NE(view->rootObject(), nullptr);
        auto* wipe = view->rootObject()->findChild<QQuickItem*>("wipe");
        ASSERT_NE(wipe, nullptr);
        EXPECT_EQ(wipe->property("text").toString().toStdString(), "이제 닦으세요");
    }
    EXPECT_EQ(c.sounds->played, (std::vector<std::string>{"bottle"}));
    // A second start changes nothing.
    EXPECT_TRUE(c.screens.start());
    EXPECT_EQ(c.screens.windows().size(), static_cast<std::size_t>(screens.size()));
    EXPECT_EQ(c.captures, 1);
    EXPECT_EQ(c.sounds->played.size(), 1u);
    Lang::setForced(std::nullopt);
}

TEST(ScreenCleaning, SilentWithSoundsOff) {
    Cleaning c;
    // Changed after construction but before start, so the setting is read when cleaning starts.
    c.m.settings->set("sounds", false);
    ASSERT_TRUE(c.screens.start());
    EXPECT_TRUE(c.sounds->played.empty());
}

TEST(ScreenCleaning, WithoutTheInputItDoesNotStay) {
    Cleaning c;
    c.grants = false;
    // Refused at once, or once the window is on screen.
    if (c.screens.start()) QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(c.screens.running());
    EXPECT_TRUE(c.screens.windows().empty());
    // Only "at least one" capture is required, whichever of the two paths refused.
    EXPECT_GE(c.captures, 1);
}

TEST(ScreenCleaning, ClicksAndKeysReachNothingUntilItEnds) {
    // The bystander exists before cleaning starts. Its first click and key set a baseline of one
    // each.
    Bystander other;
    other.click();
    other.type();
    ASSERT_EQ(other.clicks(), 1);
    ASSERT_EQ(other.keys(), 1);
    Cleaning c;
    ASSERT_TRUE(c.screens.start());
    other.click();
    other.type();
    // A key other than Esc, sent to the cleaning window itself, does not end cleaning.
    c.key(QEvent::KeyPress, Qt::Key_Q);
    EXPECT_EQ(other.clicks(), 1);
    EXPECT_EQ(other.keys(), 1);
    EXPECT_TRUE(c.screens.running());

    c.esc(QEvent::KeyPress, 0ms);
    // An Esc press at 0 ms and the timer at 2000 ms end it, after which the bystander's counts
    // rise to two.
    c.due(2000ms);
    ASSERT_FALSE(c.screens.running());
    other.click();
    other.type();
    EXPECT_EQ(other.clicks(), 2);
    EXPECT_EQ(other.keys(), 2);
}

TEST(ScreenCleaning, EscEndsItAfterTwoSecondsHeldWithOrWithoutKeyRepeat) {
    {
        // No key repeat at all: the press alone, then the hold's timer.
        Cleaning c;
        ASSERT_TRUE(c.screens.start());
        c.esc(QEvent::KeyPress, 0ms);
        c.due(1000ms);
        EXPECT_TRUE(c.screens.running());
        c.due(2000ms);
        EXPECT_FALSE(c.screens.running());
        EXPECT_TRUE(c.screens.windows().empty());
    }
    {
        // The release and press that key repeat makes do not restart the hold.
        Cleaning c;
        ASSERT_TRUE(c.screens.start());
        c.esc(QEvent::KeyPress, 0ms);
        // The auto-repeat release and press at 1900 ms are ignored, so the hold still counts from
        // 0 and is done at 2000 ms.
        c.esc(QEvent::KeyRelease, 1900ms, true);
        c.esc(QEvent::KeyPress, 1900ms, true);
        c.due(2000ms);
        EXPECT_FALSE(c.screens.running());
    }
    {
        // Released after a second: the next press counts from zero.
        Cleaning c;
        ASSERT_TRUE(c.screens.start());
        c.esc(QEvent::KeyPress, 0ms);
        // A real release at 1000 ms clears the hold. The new press at 1500 ms needs the clock to
        // reach 3500 ms.
        c.esc(QEvent::KeyRelease, 1000ms);
        c.due(2000ms);
        EXPECT_TRUE(c.screens.running());
        c.esc(QEvent::KeyPress, 1500ms);
        c.due(3000ms);
        EXPECT_TRUE(c.screens.running());
        c.due(3500ms);
        EXPECT_FALSE(c.screens.running());
    }
}

TEST(ScreenCleaning, TheFailSafeEndsItWhateverHappened) {
    Cleaning c;
    ASSERT_TRUE(c.screens.start());
    // Called directly, with no Esc held at all.
    c.screens.failSafeDue();
    EXPECT_FALSE(c.screens.running());
    // And it starts again afterwards.
    EXPECT_TRUE(c.screens.start());
}
