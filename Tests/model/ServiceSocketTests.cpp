#include "model/ServiceSocket.h"

#include <sys/stat.h>

#include <QCoreApplication>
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
    QFuture<std::optional<std::string>> answer =
        QtConcurrent::run([path, paths] { return ServiceSocket::send(path, paths); });
    while (!answer.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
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
    EXPECT_EQ(ServiceSocket::send(path, {"/Applications/Tool.app"}, 200), std::nullopt);
    ServiceSocket socket(path, service);
    ASSERT_TRUE(socket.listen());
    struct stat st {};
    ASSERT_EQ(::stat(path.toUtf8().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0U);

    EXPECT_EQ(sendServed(path, {"/Users/me/notes.txt", "/Applications/Tool.app"}), "");
    QCoreApplication::processEvents();
    EXPECT_EQ(uninstalled, std::vector<std::string>{"/Applications/Tool.app"});
    EXPECT_EQ(sendServed(path, {}), "No app was given.");
}

}  // namespace
