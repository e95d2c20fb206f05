#pragma once

#include <chrono>
#include <memory>
#include <string>

// A display server on this machine as the display check meets it, from one
// that greets each client as a real one does to one whose session is gone.
// Serves until the object goes.
class FakeDisplay {
public:
    enum class Kind {
        // An X server on 127.0.0.1 that welcomes each client.
        x,
        // An X display whose other end is gone: each connection is taken and
        // dropped at once, as a display forwarded over SSH does then.
        xHangsUp,
        // An X server that drops one connection at once and greets every
        // other, as a server with many clients coming and going may drop
        // one of them.
        xDropsOne,
        // An X display at which nothing listens.
        xSilent,
        // An X display that takes each connection and never says a word, as
        // a stuck server or one forwarded to a stopped machine does.
        xMute,
        // An X server that hears each client out and greets it only when
        // told to (greet()), as a loaded machine's server answers late.
        xHeld,
        // A Wayland compositor's socket in a private folder.
        wayland,
        // The socket a Wayland compositor that has ended left behind.
        waylandStale,
    };

    // For xDropsOne, `dropped` numbers the connection it drops, from 0.
    explicit FakeDisplay(Kind kind, int dropped = 0);
    ~FakeDisplay();
    FakeDisplay(const FakeDisplay&) = delete;
    FakeDisplay& operator=(const FakeDisplay&) = delete;

    // For DISPLAY, "127.0.0.1:<number>"; for WAYLAND_DISPLAY, the socket's
    // full path.
    const std::string& name() const;
    // The folder a Wayland socket is in, and its name there: what
    // XDG_RUNTIME_DIR and WAYLAND_DISPLAY say in a desktop session.
    std::string folder() const;
    std::string socketName() const;

    // For xHeld: returns once a client has connected and said who it is.
    void waitForClient() const;
    // For xHeld: lets it greet the client it holds, and any later one.
    void greet() const;

    // For an X server that greets: true once a greeted client has gone on
    // to send a request, as a window toolkit does; false when none has
    // within `limit`.
    bool waitForRequest(std::chrono::milliseconds limit) const;
    // For an X server that greets: how many greeted clients went away
    // without a request, as a check whether a window can open does.
    int greetedOnly() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
