// The windowed application on a fixture home, quit while its cleanup scan
// waits for the answer to a consent question that nobody gives; it ends as
// the program does. With "stuck", the wait also ignores the scan's flag, as
// a read of a hung network volume would.
#include <filesystem>
#include <future>
#include <iostream>
#include <memory>
#include <string_view>

#include <QApplication>
#include <QMetaObject>

#include "ShellFixture.h"
#include "cleanup/FolderConsent.h"
#include "shell/KelvraVimaApp.h"

namespace {

// Never fulfilled: what waits on it waits as long as the process lives.
void waitForever() {
    static auto* const never = new std::promise<void>();
    static const std::shared_future<void> held = never->get_future().share();
    const std::shared_future<void> mine = held;
    mine.wait();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    const bool stuck = argc > 1 && std::string_view(argv[1]) == "stuck";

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
