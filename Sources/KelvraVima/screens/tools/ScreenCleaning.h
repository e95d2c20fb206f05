#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "model/AppModel.h"

class QQuickView;
class QWindow;

// Times the hold of the Esc key from the moment it went down. Auto-repeat
// plays no part: with repeat off or slow the hold still ends when due.
class EscHold {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::seconds needed{2};

    // A press while one is under way keeps the earlier start.
    void press(TimePoint now) {
        if (!down_) down_ = now;
    }
    void release() { down_.reset(); }
    bool held() const { return down_.has_value(); }
    bool done(TimePoint now) const { return down_ && now - *down_ >= needed; }
    // How long until done; zero when already done or not held.
    std::chrono::milliseconds left(TimePoint now) const;

private:
    std::optional<TimePoint> down_;
};

// Turns every screen black and swallows keys and clicks while the user wipes
// the screens; holding Esc for 2 seconds ends it. One frameless full-screen
// window per screen, with the keyboard and the mouse grabbed. If the grab
// cannot be had, it does not stay: black screens that ignore Esc would leave
// no way out. A fail-safe ends it after a while in any case.
class ScreenCleaning : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
public:
    struct Wiring {
        // Grabs the keyboard and mouse for the window; false when refused.
        std::function<bool(QWindow&)> capture;
        std::function<std::chrono::steady_clock::time_point()> now;
        std::chrono::milliseconds failSafe = std::chrono::minutes(10);
    };

    explicit ScreenCleaning(QObject* parent = nullptr);
    explicit ScreenCleaning(Wiring wiring, QObject* parent = nullptr);
    ~ScreenCleaning() override;

    // Plays its sound through the model, which keeps to the "sounds" setting.
    void setModel(AppModel* model) { model_ = model; }

    // Does nothing while it runs. False when it could not take the input;
    // where the windows must first reach the screen, it ends as soon as the
    // grab is then refused.
    Q_INVOKABLE bool start();
    void stop();
    bool running() const { return !windows_.empty(); }
    std::vector<QQuickView*> windows() const;
    Q_SIGNAL void runningChanged();

    // What the two timers call when they fire.
    void holdDue();
    void failSafeDue();

    static bool grabInput(QWindow& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool captureAll();

    Wiring wiring_;
    QPointer<AppModel> model_;
    std::vector<std::unique_ptr<QQuickView>> windows_;
    EscHold hold_;
    QTimer holdTimer_;
    QTimer failSafeTimer_;
    bool capturePending_ = false;
};
