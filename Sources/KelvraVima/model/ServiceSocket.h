#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <QLocalServer>
#include <QString>

#include "base/UniqueFd.h"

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

    // One request to the running program, on a plain socket that only waits
    // on itself: it needs no event loop and no application object, so a
    // start can hand over before it has one.
    class Call {
    public:
        enum class State {
            // No program listens there.
            refused,
            // The program takes no more connections for now.
            full,
            // The request is on its way or answered soon.
            waiting,
            answered,
            // The program closed the connection without an answer.
            closed,
        };
        // Connects and starts sending `request`.
        Call(const QString& socketPath, std::string request);
        State state() const { return state_; }
        // Waits at most `wait` for the request to go and the answer to come,
        // and no longer than until `alsoWake` (when given) can be read.
        State await(std::chrono::milliseconds wait, int alsoWake = -1);
        // The answer's line, without its line end or spaces around it.
        const std::string& answer() const { return answer_; }

    private:
        UniqueFd fd_;
        std::string unsent_;
        std::string received_;
        std::string answer_;
        State state_ = State::refused;
    };

private:
    void serve(class QLocalSocket* client);

    QString path_;
    FinderService& service_;
    std::chrono::milliseconds deadline_;
    QLocalServer server_;
};
