#include <signal.h>

#include <iostream>
#include <optional>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "ShellFixture.h"
#include "base/FileIO.h"
#include "base/FileLock.h"
#include "cli/SignalStop.h"
#include "fixtures/ScratchFolder.h"
#include "foundation/Sizer.h"
#include "model/ModelFixture.h"
#include "model/ServiceSocket.h"
#include "support/PrivateXServer.h"

namespace fs = std::filesystem;

namespace {

// Runs the quit probe in `mode`, waits until it says `cue` (when given) and
// sends it `signal` (0: it quits itself), then keeps all it said once it
// ended, as a program that quits does.
void runProbe(const char* mode, const char* cue, int signal, QByteArray& said, PrivateXServer* display = nullptr) {
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    if (display) {
        environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display->name()));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    }
    probe.setProcessEnvironment(environment);
    probe.start(QString::fromUtf8(VIMA_QUIT_PROBE), {QString::fromLatin1(mode)});
    // The bounds only keep a failing run from hanging.
    if (cue) {
        while (!said.contains(cue) && probe.waitForReadyRead(60000)) said += probe.readAllStandardOutput();
        ASSERT_TRUE(said.contains(cue)) << probe.readAllStandardError().toStdString();
    }
    if (signal) ::kill(static_cast<pid_t>(probe.processId()), signal);
    if (display) display->end();
    ASSERT_TRUE(probe.waitForFinished(60000));
    said += probe.readAllStandardOutput();
    const QByteArray errors = probe.readAllStandardError();
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    // With its display gone, it ends with the toolkit's status and words.
    EXPECT_EQ(probe.exitCode(), display ? 1 : 0) << errors.toStdString();
    if (!display) return;
    EXPECT_TRUE(errors.contains("The X11 connection broke")) << errors.toStdString();
    // A sanitizer's report of the way out would end with status 1 too.
    EXPECT_FALSE(errors.contains("Sanitizer")) << errors.toStdString();
}

// The value the probe said after `key` ("root=").
std::string said(const QByteArray& output, const char* key) {
    const qsizetype at = output.indexOf(key);
    return output.mid(at + qsizetype(std::strlen(key))).split('\n').front().toStdString();
}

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

// A window whose main thread waits where no handled signal reaches (a read
// of a network volume that went away) still ends on a signal: by that
// signal, once quitting has had its grace.
TEST(Quit, AWindowStuckWhereNoHandledSignalReachesStillEndsByTheSignal) {
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    probe.setProcessEnvironment(environment);
    probe.start(QString::fromUtf8(VIMA_QUIT_PROBE), {QStringLiteral("stuck-main")});
    QByteArray said;
    // The bounds only keep a failing run from hanging.
    while (!said.contains("stuck \1") && probe.waitForReadyRead(60000)) said += probe.readAllStandardOutput();
    ASSERT_TRUE(said.contains("stuck \1")) << probe.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(probe.processId()), SIGTERM);
    const auto bound = SignalStop::kGrace + std::chrono::seconds(30);
    ASSERT_TRUE(probe.waitForFinished(int(bound.count())));
    EXPECT_EQ(probe.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(probe.exitCode(), SIGTERM);
}

// A second start of the window for the same user does not open a second
// window beside the first: it hands its arguments to the first, which
// comes to the front or takes the application to uninstall, and ends.
TEST(SingleInstance, ASecondStartHandsItsArgumentsToTheFirstAndEnds) {
    ScratchFolder runtime("instance");
    const QString socket = QString::fromStdString((runtime / "services").string());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    const auto start = [&](QProcess& probe, QStringList arguments) {
        probe.setProcessEnvironment(environment);
        probe.start(QString::fromUtf8(VIMA_QUIT_PROBE), QStringList{QStringLiteral("instance"), socket} + arguments);
    };
    QProcess first;
    start(first, {});
    QByteArray said;
    // The bounds only keep a failing run from hanging.
    const auto hear = [&](const char* what) {
        while (!said.contains(what) && first.waitForReadyRead(60000)) said += first.readAllStandardOutput();
        return said.contains(what);
    };
    ASSERT_TRUE(hear("listening")) << first.readAllStandardError().toStdString();

    struct Case {
        QStringList arguments;
        const char* heard;
    };
    const Case cases[] = {{{}, "activated"}, {{QStringLiteral("/Applications/Editor.app")}, "uninstall /Applications/Editor.app"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heard);
        QProcess second;
        start(second, c.arguments);
        ASSERT_TRUE(second.waitForFinished(60000));
        const QByteArray secondSaid = second.readAllStandardOutput();
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
        EXPECT_FALSE(secondSaid.contains("listening"));
        EXPECT_TRUE(hear(c.heard));
        EXPECT_EQ(first.state(), QProcess::Running);
    }
    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
}

