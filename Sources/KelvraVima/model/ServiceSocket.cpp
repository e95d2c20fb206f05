/*
 * Carries requests over a local socket between processes, with a Qt server on one side and a
 * blocking client on the other. The server reads a whole HandOver request before acting on it. An
 * empty path list shows the app, while paths are given to FinderService to uninstall. It answers
 * with one line: empty when accepted, otherwise the refusal. send encodes the request and connects
 * through a non-blocking Unix socket, retrying while the server's queue is full until the timeout.
 * Call::await then polls until the answer line arrives, the connection fails, the time runs out,
 * or a second descriptor wakes it.
 */
#include "model/ServiceSocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include "foundation/HandOver.h"
#include "model/FinderService.h"

namespace {

constexpr const char* kRefusedRequest = "The request is not one Kelvra Vima reads.";
constexpr const char* kRefusedPath = "A path holding a line break or a NUL cannot be handed over.";

}  // namespace

ServiceSocket::ServiceSocket(QString socketPath, FinderService& service, std::chrono::milliseconds deadline)
    : path_(std::move(socketPath)), service_(service), deadline_(deadline) {
    // Restricts the socket to the user who created it.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] {
        // Takes every pending connection, since one signal may stand for several.
        while (QLocalSocket* client = server_.nextPendingConnection()) {
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            // serve may run several times as bytes arrive, and each run reads the request again
            // from its start.
            QObject::connect(client, &QLocalSocket::readyRead, client, [this, client] { serve(client); });
            // A client that never finishes its request must not hold a
            // connection open for ever; an answered one is gone by then.
            QTimer::singleShot(deadline_, client, [client] { client->abort(); });
        }
    });
}

bool ServiceSocket::listen() {
    // Deletes a leftover socket at the path first; otherwise listen would fail on it.
    QLocalServer::removeServer(path_);
    return server_.listen(path_);
}

QString ServiceSocket::standardPath() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/kelvra-vima-services");
}

QString ServiceSocket::instanceLock(const QString& socketPath) { return socketPath + QStringLiteral(".lock"); }

void ServiceSocket::serve(QLocalSocket* client) {
    constexpr auto kLargest = static_cast<qint64>(HandOver::kLargestRequest);
    // A client offering more than the largest request is cut off with no answer.
    if (client->bytesAvailable() > kLargest) return client->abort();
    // peek leaves the bytes buffered, so an incomplete request is read again in full on the next
    // readyRead.
    const QByteArray bytes = client->peek(kLargest);
    const HandOver::Received received = HandOver::read(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (received.status == HandOver::Status::incomplete) return;
    // The buffer is emptied only once the request is complete.
    client->readAll();
    std::string refusal;
    if (received.status == HandOver::Status::refused)
        refusal = kRefusedRequest;
    else if (received.paths.empty())
        service_.showApp();
    else
        refusal = service_.uninstallApp(received.paths).value_or("");
    // An accepted request, or an uninstall returning none, is answered with a bare line break.
    client->write(QByteArray::fromStdString(refusal) + "\n");
    client->disconnectFromServer();
}

// Returns the fixed refusal when the paths cannot be encoded, none when no answer line arrives in
// time, and otherwise the answer line, which is empty on acceptance.
std::optional<std::string> ServiceSocket::send(const QString& socketPath, const std::vector<std::string>& paths,
                                               int timeoutMs) {
    const std::optional<std::string> request = HandOver::request(paths);
    if (!request) return kRefusedPath;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Never negative, and rounded up, so 0.3 ms left counts as 1 ms.
    const auto remaining = [&] {
        return std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(
                                                          deadline - std::chrono::steady_clock::now()));
    };
    Call call(socketPath, *request);
    // A program whose queue of connections is full takes the next ones soon.
    while (call.state() == Call::State::full && remaining().count() > 0) {
        // Sleeps at most 20 ms, or less near the deadline. The fresh Call replaces the previous
        // one.
        std::this_thread::sleep_for(std::min(remaining(), std::chrono::milliseconds(20)));
        call = Call(socketPath, *request);
    }
    // Timeouts, failed connections and closed connections all give none.
    if (call.await(remaining()) != Call::State::answered) return std::nullopt;
    return call.answer();
}

ServiceSocket::Call::Call(const QString& socketPath, std::string request) : unsent_(std::move(request)) {
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The listening side cannot be at a longer path either.
    if (std::size_t(path.size()) >= sizeof address.sun_path) return;
    // The address was zeroed and the path is shorter than sun_path, so the copied name stays
    // NUL-terminated.
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    fd_ = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd_.fd < 0) return;
    // A non-blocking connect either succeeds at once or reports EINPROGRESS. Both count as
    // waiting, and the first write waits for POLLOUT in await.
    if (::connect(fd_.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EINPROGRESS) {
        state_ = State::waiting;
        return;
    }
    // EAGAIN on a Unix socket means the server's queue is full, which send retries. Any other
    // error closes the descriptor and leaves the state as it was.
    if (errno == EAGAIN) state_ = State::full;
    fd_ = UniqueFd();
}

// Loops only while waiting. A timeout, or activity on alsoWake, returns with the state still
// waiting and the connection open.
ServiceSocket::Call::State ServiceSocket::Call::await(std::chrono::milliseconds wait, int alsoWake) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    const auto drop = [this] {
        fd_ = UniqueFd();
        state_ = State::closed;
    };
    while (state_ == State::waiting) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Asks for POLLOUT only while request bytes remain unsent. The second entry is polled only
        // when alsoWake is not negative.
        pollfd watched[] = {{fd_.fd, short(unsent_.empty() ? POLLIN : POLLIN | POLLOUT), 0}, {alsoWake, POLLIN, 0}};
        const int ready = ::poll(watched, alsoWake >= 0 ? 2 : 1, int(std::max<std::int64_t>(0, left.count())));
        // An interrupted poll starts over with the time left recomputed.
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            drop();
            break;
        }
        if (ready == 0) break;
        if ((watched[0].revents & POLLOUT) && !unsent_.empty()) {
            // A program that ended meanwhile: no signal for the write.
            const ssize_t sent = ::send(fd_.fd, unsent_.data(), unsent_.size(), MSG_NOSIGNAL);
            // Partial writes drop the sent prefix, and the rest goes out on later rounds.
            if (sent > 0) unsent_.erase(0, std::size_t(sent));
            if (sent < 0 && errno != EAGAIN && errno != EINTR) {
                drop();
                break;
            }
        }
        if (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char bytes[4096];
            const ssize_t got = ::recv(fd_.fd, bytes, sizeof bytes, 0);
            const bool failed = got < 0 && errno != EAGAIN && errno != EINTR;
            if (got > 0) received_.append(bytes, std::size_t(got));
            const std::size_t end = received_.find('\n');
            if (end != std::string::npos) {
                // The first line, trimmed, is the answer. Anything after it is ignored and the
                // descriptor is closed.
                answer_ = QByteArray::fromStdString(received_.substr(0, end)).trimmed().toStdString();
                fd_ = UniqueFd();
                state_ = State::answered;
                break;
            }
            // An answer is a line of a refusal; anything longer is no answer.
            if (got == 0 || failed || received_.size() > HandOver::kLargestRequest) {
                drop();
                break;
            }
        }
        // alsoWake being readable ends the wait without touching the connection.
        if (alsoWake >= 0 && watched[1].revents != 0) break;
        if (std::chrono::steady_clock::now() >= deadline) break;
    }
    return state_;
}
