#include "screens/tools/ScreenCleaning.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>

#include "model/AppModel.h"

std::chrono::milliseconds EscHold::left(TimePoint now) const {
    if (!down_ || done(now)) return std::chrono::milliseconds(0);
    return std::chrono::ceil<std::chrono::milliseconds>(*down_ + needed - now);
}

ScreenCleaning::ScreenCleaning(QObject* parent) : ScreenCleaning(Wiring{}, parent) {}

ScreenCleaning::ScreenCleaning(Wiring wiring, QObject* parent) : QObject(parent), wiring_(std::move(wiring)) {
    if (!wiring_.capture) wiring_.capture = &ScreenCleaning::grabInput;
    if (!wiring_.now) wiring_.now = [] { return std::chrono::steady_clock::now(); };
    holdTimer_.setSingleShot(true);
    // A coarse timer may fire a tenth of the hold late, or early and again.
    holdTimer_.setTimerType(Qt::PreciseTimer);
    failSafeTimer_.setSingleShot(true);
    connect(&holdTimer_, &QTimer::timeout, this, &ScreenCleaning::holdDue);
    connect(&failSafeTimer_, &QTimer::timeout, this, &ScreenCleaning::failSafeDue);
}

ScreenCleaning::~ScreenCleaning() { stop(); }

bool ScreenCleaning::grabInput(QWindow& window) {
    return window.setKeyboardGrabEnabled(true) && window.setMouseGrabEnabled(true);
}

std::vector<QQuickView*> ScreenCleaning::windows() const {
    std::vector<QQuickView*> views;
    for (const auto& view : windows_) views.push_back(view.get());
    return views;
}

bool ScreenCleaning::start() {
    if (running()) return true;
    if (model_) model_->sounds().play(Sound::bottle);
    for (QScreen* screen : QGuiApplication::screens()) {
        auto view = std::make_unique<QQuickView>();
        view->setScreen(screen);
        view->setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint);
        view->setColor(Qt::black);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/KelvraVima/Tools/ScreenCleaningView.qml")));
        view->setGeometry(screen->geometry());
        view->showFullScreen();
        view->raise();
        view->requestActivate();
        windows_.push_back(std::move(view));
    }
    if (windows_.empty()) return false;
    qApp->installEventFilter(this);
    emit runningChanged();
    failSafeTimer_.start(wiring_.failSafe);
    // Without the keyboard there is no Esc to end it, and without the mouse
    // clicks would reach what lies under the black.
    if (captureAll()) return true;
    if (windows_.front()->isExposed()) {
        stop();
        return false;
    }
    // X refuses to grab for a window not yet on screen: the grab is asked
    // again when the window shows, and a refusal then ends it.
    capturePending_ = true;
    return true;
}

bool ScreenCleaning::captureAll() {
    // The keyboard goes to one window; the first screen's holds it.
    return wiring_.capture(*windows_.front());
}

void ScreenCleaning::stop() {
    if (!running()) return;
    capturePending_ = false;
    qApp->removeEventFilter(this);
    hold_.release();
    holdTimer_.stop();
    failSafeTimer_.stop();
    for (auto& view : windows_) {
        view->setKeyboardGrabEnabled(false);
        view->setMouseGrabEnabled(false);
        view->hide();
    }
    windows_.clear();
    emit runningChanged();
}

void ScreenCleaning::holdDue() {
    if (!hold_.held()) return;
    const auto now = wiring_.now();
    if (hold_.done(now))
        stop();
    else
        holdTimer_.start(hold_.left(now));
}

void ScreenCleaning::failSafeDue() { stop(); }

bool ScreenCleaning::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Expose:
        if (capturePending_ && watched == windows_.front().get() && windows_.front()->isExposed()) {
            capturePending_ = false;
            // Ended after the event has been handled, not from inside it.
            if (!captureAll()) QTimer::singleShot(0, this, &ScreenCleaning::stop);
        }
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only the window receives the event once; the application hands it
        // on to the window's items, which would be asked again.
        if (!watched->isWindowType()) return true;
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat()) {
            if (event->type() == QEvent::KeyPress) {
                hold_.press(wiring_.now());
                holdTimer_.start(hold_.left(wiring_.now()));
            } else {
                hold_.release();
                holdTimer_.stop();
            }
        }
        return true;
    }
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}
