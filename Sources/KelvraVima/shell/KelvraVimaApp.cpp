#include "shell/KelvraVimaApp.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QIcon>
#include <QMenu>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QScreen>
#include <QSocketNotifier>
#include <QKeyEvent>
#include <QKeySequence>
#include <QSystemTrayIcon>
#include <QThreadPool>

#include "base/ProcessLaunch.h"
#include "cli/SignalStop.h"
#include "cli/WindowProgram.h"
#include "design/Fonts.h"
#include "foundation/HandOver.h"
#include "foundation/Localization.h"
#include "base/FileLock.h"
#include "model/EngineFuture.h"
#include "model/FinderService.h"
#include "model/ServiceSocket.h"
#include "screens/menubar/MonitorModel.h"
#include "screens/menubar/PopoverPresenter.h"
#include "screens/shortcut/UninstallShortcut.h"
#include "shell/ModelBridge.h"
#include "shell/PopoverPlacement.h"
#include "shell/WindowAlerts.h"

namespace {

int quitPipe[2] = {-1, -1};
std::atomic<bool> quitAsked{false};
// For the life of the process.
const SignalStop* signalWatch = nullptr;

QString component(const char* file) { return QStringLiteral("qrc:/qt/qml/KelvraVima/Shell/") + file; }

// How long quitting waits for the work under way to end once its flags are
// up: first for the clean, which stops within the item under way and then
// records what it did, then for the rest. Together they stay within the
// grace a signal gives quitting.
constexpr std::chrono::milliseconds kCleanWait{2000};
constexpr std::chrono::milliseconds kQuitWait{400};
static_assert(kCleanWait + kQuitWait < SignalStop::kGrace);

// How often a start that finds the lock held tries it again, and asks the
// window again when it could not reach it.
constexpr std::chrono::milliseconds kLockRetry{100};

// How many times the window program starts when the window toolkit cannot
// connect to the display, and the pause before the second start, doubled
// for each next one. The starts so far travel in the environment.
constexpr int kToolkitStarts = 4;
constexpr std::chrono::milliseconds kToolkitFirstPause{100};
constexpr const char* kToolkitStartsVariable = "KELVRA_VIMA_WINDOW_STARTS";

// While the application object is made: this start's arguments and number,
// and the toolkit's messages, held back.
struct ToolkitStart {
    const std::vector<std::string>& args;
    int number;
    QStringList held;
};
ToolkitStart* toolkitStart = nullptr;

int toolkitStarts() {
    const char* text = std::getenv(kToolkitStartsVariable);
    return text ? std::max(1, std::atoi(text)) : 1;
}

// Replaces this process with a new start of the window program after a
// pause; returns only when that cannot be done.
void startAgain(const ToolkitStart& start) {
    // Spread, so that starts that failed together do not come back together.
    const auto pause = kToolkitFirstPause * (1 << (start.number - 1));
    std::this_thread::sleep_for(pause / 2 + std::chrono::milliseconds(std::random_device()() % (pause.count() + 1)));
    ::setenv(kToolkitStartsVariable, std::to_string(start.number + 1).c_str(), 1);
    (void)WindowProgram::exec(start.args);
}

// The toolkit ends the process when it cannot connect to the display, which
// an X server with many clients coming and going may refuse one of them
// (several starts of the program at once): the window program then starts
// again from its beginning, a few times, and says nothing of the start that
// failed. Its lock goes with it, so another start may be the window by then.
void holdToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    toolkitStart->held << qFormatLogMessage(type, context, message);
    if (type != QtFatalMsg) return;
    if (toolkitStart->number < kToolkitStarts && !quitAsked) startAgain(*toolkitStart);
    for (const QString& line : toolkitStart->held) std::fprintf(stderr, "%s\n", qPrintable(line));
}

// The handling of the toolkit's messages before the display is watched, and
// the model whose clean an end of the display records (none until the
// windows' loop runs).
QtMessageHandler beforeWatch = nullptr;
std::atomic<AppModel*> watchedModel{nullptr};

