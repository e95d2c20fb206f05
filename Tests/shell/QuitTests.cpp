#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

// Quitting while a scan waits ends the process: the scan stops on its flag,
// or, when its work ignores the flag, that work is left behind.
TEST(Quit, QuittingDuringAScanEndsTheProcessAtOnce) {
    for (const char* work : {"waiting", "stuck"}) {
        SCOPED_TRACE(work);
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A scan left behind keeps what it holds; only the exit is looked at.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        probe.setProcessEnvironment(environment);
        probe.start(QString::fromUtf8(VIMA_QUIT_PROBE), {QString::fromLatin1(work)});
        QByteArray said;
        // The bounds only keep a failing run from hanging.
        while (!said.contains("quitting") && probe.waitForReadyRead(60000)) said += probe.readAllStandardOutput();
        ASSERT_TRUE(said.contains("quitting")) << probe.readAllStandardError().toStdString();
        QElapsedTimer sinceQuit;
        sinceQuit.start();
        ASSERT_TRUE(probe.waitForFinished(30000));
        EXPECT_LT(sinceQuit.elapsed(), 10000);
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    }
}

}  // namespace
