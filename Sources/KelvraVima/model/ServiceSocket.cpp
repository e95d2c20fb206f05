#include "model/ServiceSocket.h"

#include <memory>

#include <QLocalSocket>
#include <QStandardPaths>

#include "model/FinderService.h"

ServiceSocket::ServiceSocket(QString socketPath, FinderService& service)
    : path_(std::move(socketPath)), service_(service) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] {
        while (QLocalSocket* client = server_.nextPendingConnection()) {
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            QObject::connect(client, &QLocalSocket::readyRead, client, [this, client] { serve(client); });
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

void ServiceSocket::serve(QLocalSocket* client) {
    // Requests are a few paths long; anything larger is no request of ours.
    constexpr qint64 kLargest = 64 * 1024;
    if (client->bytesAvailable() > kLargest) return client->abort();
    const QByteArray received = client->peek(kLargest);
    if (!received.endsWith("\n\n") && received != "\n") return;
    client->readAll();
    std::vector<std::string> paths;
    for (const QByteArray& line : received.split('\n'))
        if (!line.isEmpty()) paths.push_back(line.toStdString());
    const std::string refusal = service_.uninstallApp(paths).value_or("");
    client->write(QByteArray::fromStdString(refusal) + "\n");
    client->disconnectFromServer();
}

std::optional<std::string> ServiceSocket::send(const QString& socketPath, const std::vector<std::string>& paths,
                                               int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs)) return std::nullopt;
    QByteArray request;
    for (const auto& path : paths) request += QByteArray::fromStdString(path) + "\n";
    socket.write(request + "\n");
    if (!socket.waitForBytesWritten(timeoutMs)) return std::nullopt;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs)) return std::nullopt;
    return socket.readLine().trimmed().toStdString();
}
