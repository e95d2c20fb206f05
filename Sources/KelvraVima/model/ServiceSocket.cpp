#include "model/ServiceSocket.h"

#include <memory>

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
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] {
        while (QLocalSocket* client = server_.nextPendingConnection()) {
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            QObject::connect(client, &QLocalSocket::readyRead, client, [this, client] { serve(client); });
            // A client that never finishes its request must not hold a
            // connection open for ever; an answered one is gone by then.
            QTimer::singleShot(deadline_, client, [client] { client->abort(); });
        }
    });
}

bool ServiceSocket::listen() {
    QLocalServer::removeServer(path_);
    return server_.listen(path_);
}

QString ServiceSocket::standardPath() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/kelvra-vima-services");
}

QString ServiceSocket::instanceLock(const QString& socketPath) { return socketPath + QStringLiteral(".lock"); }

void ServiceSocket::serve(QLocalSocket* client) {
    constexpr auto kLargest = static_cast<qint64>(HandOver::kLargestRequest);
    if (client->bytesAvailable() > kLargest) return client->abort();
    const QByteArray bytes = client->peek(kLargest);
    const HandOver::Received received = HandOver::read(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (received.status == HandOver::Status::incomplete) return;
    client->readAll();
    std::string refusal;
    if (received.status == HandOver::Status::refused)
        refusal = kRefusedRequest;
    else if (received.paths.empty())
        service_.showApp();
    else
        refusal = service_.uninstallApp(received.paths).value_or("");
    client->write(QByteArray::fromStdString(refusal) + "\n");
    client->disconnectFromServer();
}

std::optional<std::string> ServiceSocket::send(const QString& socketPath, const std::vector<std::string>& paths,
                                               int timeoutMs) {
    const std::optional<std::string> request = HandOver::request(paths);
    if (!request) return kRefusedPath;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs)) return std::nullopt;
    socket.write(QByteArray::fromStdString(*request));
    if (!socket.waitForBytesWritten(timeoutMs)) return std::nullopt;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs)) return std::nullopt;
    return socket.readLine().trimmed().toStdString();
}