// The clean under way stops within its current item; its record then tells
// the history what it did, which its own end on the main thread no longer
// will. False when it has not ended by `deadline`.
bool settleClean(AppModel& model, const QDeadlineTimer& deadline) {
    AppModel::trashThread().clear();
    const bool cleaned = AppModel::trashThread().waitForDone(int(std::max<qint64>(0, deadline.remainingTime())));
    if (cleaned) model.settleAfterQuit();
    return cleaned;
}

// Once its connection to the display breaks (the X server ended, or cut this
// client off), the toolkit says so and ends the process with exit(1), on
// whichever thread met the break, the render thread's too, while the others
// work on: the process's exit handlers would then pull their objects from
// under them. Told first, the window ends here instead, as quitting ends it:
// the clean under way stops within its current item and is recorded, and the
// process ends with the toolkit's status, without those handlers.
void watchTheDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (beforeWatch) beforeWatch(type, context, message);
    if (!message.startsWith(QLatin1String("The X11 connection broke"))) return;
    // The first thread to meet the break ends the process; another one
    // waits for that.
    static std::atomic_flag ending;
    if (ending.test_and_set())
        for (;;) ::pause();
    if (AppModel* model = watchedModel.load()) {
        model->stopCleanForEnd();
        (void)settleClean(*model, QDeadlineTimer(kCleanWait));
    }
    std::fflush(nullptr);
    ::_exit(1);
}

void watchDisplay() {
    static bool watching = false;
    if (std::exchange(watching, true)) return;
    beforeWatch = qInstallMessageHandler(watchTheDisplay);
}

}  // namespace

KelvraVimaApp::KelvraVimaApp(ModelWiring wiring, StartUp startUp, QObject* parent)
    : QObject(parent),
      alerts_(wiring.alerts ? wiring.alerts : std::make_shared<WindowAlerts>()),
      startUp_(startUp ? std::move(startUp) : StartUp([](AppModel& model) { (void)model.start(); })) {
    wiring.alerts = alerts_;
    if (!wiring.appActive)
        wiring.appActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    model_ = std::make_unique<AppModel>(std::move(wiring));
    bridge_ = new ModelBridge(*model_, alerts_, this);
    engine_ = std::make_unique<QQmlEngine>();
    engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
    connect(model_.get(), &AppModel::activationRequested, this, [this] {
        if (main_) {
            main_->show();
            main_->raise();
            main_->requestActivate();
        }
    });
    // The work under way starts ending while the windows close; a clean
    // stops within its current item.
    connect(qApp, &QCoreApplication::aboutToQuit, model_.get(), &AppModel::quitting);
    connect(bridge_, &ModelBridge::menuOnChanged, this, &KelvraVimaApp::updateTray);
    connect(bridge_, &ModelBridge::mainWindowRequested, this, [this] { showMain(); });
    connect(bridge_, &ModelBridge::settingsRequested, this, [this] { showSettings(); });
    connect(bridge_, &ModelBridge::popoverRequested, this, [this] { showPopoverWindow(); });
    updateTray();
}

KelvraVimaApp::~KelvraVimaApp() {
    // The windows bind to the bridge and the model: they go first.
    popoverView_.reset();
    delete main_.data();
    delete settings_.data();
}

QQuickWindow* KelvraVimaApp::load(const QString& url) {
    QQmlComponent loader(engine_.get(), QUrl(url));
    QObject* made = loader.createWithInitialProperties({{QStringLiteral("m"), QVariant::fromValue(bridge_)}});
    auto* window = qobject_cast<QQuickWindow*>(made);
    if (!window) {
        for (const QQmlError& error : loader.errors()) std::cerr << error.toString().toStdString() << "\n";
        delete made;
        return nullptr;
    }
    return window;
}

