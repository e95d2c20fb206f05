// The windowed application on a fixture home, quit while its cleanup scan
// waits for the answer to a consent question that nobody gives; it ends as
// the program does. With "stuck", the wait also ignores the scan's flag, as
// a read of a hung network volume would. With "clean-quit", "clean-signal"
// or "clean-display", it cleans many documents to the Trash and says how far
// it got; it quits itself once some have gone, or waits for a signal, or,
// with its main window shown on the display it is given, for that display
// to end. With
// "cache-quit" or "cache-signal", it deletes a cache folder of thousands of
// files, held at its hundredth file until the program is quitting (it quits
// itself, or says "deleting" and waits for a signal) and from then on as
// slow as a folder of millions. Its fixture's folders stay for the test to
// look at. With "hold-lock", it holds
// the lock of the one window of the user, as a window that is ending does,
// and lets it go 300 ms later by ending; with "until-ended" after the socket,
// as a window that hangs does, until it is ended; with "busy", as a window
// still starting does, working on its main thread until a line comes on its
// standard input, and then it is that window. With "instance", it claims the
// window before it makes its application object, as the program does; with
// KELVRA_PROBE_STALL_MS set, it waits for a window that makes no progress
// that long, and says "waited past the bound" once it has waited three
// times that long. With "stuck-main", after the
// handling of signals is set up as the program sets it up, its main thread
// waits where no handled signal reaches, and says "stuck" and a byte 1 then.
#include <poll.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include <QApplication>
#include <QMetaObject>

#include "ShellFixture.h"
#include "base/FileLock.h"
#include "model/ModelFixture.h"
#include "cleanup/FolderConsent.h"
#include "model/FinderService.h"
#include "model/ServiceSocket.h"
#include "shell/KelvraVimaApp.h"
#include "support/KillableWait.h"

namespace {

// Never fulfilled: what waits on it waits as long as the process lives.
void waitForever() {
    static auto* const never = new std::promise<void>();
    static const std::shared_future<void> held = never->get_future().share();
    const std::shared_future<void> mine = held;
    mine.wait();
}

// The cache folder whose deletion is held, and how far it got.
struct Held {
    std::atomic<bool> set{false};
    dev_t device = 0;
    ino_t inode = 0;
    bool quitItself = false;
    std::atomic<int> files{0};
    sem_t quitting;
};
Held held;

bool inHeldFolder(int folder) {
    struct stat st {};
    return held.set && ::fstat(folder, &st) == 0 && st.st_dev == held.device && st.st_ino == held.inode;
}

}  // namespace

