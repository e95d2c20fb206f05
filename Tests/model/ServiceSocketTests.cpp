/*
 * Checks the local socket through which a second start hands its paths to the running instance's
 * FinderService. Each test builds a file-backed AppModel in a scratch folder and a FinderService
 * whose uninstall callback only records paths, then sends requests through ServiceSocket::send
 * from a worker thread while this thread pumps events so the listener can answer. An empty reply
 * means the request was taken, and a text reply carries the refusal. The second test also drives a
 * hand-written client and a silent one against a listener with a short idle bound.
 */
#include "model/ServiceSocket.h"

#include <sys/stat.h>

#include <chrono>
#include <functional>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>

#include "fixtures/FakeHome.h"
#include "fixtures/ScratchFolder.h"
#include "foundation/Analytics.h"
#include "model/AppModel.h"
#include "model/FinderService.h"
#include "model/Settings.h"

namespace {

// Sends from a worker while this thread serves, as two processes would.
std::optional<std::string> sendServed(const QString& path, const std::vector<std::string>& paths) {
    // The send runs on a pool thread because it waits for the reply, and the reply can only come
    // while this thread keeps processing events.
    QFuture<std::optional<std::string>> answer =
        QtConcurrent::run([path, paths] { return ServiceSocket::send(path, paths); });
    while (!answer.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The loop above has already seen the future finish, so this returns at once.
    return answer.result();
}

TEST(ServiceSocket, ASecondStartHandsItsAppToTheRunningOneOverAUserOnlySocket) {
    FakeHome home;
    ScratchFolder scratch{"socket"};
    Analytics analytics;
    ModelWiring w;
    w.env = home.environment();
    w.support = scratch / "support";
    w.settings = Settings::file(QString::fromStdString((scratch / "settings.ini").string()));
    w.analytics = &analytics;
    AppModel model(std::move(w));
    std::vector<std::string> uninstalled;
    FinderService service(&model, [&](AppModel&, const std::string& path) { uninstalled.push_back(path); });

    const QString path = QString::fromStdString((scratch / "services").string());
    // With nothing listening yet, the send gives up within its bound and returns nullopt, which is
    // how a start sees that no instance is running.
    EXPECT_EQ(ServiceSocket::send(path, {"/Applications/Tool.app"}, 200), std::nullopt);
    ServiceSocket socket(path, service);
    ASSERT_TRUE(socket.listen());
    struct stat st {};
    ASSERT_EQ(::stat(path.toUtf8().constData(), &st), 0);
    // Masking with 077 keeps the group and other permission bits, so zero means only the owning
    // user can open the socket.
    EXPECT_EQ(st.st_mode & 077, 0U);

    // The text file is dropped and only the .app path is handed on, so the reply is still the
    // empty success answer.
    EXPECT_EQ(sendServed(path, {"/Users/me/notes.txt", "/Applications/Tool.app"}), "");
    // The callback is only checked after one more event pass, so the handover may run after the
    // reply has been sent.
    QCoreApplication::processEvents();
    EXPECT_EQ(uninstalled, std::vector<std::string>{"/Applications/Tool.app"});
    // A start with nothing to hand over brings the running window to the front.
    bool shown = false;
    QObject::connect(&model, &AppModel::activationRequested, [&] { shown = true; });
    EXPECT_EQ(sendServed(path, {}), "");
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown);
    // A request that is not empty but holds no app is refused with text, unlike the empty request
    // just above.
    EXPECT_EQ(sendServed(path, {"/Users/me/notes.txt"}), "No app was given.");
}

// Waits for the event `done` watches; a bound only turns a hang into a failure.
bool served(const std::function<bool()>& done) {
    // Sixty seconds only bounds a hang; each check returns as soon as `done` holds.
    QDeadlineTimer bound(std::chrono::seconds(60));
    while (!done() && !bound.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

TEST(ServiceSocket, APathThatWouldBeReadAsTwoNeverTravelsAndASilentClientIsLetGo) {
    FakeHome home;
    ScratchFolder scratch{"socket"};
    Analytics analytics;
    ModelWiring w;
    w.env = home.environment();
    w.support = scratch / "support";
    w.settings = Settings::file(QString::fromStdString((scratch / "settings.ini").string()));
    w.analytics = &analytics;
    AppModel model(std::move(w));
    std::vector<std::string> uninstalled;
    FinderService service(&model, [&](AppModel&, const std::string& path) { uninstalled.push_back(path); });
    const QString path = QString::fromStdString((scratch / "services").string());
    // The 200 ms bound is what lets the silent client further down be dropped quickly.
    ServiceSocket socket(path, service, std::chrono::milliseconds(200));
    ASSERT_TRUE(socket.listen());

    const std::string refused = "A path holding a line break or a NUL cannot be handed over.";
    // The request is one path per line, so a path holding a line break would arrive as two paths
    // and is refused before it is sent.
    EXPECT_EQ(sendServed(path, {"/tmp/notes.txt\n/Applications/Other.app"}), refused);
    // The explicit length of 28 keeps the NUL: 23 characters of app path, the NUL, then ".txt".
    EXPECT_EQ(sendServed(path, {std::string("/Applications/Other.app\0.txt", 28)}), refused);

    // Another client that writes its request itself.
    QLocalSocket raw;
    raw.connectToServer(path);
    // Forty-one bytes: "/tmp/notes", a NUL and ".txt" plus a newline make 16, the app path and its
    // newline make 24, and the final newline ends the request.
    raw.write(QByteArray("/tmp/notes\0.txt\n/Applications/Other.app\n\n", 41));
    ASSERT_TRUE(served([&] { return raw.canReadLine(); }));
    EXPECT_EQ(raw.readLine(), "The request is not one Kelvra Vima reads.\n");

    QLocalSocket silent;
    silent.connectToServer(path);
    ASSERT_TRUE(served([&] { return silent.state() == QLocalSocket::ConnectedState; }));
    // The client sends nothing, so the listener closes it once its idle bound has passed.
    EXPECT_TRUE(served([&] { return silent.state() == QLocalSocket::UnconnectedState; }));
    QCoreApplication::processEvents();
    // Neither the malformed request nor the silent client reached the uninstall callback.
    EXPECT_TRUE(uninstalled.empty());
}

}  // namespace