bool KelvraVimaApp::showMain() {
    if (!main_) {
        main_ = load(component("MainWindow.qml"));
        if (!main_) return false;
        // What QML makes ahead of its use is made in slices between this
        // window's frames; without a controller it would be made at once.
        engine_->setIncubationController(main_->incubationController());
        connect(main_, &QWindow::visibleChanged, this, &KelvraVimaApp::mainShown);
        main_->installEventFilter(this);
    }
    main_->show();
    main_->raise();
    main_->requestActivate();
    return true;
}

bool KelvraVimaApp::eventFilter(QObject* watched, QEvent* event) {
    // The menu commands' keys are matched here rather than by QShortcut:
    // with a widgets application its matcher knows only widget windows, and
    // these windows are Qt Quick's.
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    for (const Command& command : bridge_->commands()->rows()) {
        if (command.shortcut.empty() || QKeySequence(QString::fromStdString(command.shortcut)) != pressed) continue;
        command.run();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void KelvraVimaApp::mainShown(bool visible) {
    // The start-up runs at every showing (it arms its watchers once);
    // closing the main window may drop the Dock icon, and the model and the
    // other windows live on.
    if (visible)
        startUp_(*model_);
    else
        model_->applyDock();
}

bool KelvraVimaApp::showSettings() {
    if (!settings_) {
        settings_ = load(component("SettingsWindow.qml"));
        if (!settings_) return false;
        // Hidden and shown again, the window's content stays visible and
        // learns nothing: each showing probes and reloads it from here.
        connect(settings_, &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible || !settings_) return;
            if (auto* view = settings_->findChild<QObject*>(QStringLiteral("settingsView")))
                QMetaObject::invokeMethod(view, "windowShown");
        });
    }
    settings_->show();
    settings_->raise();
    settings_->requestActivate();
    return true;
}

QQuickWindow* KelvraVimaApp::popoverWindow() const { return popoverView_.get(); }

QQuickView* KelvraVimaApp::popoverView() {
    if (!popover_) {
        // Made once for the life of the popover; its readings run only
        // while it is shown.
        monitor_ = std::make_unique<MonitorModel>(model_->home());
        popover_ = std::make_unique<PopoverPresenter>();
        popover_->setModel(model_.get());
        popover_->setMonitor(monitor_.get());
        connect(popover_.get(), &PopoverPresenter::mainWindowRequested, this, [this] { showMain(); });
        connect(popover_.get(), &PopoverPresenter::settingsRequested, this, [this] { showSettings(); });
        connect(popover_.get(), &PopoverPresenter::screenCleaningRequested, bridge_, &ModelBridge::startScreenCleaning);
    }
    if (popoverView_) return popoverView_.get();
    popoverView_ = std::make_unique<QQuickView>(engine_.get(), nullptr);
    popoverView_->setTitle(QString::fromStdString(T("Kelvra Vima Menu", "Kelvra Vima 메뉴")));
    popoverView_->setInitialProperties({{QStringLiteral("presenter"), QVariant::fromValue<QObject*>(popover_.get())}});
    popoverView_->setSource(QUrl(QStringLiteral("qrc:/qt/qml/KelvraVima/MenuBar/PopoverView.qml")));
    QQuickItem* root = popoverView_->rootObject();
    if (!root) {
        for (const QQmlError& error : popoverView_->errors()) std::cerr << error.toString().toStdString() << "\n";
        popoverView_.reset();
        return nullptr;
    }
    // Its height settles only once the first reading is laid out, and
    // changes with every issue that comes or goes: under a tray icon it
    // is placed again each time, so that it never grows off the screen.
    auto fit = [this, root] {
        popoverView_->resize(int(root->implicitWidth()), int(root->implicitHeight()));
        if (popoverIcon_ && popoverView_->isVisible()) placePopover();
    };
    connect(root, &QQuickItem::implicitHeightChanged, popoverView_.get(), fit);
    fit();
    connect(popoverView_.get(), &QWindow::visibleChanged, popover_.get(), [this](bool visible) {
        if (visible)
            popover_->shown();
        else
            popover_->hidden();
    });
    return popoverView_.get();
}