// Every removal of the program passes here: a file of the held folder waits
// as its header says.
extern "C" int unlinkat(int folder, const char* name, int flags) {
    if (flags == 0 && inHeldFolder(folder)) {
        const int file = ++held.files;
        if (file == 100) {
            if (held.quitItself)
                QMetaObject::invokeMethod(qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
            else
                std::cout << "deleting" << std::endl;
            while (::sem_wait(&held.quitting) != 0) {}
        } else if (file > 100) {
            waitForever();
        }
    }
    return static_cast<int>(::syscall(SYS_unlinkat, folder, name, flags));
}

int cleanCache(bool quitItself) {
    auto* fixture = new ShellFixture;
    const std::string folder = "Users/me/Library/Caches/com.example.big";
    for (int i = 0; i < 2000; ++i) fixture->home.text(folder + "/f" + std::to_string(i), std::string(4096, 'x'));
    const std::filesystem::path cache = fixture->home / folder;
    struct stat st {};
    if (::stat(cache.c_str(), &st) != 0) return 3;
    held.device = st.st_dev;
    held.inode = st.st_ino;
    held.quitItself = quitItself;
    ::sem_init(&held.quitting, 0, 0);
    held.set = true;
    CleanItem item = CleanItem::file(cache);
    item.kind = LeftoverKind::cache;
    ModelWiring wiring = fixture->wiring();
    wiring.env = fixture->home.environment("Users/me");
    wiring.runningApps = std::make_shared<ScriptedApps>();
    std::cout << "root=" << fixture->home.root().string() << "\nsupport=" << fixture->support().string()
              << "\nbytes=" << item.bytes << std::endl;
    auto shell = std::make_unique<KelvraVimaApp>(std::move(wiring), [](AppModel&) {});
    KelvraVimaApp::quitOnSignals();
    // After the model heard that the program quits, and raised its flags.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { ::sem_post(&held.quitting); });
    (void)shell->model().requestTrash({item});
    return KelvraVimaApp::runUntilQuit(std::move(shell));
}

int clean(std::string_view mode) {
    const bool quitItself = mode == "clean-quit";
    auto* fixture = new ShellFixture;
    std::vector<CleanItem> items;
    for (int i = 0; i < 3000; ++i) {
        const std::string name = "doc " + std::to_string(i) + ".txt";
        items.push_back(CleanItem::file(fixture->home.text("Users/me/Documents/Next/" + name, name)));
    }
    fixture->home.folder("Users/me/.Trash");
    ModelWiring wiring = fixture->wiring();
    wiring.env = fixture->home.environment("Users/me");
    wiring.runningApps = std::make_shared<ScriptedApps>();
    wiring.quitWait = [](double) {};
    std::cout << "root=" << fixture->home.root().string() << "\nsupport=" << fixture->support().string()
              << std::endl;
    auto shell = std::make_unique<KelvraVimaApp>(std::move(wiring), [](AppModel&) {});
    KelvraVimaApp::quitOnSignals();
    if (mode == "clean-display" && !shell->showMain()) return 3;
    AppModel& model = shell->model();
    QObject::connect(&model, &AppModel::cleaningChanged, &model, [&model, quitItself] {
        if (!model.cleaning() || model.cleaning()->done == 0) return;
        std::cout << "cleaned " << model.cleaning()->done << std::endl;
        if (quitItself && model.cleaning()->done >= 40) QCoreApplication::quit();
    });
    (void)model.requestTrash(items);
    return KelvraVimaApp::runUntilQuit(std::move(shell));
}

// The one window of the user at `socket`: says what reaches it until a
// signal ends it.
int serve(const QString& socket) {
    KelvraVimaApp::quitOnSignals();
    auto* fixture = new ShellFixture;
    auto shell = std::make_unique<KelvraVimaApp>(fixture->wiring(), [](AppModel&) {});
    FinderService services(&shell->model(), [](AppModel&, const std::string& path) {
        std::cout << "uninstall " << path << std::endl;
    });
    QObject::connect(&shell->model(), &AppModel::activationRequested, [] { std::cout << "activated" << std::endl; });
    ServiceSocket listening(socket, services);
    if (!listening.listen()) return 3;
    std::cout << "listening" << std::endl;
    return KelvraVimaApp::runUntilQuit(std::move(shell));
}

HandOverWait handOverWait() {
    HandOverWait wait;
    const char* stall = std::getenv("KELVRA_PROBE_STALL_MS");
    if (!stall) return wait;
    wait.stall = std::chrono::milliseconds(std::atoi(stall));
    wait.progress = [past = 3 * wait.stall, began = std::chrono::steady_clock::now(),
                     told = false](const std::filesystem::path& lock) mutable {
        if (!told && std::chrono::steady_clock::now() - began > past) {
            told = true;
            std::cout << "waited past the bound" << std::endl;
        }
        return HandOverWait::holderProgress(lock);
    };
    return wait;
}

// The one window of the user at `socket`, or a second start handing its
// arguments to it.
int instance(int& argc, char** argv) {
    const QString socket = QString::fromLocal8Bit(argv[2]);
    const std::optional<std::string> uninstall = argc > 3 ? std::optional<std::string>(argv[3]) : std::nullopt;
    // As the program does: a signal while the lock is awaited is heard.
    KelvraVimaApp::quitOnSignals();
    std::cout << "claiming" << std::endl;
    if (const std::optional<int> handedOver = KelvraVimaApp::claimInstance(socket, uninstall, handOverWait()))
        return *handedOver;
    QApplication app(argc, argv);
    return serve(socket);
}

// Works on this thread until a line comes on standard input.
void workUntilTold() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    volatile std::uint64_t sum = 0;
    while (::poll(&input, 1, 0) == 0)
        for (int i = 0; i < 100000; ++i) sum = sum + std::uint64_t(i);
}

// Holds the instance lock at `socket` for a short while, or as `how` says.
int holdLock(const QString& socket, std::string_view how) {
    const std::optional<FileLock> held =
        FileLock::take(ServiceSocket::instanceLock(socket).toStdString(), FileLock::Wait::no);
    if (!held) return 3;
    std::cout << "holding" << std::endl;
    if (how == "until-ended") waitForever();
    if (how == "busy") {
        workUntilTold();
        return serve(socket);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return 0;
}

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    // Drawn as the program draws, on the display it is given.
    if (mode != "clean-display") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QUICK_BACKEND", "software");
    }
    if (mode == "instance" && argc > 2) return instance(argc, argv);
    QApplication app(argc, argv);
    if (mode == "stuck-main") {
        KelvraVimaApp::quitOnSignals();
        std::cout << "stuck " << std::flush;
        waitKillably(STDOUT_FILENO);
        return 3;
    }
    if (mode == "clean-quit" || mode == "clean-signal" || mode == "clean-display") return clean(mode);
    if (mode == "cache-quit" || mode == "cache-signal") return cleanCache(mode == "cache-quit");
    if (mode == "hold-lock" && argc > 2)
        return holdLock(QString::fromLocal8Bit(argv[2]), argc > 3 ? argv[3] : "");
    const bool stuck = mode == "stuck";

    ShellFixture fixture;
    fixture.settings->set(QStringLiteral("includeFolders"), true);
    ModelWiring wiring = fixture.wiring();
    std::filesystem::create_directories(wiring.env.home / "Downloads");
    // A protected folder that cannot be listed: without Full Disk Access the
    // scan asks for consent.
    fixture.home.text("Library/Mail", "not a folder\n");
    wiring.folderConsent = [stuck](const std::filesystem::path& folder, const std::shared_ptr<StopFlag>& stop) {
        QMetaObject::invokeMethod(
            qApp,
            [] {
                std::cout << "quitting" << std::endl;
                QCoreApplication::quit();
            },
            Qt::QueuedConnection);
        if (stuck) waitForever();
        // macOS holds the listing until the user answers.
        return FolderConsents::ask(
            folder, 45,
            [](const std::filesystem::path&) {
                waitForever();
                return false;
            },
            stop);
    };
    auto shell = std::make_unique<KelvraVimaApp>(std::move(wiring), [](AppModel&) {});
    (void)shell->model().scanCleanup();
    return KelvraVimaApp::runUntilQuit(std::move(shell));
}
