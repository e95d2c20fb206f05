#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include "base/UniqueFd.h"
#include "fixtures/ScratchFolder.h"

namespace {

constexpr const char* kNoAnswer = "kelvra-vima: Kelvra Vima is already running for this user and does not answer.\n";

// A socket at `path` that takes no connection, with its queue full: as the
// one window's is while that window is held or busy and starts keep asking.
class FullSocket {
public:
    explicit FullSocket(const std::string& path) {
        std::strncpy(address_.sun_path, path.c_str(), sizeof address_.sun_path - 1);
        if (::bind(listening_.fd, at(), sizeof address_) != 0 || ::listen(listening_.fd, 0) != 0) return;
        (void)::connect(queued_.fd, at(), sizeof address_);
    }
    // Whether a further connection finds the queue full.
    bool full() const {
        const UniqueFd next(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        return ::connect(next.fd, at(), sizeof address_) != 0 && errno == EAGAIN;
    }

private:
    const sockaddr* at() const { return reinterpret_cast<const sockaddr*>(&address_); }

    sockaddr_un address_{.sun_family = AF_UNIX, .sun_path = {}};
    UniqueFd listening_{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    UniqueFd queued_{::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
};

// The probe in `mode` on `socket`; a start waits for a window that makes no
// progress for a second.
void startProbe(QProcess& probe, const QString& socket, const char* mode, QStringList more = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    environment.insert(QStringLiteral("KELVRA_PROBE_STALL_MS"), QStringLiteral("1000"));
    probe.setProcessEnvironment(environment);
    probe.start(QString::fromUtf8(VIMA_QUIT_PROBE), QStringList{QString::fromLatin1(mode), socket} + more);
}

bool hear(QProcess& probe, QByteArray& said, const char* what) {
    // The bound only keeps a failing run from hanging.
    while (!said.contains(what) && probe.waitForReadyRead(60000)) said += probe.readAllStandardOutput();
    return said.contains(what);
}

// A window still starting (its main thread at work, not yet listening)
// behind a socket that takes no connection.
class HandOver : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(full_.full());
        startProbe(window, socket, "hold-lock", {QStringLiteral("busy")});
        ASSERT_TRUE(hear(window, windowSaid, "holding")) << window.readAllStandardError().toStdString();
    }

    ScratchFolder runtime{"instance"};
    const QString socket = QString::fromStdString((runtime / "services").string());
    QProcess window, start;
    QByteArray windowSaid, startSaid;

private:
    const FullSocket full_{socket.toStdString()};
};

// A start waits for it past the bound on a window that makes no progress,
// then hands over, and says nothing, none of the window toolkit's lines
// either.
TEST_F(HandOver, AStartWaitsForAWindowThatIsStillStartingForAsLongAsItWorks) {
    startProbe(start, socket, "instance");
    ASSERT_TRUE(hear(start, startSaid, "waited past the bound")) << start.readAllStandardError().toStdString();
    window.write("go\n");
    ASSERT_TRUE(window.waitForBytesWritten(60000));
    ASSERT_TRUE(hear(window, windowSaid, "listening")) << window.readAllStandardError().toStdString();
    ASSERT_TRUE(start.waitForFinished(60000));
    startSaid += start.readAllStandardOutput();
    EXPECT_EQ(start.exitCode(), 0);
    EXPECT_EQ(start.readAllStandardError().toStdString(), "");
    EXPECT_FALSE(startSaid.contains("listening"));
    EXPECT_TRUE(hear(window, windowSaid, "activated"));
    ::kill(static_cast<pid_t>(window.processId()), SIGTERM);
    ASSERT_TRUE(window.waitForFinished(60000));
    EXPECT_EQ(window.exitCode(), 0) << window.readAllStandardError().toStdString();
}

// The same window held (stopped): a start says it does not answer once it
// has made no progress for the bound, and nothing else.
TEST_F(HandOver, AStartSaysTheWindowDoesNotAnswerOnceItMakesNoProgressForTheBound) {
    const auto pid = static_cast<pid_t>(window.processId());
    ::kill(pid, SIGSTOP);
    startProbe(start, socket, "instance");
    ASSERT_TRUE(start.waitForFinished(60000));
    startSaid += start.readAllStandardOutput();
    EXPECT_EQ(start.exitCode(), 1);
    EXPECT_EQ(start.readAllStandardError().toStdString(), kNoAnswer);
    EXPECT_FALSE(startSaid.contains("listening"));
    ::kill(pid, SIGKILL);
    window.waitForFinished(60000);
}

}  // namespace
