/*
 * Tests the uninstall shortcut and the command-line uninstall entry against a model built over a
 * scratch home. The Shortcut fixture writes one application bundle and one document under a user
 * folder, points the model's environment there and offers helpers for absolute paths and for the
 * current selection. The shortcut tests run UninstallApplication::perform and then read where the
 * model went and what it selected. The entry tests check how UninstallEntry::target reads argument
 * lists. They also check that UninstallEntry::forward reaches a ServiceSocket that this thread
 * serves while a worker sends.
 */
#include "screens/shortcut/UninstallShortcut.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <QEventLoop>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "model/FinderService.h"
#include "model/ServiceSocket.h"

namespace fs = std::filesystem;

namespace {

// Relative to the fixture's root: files, the environment and at() all sit under it, so the paths
// the test builds are the ones the model sees.
constexpr const char* userFolder = "Users/me";

// A model whose home lies apart from the system root, with one application
// and one document of the user's.
struct Shortcut {
    // Declared before model, so it is built first and destroyed last; the model is made from its
    // wiring and must not outlive it.
    ModelFixture f;
    std::unique_ptr<AppModel> model;

    Shortcut() {
        // Written before the model is constructed, so the files already exist when it is built.
        bundle("Applications/Editor.app", "com.example.editor");
        f.home.file(std::string(userFolder) + "/Documents/notes.txt", 4096);
        ModelWiring w = f.wiring();
        // The home handed to the model is the user folder, not the fixture root, so system and
        // home paths stay apart.
        w.env = f.home.environment(userFolder);
        model = std::make_unique<AppModel>(std::move(w));
    }
    // For example at("Applications/Editor.app") gives <root>/Users/me/Applications/Editor.app.
    std::string at(const std::string& relative) const { return (f.home.root() / userFolder / relative).string(); }
    // Writes only an Info.plist holding the bundle identifier under Contents, which is all that
    // makes the folder look like an application bundle here.
    void bundle(const std::string& relative, const std::string& id) {
        f.home.text(std::string(userFolder) + "/" + relative + "/Contents/Info.plist",
                    R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>)" +
                        id + "</string></dict></plist>");
    }
    // Returns nullopt when nothing is selected, so tests can compare it directly against an
    // optional path.
    std::optional<std::string> selected() const {
        if (!model->selectedApp()) return std::nullopt;
        return model->selectedApp()->path;
    }
};

TEST(AppShortcut, OffersOnePhraseWithTheApplicationsName) {
    EXPECT_EQ(KelvraVimaShortcuts::appShortcuts(),
              (std::vector<AppShortcut>{{"Uninstall an app with Kelvra Vima", "Uninstall Application", "trash"}}));
    EXPECT_STREQ(UninstallApplication::title, "Uninstall Application");
    EXPECT_TRUE(UninstallApplication::openAppWhenRun);
}

// An application is selected; a document leads to the apps place with nothing selected; no file
// leaves the model on the overview.
TEST(AppShortcut, SelectsTheApplicationInTheUninstallerAndDeletesNothing) {
    struct Case {
        std::optional<std::string> file;
        bool selects;
        Place place;
    };
    const Case cases[] = {
        {"Applications/Editor.app", true, Place::apps},
        {"Documents/notes.txt", false, Place::apps},
        {std::nullopt, false, Place::overview},
    };
    for (const Case& c : cases) {
        Shortcut s;
        // Starts from another section, so a move to the uninstaller section can be seen.
        s.model->setAppSection(AppSection::updates);
        UninstallApplication action;
        if (c.file) action.app = s.at(*c.file);
        QCoro::waitFor(action.perform());

        EXPECT_EQ(s.model->place(), c.place) << c.file.value_or("none");
        // *c.file is only dereferenced when selects is true, and every such case carries a file.
        EXPECT_EQ(s.selected(), c.selects ? std::optional(s.at(*c.file)) : std::nullopt);
        if (c.file) {
            EXPECT_EQ(s.model->appSection(), AppSection::uninstaller);
            // The target is still on disk: the shortcut only selects and never uninstalls.
            EXPECT_TRUE(fs::exists(s.at(*c.file)));
        }
    }
}

TEST(AppShortcut, DoesNothingWithoutALiveModel) {
    // Needs every model from earlier tests to be gone; the test passes if perform returns with
    // nothing to act on.
    ASSERT_EQ(AppModel::shared(), nullptr);
    UninstallApplication action{"/Applications/Editor.app"};
    QCoro::waitFor(action.perform());
}

// A relative path is made absolute against the current directory and loses its trailing slash; a
// missing or empty argument gives nullopt.
TEST(UninstallEntry, TakesThePathAfterTheFlagMadeAbsolute) {
    const QString here = QDir::currentPath();
    const std::pair<QStringList, std::optional<std::string>> cases[] = {
        {{"kelvra-vima", "--uninstall", "/Applications/Tool.app"}, "/Applications/Tool.app"},
        {{"kelvra-vima", "--uninstall", "Tool.app/"}, (here + "/Tool.app").toStdString()},
        {{"kelvra-vima", "--uninstall"}, std::nullopt},
        {{"kelvra-vima", "--uninstall", ""}, std::nullopt},
        {{"kelvra-vima"}, std::nullopt},
    };
    for (const auto& [arguments, target] : cases)
        EXPECT_EQ(UninstallEntry::target(arguments), target) << arguments.join(' ').toStdString();
}

TEST(UninstallEntry, HandsTheApplicationToTheRunningProgram) {
    Shortcut s;
    const QString socket = QString::fromStdString((s.f.scratch / "services").string());
    const std::string app = s.at("Applications/Editor.app");
    // Nothing listens yet, so with a 200 ms limit the call reports that no running instance
    // answered.
    EXPECT_EQ(UninstallEntry::forward(app, socket, 200).outcome, UninstallEntry::Outcome::noInstance);

    // The handler ignores what uninstall returns; the test only checks the selection it leads to.
    FinderService service(s.model.get(), [](AppModel& model, const std::string& path) { (void)model.uninstall(path); });
    ServiceSocket listening(socket, service);
    ASSERT_TRUE(listening.listen());
    // Sent from a worker while this thread serves, as two processes would.
    QFuture<UninstallEntry::Forwarded> sent =
        QtConcurrent::run([app, socket] { return UninstallEntry::forward(app, socket); });
    while (!sent.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(sent.result().outcome, UninstallEntry::Outcome::forwarded);

    QEventLoop loop;
    QObject::connect(s.model.get(), &AppModel::activationRequested, &loop, &QEventLoop::quit);
    // Only a guard against hanging; the selection takes milliseconds.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    // The wait is skipped when the selection already arrived before the loop could start.
    if (!s.selected()) loop.exec();
    EXPECT_EQ(s.selected(), app);
    EXPECT_EQ(s.model->place(), Place::apps);
}

}  // namespace
