#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QRect>

#include "model/AppModel.h"

class ModelBridge;
class MonitorModel;
class PopoverPresenter;
class QMenu;
class QQuickView;
class QQmlEngine;
#include <QQuickWindow>
class QSystemTrayIcon;

// How long a start waits for the one window to take its arguments.
struct HandOverWait {
    // The window has neither answered nor made progress for this long:
    // it does not answer. Long enough for a window held a while, or
    // starting on a loaded machine.
    std::chrono::milliseconds stall = std::chrono::seconds(45);
    // Nor does one that has not answered in this time, however it works.
    std::chrono::milliseconds longest = std::chrono::minutes(3);
    // How far the processes holding the lock at `lock` have got: a number
    // that grows while they work; nothing when none is known. By default
    // their time on a processor, all threads together: while it starts, the
    // window's main thread may wait seconds on its other threads.
    static std::optional<std::uint64_t> holderProgress(const std::filesystem::path& lock);
    std::function<std::optional<std::uint64_t>(const std::filesystem::path& lock)> progress = holderProgress;
};

// The windowed application: one model for the process, shared by the main
// window, the menu-bar extra and the settings window, and the menu commands
// bound to their keys. It decides nothing itself; every command ends in the
// model.
class KelvraVimaApp : public QObject {
    Q_OBJECT
public:
    // What runs each time the main window is shown: the model's start-up.
    using StartUp = std::function<void(AppModel&)>;

    // The alerts of the wiring also ask Start Over's question.
    explicit KelvraVimaApp(ModelWiring wiring, StartUp startUp = {}, QObject* parent = nullptr);
    ~KelvraVimaApp() override;

    AppModel& model() { return *model_; }
    ModelBridge& bridge() { return *bridge_; }
    QQmlEngine& engine() { return *engine_; }

    // Shows the main window, building it on first use; false when its page
    // cannot be loaded.
    bool showMain();
    QQuickWindow* mainWindow() const { return main_; }
    bool showSettings();
    QQuickWindow* settingsWindow() const { return settings_; }
    // Whether the menu-bar extra is in the tray now.
    bool trayShown() const;
    // Opens the menu-bar extra's popover under its icon, or closes it; the
    // popover's window, or none when it cannot be loaded.
    QQuickWindow* togglePopover();
    // The same for a tray icon at `icon`, in screen coordinates: the popover
    // lies beside it and inside the screen, whatever its height comes to.
    QQuickWindow* togglePopoverAt(const QRect& icon);
    // The popover as a 320-wide window of its own, from the window's menu.
    QQuickWindow* showPopoverWindow();
    QQuickWindow* popoverWindow() const;

    // The process after the hand-over from the command line: forwards
    // "--uninstall PATH" to a running instance, else starts the windows.
    static int run(const std::vector<std::string>& args);

    // Makes this process the one window of the user, whose lock it holds
    // from then on (nothing is returned), or hands its arguments to the one
    // already running at `socket` and returns the status to end with. Needs
    // no application object, and makes no object of the toolkit's.
    static std::optional<int> claimInstance(const QString& socket, const std::optional<std::string>& uninstall,
                                            const HandOverWait& wait = {});

    // Gives the application object its name, and the version and build
    // number of this build, which the About line and the usage counters say.
    static void nameApplication();

    // SIGTERM, SIGINT and SIGHUP quit the application as its Quit command
    // does; a second one ends it at once, and so does the first when
    // quitting has not ended the process within SignalStop's grace.
    // Called before the application object exists, it sets the flag that a
    // start waiting for the lock reads; called again with it, the
    // application quits on a signal heard since.
    static void quitOnSignals();

    // Runs the event loop until the application quits, then closes `shell`:
    // every stop flag is up and the work under way has a short while to
    // end. Work still running after it is left behind, and the process ends
    // at once with the loop's status.
    static int runUntilQuit(std::unique_ptr<KelvraVimaApp> shell);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QQuickWindow* load(const QString& component);
    void mainShown(bool visible);
    void updateTray();
    // The popover's view, made on first use; none when it cannot be loaded.
    QQuickView* popoverView();
    void placePopover();


    std::shared_ptr<Alerts> alerts_;
    StartUp startUp_;
    std::unique_ptr<AppModel> model_;
    ModelBridge* bridge_;
    std::unique_ptr<QQmlEngine> engine_;
    QPointer<QQuickWindow> main_;
    QPointer<QQuickWindow> settings_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::unique_ptr<QMenu> trayMenu_;
    // The menu-bar extra's popover, made with the tray icon.
    std::unique_ptr<MonitorModel> monitor_;
    std::unique_ptr<PopoverPresenter> popover_;
    std::unique_ptr<QQuickView> popoverView_;
    // The tray icon the popover opened at; none while it is a window.
    std::optional<QRect> popoverIcon_;
};