void KelvraVimaApp::placePopover() {
    QScreen* screen = QGuiApplication::screenAt(popoverIcon_->center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    popoverView_->setPosition(
        popoverPlace(*popoverIcon_, popoverView_->size(), screen->geometry(), screen->availableGeometry()));
}

QQuickWindow* KelvraVimaApp::togglePopover() {
    // Under the icon, or where the click was when the tray does not say.
    return togglePopoverAt(tray_ && tray_->geometry().isValid() ? tray_->geometry()
                                                                 : QRect(QCursor::pos(), QSize(1, 1)));
}

QQuickWindow* KelvraVimaApp::togglePopoverAt(const QRect& icon) {
    QQuickView* view = popoverView();
    if (!view) return nullptr;
    if (view->isVisible()) {
        view->hide();
        return view;
    }
    // A popup: a click anywhere else closes it.
    view->setFlags(Qt::Popup | Qt::FramelessWindowHint);
    popoverIcon_ = icon;
    placePopover();
    view->show();
    view->requestActivate();
    return view;
}

QQuickWindow* KelvraVimaApp::showPopoverWindow() {
    QQuickView* view = popoverView();
    if (!view) return nullptr;
    // The same popover, as a window of its own that stays until closed:
    // where no tray holds the menu's icon, this is the way to it.
    if (view->isVisible() && popoverIcon_) view->hide();
    popoverIcon_.reset();
    view->setFlags(Qt::Window);
    view->show();
    view->raise();
    view->requestActivate();
    return view;
}

bool KelvraVimaApp::trayShown() const { return tray_ && tray_->isVisible(); }

void KelvraVimaApp::updateTray() {
    const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
    bridge_->setTrayAvailable(tray);
    const bool wanted = bridge_->menuOn() && tray;
    // Without a menu-bar extra, closing the main window is the way out.
    QApplication::setQuitOnLastWindowClosed(!wanted);
    if (!wanted) {
        tray_.reset();
        trayMenu_.reset();
        popoverView_.reset();
        popover_.reset();
        monitor_.reset();
        return;
    }
    if (tray_) return;
    // Until the health popover exists, the extra offers the window, the menu
    // commands and the settings.
    trayMenu_ = std::make_unique<QMenu>();
    trayMenu_->addAction(QStringLiteral("Kelvra Vima"), this, [this] { showMain(); });
    std::map<std::string, QMenu*> menus;
    for (const Command& command : bridge_->commands()->rows()) {
        // Settings and Quit have their own places below.
        if (command.id.starts_with("app.")) continue;
        QMenu*& menu = menus[command.menu];
        if (!menu) menu = trayMenu_->addMenu(QString::fromStdString(command.menu));
        menu->addAction(QString::fromStdString(command.title), this, [this, run = command.run] {
            showMain();
            run();
        });
    }
    trayMenu_->addAction(QString::fromStdString(T("Settings...", "설정...")), this, [this] { showSettings(); });
    trayMenu_->addSeparator();
    trayMenu_->addAction(QString::fromStdString(T("Quit", "종료")), qApp, &QCoreApplication::quit);
    tray_ = std::make_unique<QSystemTrayIcon>(QIcon(QStringLiteral(":/kv/icons/shield-check.svg")));
    tray_->setContextMenu(trayMenu_.get());
    tray_->setToolTip(QStringLiteral("Kelvra Vima"));
    connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) togglePopover();
    });
    tray_->show();
}

std::optional<std::uint64_t> HandOverWait::holderProgress(const std::filesystem::path& lock) {
    std::optional<std::uint64_t> sum;
    for (const pid_t holder : FileLock::holders(lock))
        if (const std::optional<std::uint64_t> time = ProcessLaunch::processorTime(holder)) sum = sum.value_or(0) + *time;
    return sum;
}