// What stands at the lock's place and can never serve as a lock (here a
// link to itself) is kept aside: the window holds a fresh lock, so that a
// start beside it can tell it is there.
TEST(SingleInstance, ALockThatCanNeverServeIsKeptAsideAndTheWindowHoldsAFreshOne) {
    ScratchFolder runtime("instance");
    const QString socket = QString::fromStdString((runtime / "services").string());
    const fs::path lock = ServiceSocket::instanceLock(socket).toStdString();
    fs::create_symlink(lock.filename(), lock);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    QProcess window;
    window.setProcessEnvironment(environment);
    window.start(QString::fromUtf8(VIMA_QUIT_PROBE), {QStringLiteral("instance"), socket});
    QByteArray said;
    // The bound only keeps a failing run from hanging.
    while (!said.contains("listening") && window.waitForReadyRead(60000)) said += window.readAllStandardOutput();
    ASSERT_TRUE(said.contains("listening")) << window.readAllStandardError().toStdString();
    int error = 0;
    EXPECT_FALSE(FileLock::take(lock, FileLock::Wait::no, &error));
    EXPECT_EQ(error, EWOULDBLOCK);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
    ::kill(static_cast<pid_t>(window.processId()), SIGTERM);
    ASSERT_TRUE(window.waitForFinished(60000));
    EXPECT_EQ(window.exitCode(), 0) << window.readAllStandardError().toStdString();
}

// A start right after the one window quit, or was killed, while that one
// still holds the lock and answers nothing: once the lock is let go, the
// start goes on as the one window rather than waiting for an answer.
TEST(SingleInstance, AStartGoesOnOnceTheEndingWindowLetsGoOfTheLock) {
    ScratchFolder runtime("instance");
    const QString socket = QString::fromStdString((runtime / "services").string());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    QProcess ending, next;
    for (QProcess* probe : {&ending, &next}) probe->setProcessEnvironment(environment);
    ending.start(QString::fromUtf8(VIMA_QUIT_PROBE), {QStringLiteral("hold-lock"), socket});
    QByteArray endingSaid;
    // The bounds only keep a failing run from hanging.
    while (!endingSaid.contains("holding") && ending.waitForReadyRead(60000)) endingSaid += ending.readAllStandardOutput();
    ASSERT_TRUE(endingSaid.contains("holding")) << ending.readAllStandardError().toStdString();

    next.start(QString::fromUtf8(VIMA_QUIT_PROBE), {QStringLiteral("instance"), socket});
    QByteArray said;
    while (!said.contains("listening") && next.waitForReadyRead(60000)) said += next.readAllStandardOutput();
    EXPECT_TRUE(said.contains("listening")) << next.readAllStandardError().toStdString();
    ASSERT_TRUE(ending.waitForFinished(60000));
    EXPECT_EQ(ending.exitCode(), 0);
    EXPECT_EQ(next.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(next.processId()), SIGTERM);
    ASSERT_TRUE(next.waitForFinished(60000));
    EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
}

// A start asked to end while it waits for a window that holds the lock and
// answers nothing ends then, with a failure and no window of its own.
TEST(SingleInstance, AStartWaitingForTheLockEndsOnASignal) {
    ScratchFolder runtime("instance");
    const QString socket = QString::fromStdString((runtime / "services").string());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    QProcess hung, next;
    for (QProcess* probe : {&hung, &next}) probe->setProcessEnvironment(environment);
    hung.start(QString::fromUtf8(VIMA_QUIT_PROBE), {QStringLiteral("hold-lock"), socket, QStringLiteral("until-ended")});
    const auto hear = [](QProcess& probe, QByteArray& said, const char* what) {
        // The bound only keeps a failing run from hanging.
        while (!said.contains(what) && probe.waitForReadyRead(60000)) said += probe.readAllStandardOutput();
        return said.contains(what);
    };
    QByteArray hungSaid, said;
    ASSERT_TRUE(hear(hung, hungSaid, "holding")) << hung.readAllStandardError().toStdString();
    next.start(QString::fromUtf8(VIMA_QUIT_PROBE), {QStringLiteral("instance"), socket});
    ASSERT_TRUE(hear(next, said, "claiming")) << next.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(next.processId()), SIGTERM);
    ASSERT_TRUE(next.waitForFinished(60000));
    said += next.readAllStandardOutput();
    EXPECT_EQ(next.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(next.exitCode(), 0);
    EXPECT_FALSE(said.contains("listening"));
    // Not the end of the wait for an answer, which comes 45 s later.
    EXPECT_FALSE(next.readAllStandardError().contains("does not answer"));
    EXPECT_EQ(hung.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(hung.processId()), SIGKILL);
    hung.waitForFinished(60000);
}

