#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QLocalServer>
#include <QString>

class FinderService;

// Carries "uninstall these" requests from a second start of the program
// ("--uninstall PATH") to the running one, over a socket only this user can
// open. One request per connection: the paths, one a line, then an empty
// line; the answer is the refusal, or an empty line once the uninstall is
// started.
class ServiceSocket {
public:
    ServiceSocket(QString socketPath, FinderService& service);

    // Replaces a socket left by an earlier run; false when it cannot listen.
    bool listen();

    // This user's socket in the runtime folder.
    static QString standardPath();

    // Sends the paths to the running program and answers its refusal, an
    // empty text once it has started, or nothing when no program answers in
    // time. Blocks; never call it on the thread of the listening socket.
    static std::optional<std::string> send(const QString& socketPath, const std::vector<std::string>& paths,
                                           int timeoutMs = 5000);

private:
    void serve(class QLocalSocket* client);

    QString path_;
    FinderService& service_;
    QLocalServer server_;
};