std::optional<int> KelvraVimaApp::claimInstance(const QString& socket, const std::optional<std::string>& uninstall,
                                                const HandOverWait& wait) {
    std::vector<std::string> paths;
    if (uninstall) paths.push_back(*uninstall);
    const std::optional<std::string> request = HandOver::request(paths);
    // A path that cannot travel is refused without asking.
    if (!request) {
        std::cerr << *ServiceSocket::send(socket, paths) << "\n";
        return 1;
    }
    // Held for the life of the process, and let go by the system at its end.
    static std::optional<FileLock> held;
    const std::filesystem::path lock = ServiceSocket::instanceLock(socket).toStdString();
    const auto began = std::chrono::steady_clock::now();
    auto lastProgress = began;
    std::optional<std::uint64_t> progress;
    // One request at a time, kept until it is answered or the window closes
    // it: a window that is slow or held takes it when it goes on, and a
    // second one would only be a second hand-over.
    std::optional<ServiceSocket::Call> call;
    while (true) {
        // Asked to end while waiting: the event loop that would hear it has
        // not begun, and a window opened now would only quit at once.
        if (quitAsked) return 1;
        // A window that listens is asked first, whether it holds the lock or
        // not; a signal's byte wakes the wait at once.
        const auto round = std::chrono::steady_clock::now() + kLockRetry;
        if (!call) call.emplace(socket, *request);
        if (call->state() == ServiceSocket::Call::State::waiting) call->await(kLockRetry, quitPipe[0]);
        if (call->state() == ServiceSocket::Call::State::answered) {
            if (call->answer().empty()) return 0;
            std::cerr << call->answer() << "\n";
            return 1;
        }
        // While it has the request, this start is no window of its own.
        if (call->state() != ServiceSocket::Call::State::waiting) {
            call.reset();
            int error = 0;
            // What can never serve as the lock (a link, a file left by a run
            // under sudo) is kept aside: left there, no start would hold it.
            std::optional<std::filesystem::path> keptAside;
            held = FileLock::claim(lock, std::chrono::milliseconds(0), &error, keptAside);
            // Where no lock can be made at all, nothing can tell of another
            // window; and a window that ended (quit, or killed and gone) has
            // let go of the lock: this start is then the one window.
            if (held || error != EWOULDBLOCK) return std::nullopt;
            // Another window holds it: one still starting answers once it
            // listens, and one held or busy once it goes on.
            pollfd signalled{quitPipe[0], POLLIN, 0};
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(round - std::chrono::steady_clock::now());
            (void)::poll(&signalled, quitPipe[0] >= 0 ? 1 : 0, int(std::max<std::int64_t>(0, left.count())));
        }
        const auto now = std::chrono::steady_clock::now();
        const std::optional<std::uint64_t> seen = wait.progress(lock);
        if (seen && seen != progress) lastProgress = now;
        progress = seen;
        if (now - lastProgress >= wait.stall || now - began >= wait.longest) break;
    }
    std::cerr << "kelvra-vima: Kelvra Vima is already running for this user and does not answer.\n";
    return 1;
}

void KelvraVimaApp::nameApplication() {
    QApplication::setApplicationName(QStringLiteral("Kelvra Vima"));
    QApplication::setApplicationVersion(QStringLiteral(VIMA_VERSION));
    qApp->setProperty("buildNumber", QStringLiteral(VIMA_BUILD_NUMBER));
}

void KelvraVimaApp::quitOnSignals() {
    if (quitPipe[0] < 0) {
        if (!ProcessLaunch::makePipe(quitPipe)) return;
        // A handler never waits on a full pipe.
        ::fcntl(quitPipe[1], F_SETFL, O_NONBLOCK);
        // Heard on a thread of its own, whatever the main thread waits for;
        // the main thread only learns of it and quits as from the menu. A
        // second signal, or quitting still under way after the grace (a main
        // thread stuck where nothing reaches it), ends the process as the
        // signal would have. The threads keep their masks: the toolkit starts
        // programs of its own, which would inherit them.
        signalWatch = new SignalStop({.grace = SignalStop::kGrace,
                                      .blockHere = false,
                                      .heard =
                                          [] {
                                              quitAsked = true;
                                              const char byte = 1;
                                              (void)!::write(quitPipe[1], &byte, 1);
                                          },
                                      .secondEnds = true});
    }
    // A signal heard before the application object is kept in the pipe,
    // and quits the application as soon as its loop runs.
    static bool heard = false;
    if (heard || !qApp) return;
    heard = true;
    auto* notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier] {
        notifier->setEnabled(false);
        QCoreApplication::quit();
    });
}

