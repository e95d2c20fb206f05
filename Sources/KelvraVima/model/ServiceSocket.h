#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <QLocalServer>
#include <QString>

class FinderService;

// Carries "uninstall these" requests from a second start of the program
// ("--uninstall PATH") to the running one, over a socket only this user can
// open, and a request of no paths, which brings the running one to the
// front. One request per connection (foundation/HandOver.h); the answer is
// the refusal, or an empty line once the uninstall is started. A connection
// that has not sent its whole request within `deadline` is closed.
class ServiceSocket {
public:
    ServiceSocket(QString socketPath, FinderService& service,
                  std::chrono::milliseconds deadline = std::chrono::seconds(5));

    // Replaces a socket left by an earlier run; false when it cannot listen.
    bool listen();

    // This user's socket in the runtime folder.
    static QString standardPath();
    // The file whose lock the one running window of this user holds, beside
    // its socket.
    static QString instanceLock(const QString& socketPath);

    // Sends the paths to the running program and answers its refusal, an
    // empty text once it has started, or nothing when no program answers in
    // time. A path holding a line feed or a NUL is refused without sending. Blocks; never call it on the thread of the listening socket.
    static std::optional<std::string> send(const QString& socketPath, const std::vector<std::string>& paths,
                                           int timeoutMs = 5000);

private:
    void serve(class QLocalSocket* client);

    QString path_;
    FinderService& service_;
    std::chrono::milliseconds deadline_;
    QLocalServer server_;
};