// Quitting from the menu, a signal from the system or the terminal, or the
// end of the display the window is shown on, while documents go to the
// Trash: the clean stops at its next item, the program ends, and the history
// and Undo tell what had gone; after a restart Undo puts all of it back.
TEST(Quit, ACleanEndedByQuitASignalOrTheEndOfItsDisplayIsToldAndUndoneAfterARestart) {
    struct Case {
        const char* name;
        const char* mode;
        int signal;    // sent once some documents have gone
        bool display;  // shown on an X server of its own, which ends then
    };
    const Case cases[] = {{"Quit", "clean-quit", 0, false},
                          {"SIGTERM", "clean-signal", SIGTERM, false},
                          {"SIGINT", "clean-signal", SIGINT, false},
                          {"SIGHUP", "clean-signal", SIGHUP, false},
                          {"display ended", "clean-display", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<PrivateXServer> server;
        if (c.display && !server.emplace()) {
            std::cout << "no Xvfb on this machine: the end of a display is not tried\n";
            continue;
        }
        QByteArray output;
        ASSERT_NO_FATAL_FAILURE(runProbe(c.mode, "cleaned ", c.signal, output, server ? &*server : nullptr));
        const std::filesystem::path root = said(output, "root="), support = said(output, "support=");
        const std::filesystem::path me = root / "Users/me";
        const std::size_t left = FileIO::names(me / "Documents/Next").value_or(std::vector<std::string>{}).size();
        const std::size_t trashed = FileIO::names(me / ".Trash").value_or(std::vector<std::string>{}).size();
        EXPECT_EQ(left + trashed, 3000u);
        EXPECT_GT(trashed, 0u);

        {
            ShellFixture restarted;
            ModelWiring wiring = restarted.wiring();
            wiring.env = FakeHome::environmentIn(root, "Users/me");
            wiring.support = support;
            AppModel model(std::move(wiring));
            // What the start-up does first: the record the quit had no time
            // to settle (a machine under load) is settled now; told once.
            model.trash().recover();
            const std::vector<ActivityEntry> history = ActivityLog(support / "activity.json").load();
            ASSERT_EQ(history.size(), 1u);
            EXPECT_EQ(history[0].kind, ActivityEntry::Kind::cleanup);
            EXPECT_EQ(history[0].count, static_cast<std::int64_t>(trashed));
            EXPECT_EQ(history[0].trashed, static_cast<std::int64_t>(trashed));
            EXPECT_EQ(history[0].stopped, left > 0);
            EXPECT_EQ(model.undoEntry(), history[0].id);
            QCoro::waitFor(model.undo());
            EXPECT_EQ(model.result()->restored, static_cast<int>(trashed));
            EXPECT_EQ(FileIO::names(me / "Documents/Next")->size(), 3000u);
            EXPECT_TRUE(FileIO::names(me / ".Trash")->empty());
        }
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        std::filesystem::remove_all(support.parent_path(), ec);
    }
}

// Quitting, or a signal, while a cache folder of many files is being
// deleted stops the deletion within it: the program ends at once, and My
// Activity already tells, before any next start, the folder as removed only
// in part, with the bytes that went.
TEST(Quit, QuittingDuringALongItemStopsWithinItAndIsToldBeforeTheEnd) {
    struct Case {
        const char* name;
        int signal;  // 0: the program quits itself, as from its menu
    };
    const Case cases[] = {{"Quit", 0}, {"SIGTERM", SIGTERM}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray output;
        ASSERT_NO_FATAL_FAILURE(
            runProbe(c.signal ? "cache-signal" : "cache-quit", c.signal ? "deleting" : nullptr, c.signal, output));
        const fs::path root = said(output, "root="), support = said(output, "support=");
        const fs::path cache = root / "Users/me/Library/Caches/com.example.big";
        const std::vector<std::string> left = FileIO::names(cache).value_or(std::vector<std::string>{});
        ASSERT_EQ(left.size(), 1900u);
        const std::int64_t perFile = Sizer::size(cache / left.front()).bytes;

        const std::vector<ActivityEntry> history = ActivityLog(support / "activity.json").load();
        ASSERT_EQ(history.size(), 1u);
        EXPECT_EQ(history[0].kind, ActivityEntry::Kind::cleanup);
        EXPECT_EQ(history[0].count, 1);
        EXPECT_EQ(history[0].partly, 1);
        EXPECT_EQ(history[0].trashed, 0);
        EXPECT_TRUE(history[0].stopped);
        EXPECT_EQ(history[0].bytes, 100 * perFile);
        EXPECT_LT(history[0].bytes, std::stoll(said(output, "bytes=")));
        // Settled: no later start has anything left to tell.
        EXPECT_FALSE(fs::exists(support / "last-cleanup.journal"));

        std::error_code ec;
        fs::remove_all(root, ec);
        fs::remove_all(support.parent_path(), ec);
    }
}

}  // namespace