int KelvraVimaApp::run(const std::vector<std::string>& args) {
    // Asked to end by the system or the terminal, the program quits as from
    // its menu: a clean under way stops within its current item and is recorded;
    // a start still waiting for the one window ends.
    quitOnSignals();
    // A later start hands over before it connects to the display: many
    // starts at once would each take a connection and drop it, and an X
    // server with many clients coming and going may drop another's with
    // them, the one window's among them. Made absolute here: the running
    // instance has a working folder of its own.
    QStringList arguments;
    for (const std::string& arg : args) arguments << QString::fromLocal8Bit(arg);
    const std::optional<std::string> uninstall = UninstallEntry::target(arguments);
    if (const std::optional<int> handedOver = claimInstance(ServiceSocket::standardPath(), uninstall))
        return *handedOver;

    // Qt keeps pointers into these for the life of the application.
    static std::vector<std::string> kept = args;
    static std::vector<char*> argv;
    for (std::string& each : kept) argv.push_back(each.data());
    static int argc = int(argv.size());
    ToolkitStart start{args, toolkitStarts(), {}};
    toolkitStart = &start;
    const QtMessageHandler previous = qInstallMessageHandler(holdToolkitMessage);
    QApplication app(argc, argv.data());
    qInstallMessageHandler(previous);
    watchDisplay();
    toolkitStart = nullptr;
    ::unsetenv(kToolkitStartsVariable);
    for (const QString& line : start.held) std::fprintf(stderr, "%s\n", qPrintable(line));
    nameApplication();
    quitOnSignals();

    loadBundledFonts();
    ModelWiring wiring = ModelWiring::standard(QApplication::arguments());
    wiring.alerts = std::make_shared<WindowAlerts>();
    // Loaded once, before anything may play one, and ended after the window
    // and its model but before the application object.
    SoundBank sounds((wiring.env.resources / "sounds").string());
    wiring.sounds = std::shared_ptr<SoundPlayer>(std::shared_ptr<SoundPlayer>(), &sounds);
    auto shell = std::make_unique<KelvraVimaApp>(std::move(wiring));
    if (!shell->showMain()) return 1;
    // The box in the settings decides as for a hand-over to a running window.
    if (uninstall)
        if (const std::optional<std::string> refused =
                FinderService(&shell->model(), [](AppModel& model, const std::string& path) { (void)model.uninstall(path); })
                    .uninstallApp({*uninstall}))
            std::cerr << *refused << "\n";
    return runUntilQuit(std::move(shell));
}

int KelvraVimaApp::runUntilQuit(std::unique_ptr<KelvraVimaApp> shell) {
    watchDisplay();
    watchedModel = &shell->model();
    const int status = QApplication::exec();
    const bool cleaned = settleClean(shell->model(), QDeadlineTimer(kCleanWait));
    // Every flag is up; work not yet begun never will, and what runs gets
    // the short while, before the model, which waits for its work without
    // end, goes.
    shell->model().quitting();
    const QDeadlineTimer deadline(kQuitWait);
    bool ended = cleaned;
    for (QThreadPool* workers : {&engineWorkers(), QThreadPool::globalInstance()}) {
        workers->clear();
        ended = workers->waitForDone(int(std::max<qint64>(0, deadline.remainingTime()))) && ended;
    }
    if (ended) {
        watchedModel = nullptr;
        shell.reset();
        return status;
    }
    // The model and the application object would wait for it without end:
    // the process ends here. The settings are written at each change; the
    // output is written first.
    std::fflush(nullptr);
    std::_Exit(status);
}
