#include "platform/Display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <random>
#include <system_error>
#include <thread>

#include "base/SharedLibrary.h"

namespace {

// The X client library, loaded only when a window is about to be opened;
// its types are opaque here, so its headers are not needed.
struct xcb_connection_t;
struct XcbCalls {
    xcb_connection_t* (*connect)(const char* display, int* screen);
    int (*hasError)(xcb_connection_t* connection);
    void (*disconnect)(xcb_connection_t* connection);
};

const XcbCalls* xcbCalls() {
    static const LibraryCalls<XcbCalls> loaded({"libxcb.so.1"}, [](SharedLibrary& library, XcbCalls& calls) {
        library.bind(calls.connect, "xcb_connect");
        library.bind(calls.hasError, "xcb_connection_has_error");
        library.bind(calls.disconnect, "xcb_disconnect");
    });
    return loaded.get();
}

enum class XAnswer { greeted, none, silent };

// How many times in all a display that does not greet is asked, and the
// pause before the second time, doubled for each next one.
constexpr int kXTries = 5;
constexpr std::chrono::milliseconds kXFirstPause{50};

// Whether an X server takes a client at `display`: the whole greeting, not
// only the connection, since a forwarded display whose other end is gone
// still takes the connection and then hangs up, and within a bound, since
// one that never answers (a display forwarded to a machine that has stopped,
// a stuck server) would hold the client library's wait for ever. Without
// the X library no window can open on X anyway.
// An X server resets when its last client leaves, and drops every client it
// is still greeting then: asks that come and go together (several starts of
// this program at once, with no other client on the server) would each drop
// the others' over and over, the more so the slower a loaded server resets.
// So a greeted ask keeps its connection for the rest of its wait (or until
// the process ends, or starts the window program), and the server has a
// client while the asks beside it are greeted. One still dropped is asked
// again a few times, after pauses that differ from one process to the next
// so that the starts do not all come back together, before it counts as none.
XAnswer xServerAnswers(const std::string& display, std::chrono::milliseconds wait) {
    const XcbCalls* xcb = xcbCalls();
    if (!xcb) return XAnswer::none;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // The library waits without a bound, so the greeting is awaited on a
    // thread of its own; one that is never answered is left to end with the
    // process, which then has no window to open.
    auto answered = std::make_shared<std::promise<bool>>();
    std::future<bool> answer = answered->get_future();
    try {
        std::thread([xcb, display, answered, deadline, seed = std::random_device()()] {
            std::minstd_rand spread(seed);
            auto pause = kXFirstPause;
            for (int tries = 1;; ++tries) {
                int screen = 0;
                xcb_connection_t* connection = xcb->connect(display.c_str(), &screen);
                if (xcb->hasError(connection) == 0) {
                    answered->set_value(true);
                    std::this_thread::sleep_until(deadline);
                    return xcb->disconnect(connection);
                }
                xcb->disconnect(connection);
                // Half to one and a half times the pause.
                const auto spreadPause = pause / 2 + std::chrono::milliseconds(spread() % (pause.count() + 1));
                if (tries == kXTries || std::chrono::steady_clock::now() + spreadPause >= deadline)
                    return answered->set_value(false);
                std::this_thread::sleep_for(spreadPause);
                pause *= 2;
            }
        }).detach();
    } catch (const std::system_error&) {
        return XAnswer::none;
    }
    if (answer.wait_until(deadline) != std::future_status::ready) return XAnswer::silent;
    return answer.get() ? XAnswer::greeted : XAnswer::none;
}

// Whether a Wayland compositor listens at `name`: a socket path, or a name
// in the runtime folder, as its client library reads them.
bool compositorAnswers(const std::string& name, const std::optional<std::string>& runtime) {
    std::string path = name;
    if (!name.starts_with('/')) {
        if (!runtime || runtime->empty()) return false;
        path = *runtime + "/" + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return false;
    const bool answered = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return answered;
}

// Every variable `find` reads.
constexpr std::string_view kSessionVariables[] = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "DISPLAY"};

}  // namespace

namespace Display {

Found find(const std::function<std::optional<std::string>(std::string_view name)>& variable,
           std::chrono::milliseconds wait) {
    auto set = [&](std::string_view name) -> std::optional<std::string> {
        auto value = variable(name);
        if (!value || value->empty()) return std::nullopt;
        return value;
    };
    // Any other platform plugin ("offscreen", "minimal", "vnc", ...) draws
    // without a display server.
    const auto platform = set("QT_QPA_PLATFORM");
    if (platform && !platform->starts_with("xcb") && !platform->starts_with("wayland"))
        return {Found::Answer::shown, {}};
    // A variable left from a session that is gone (over SSH, a forwarded
    // display whose client has closed) names a display nobody answers at.
    // The compositor is asked first: it answers at once or not at all, and
    // spares the wait for a slow X server beside it.
    if (const auto wayland = set("WAYLAND_DISPLAY"); wayland && compositorAnswers(*wayland, set("XDG_RUNTIME_DIR")))
        return {Found::Answer::shown, {}};
    if (const auto x = set("DISPLAY")) {
        switch (xServerAnswers(*x, wait)) {
            case XAnswer::greeted: return {Found::Answer::shown, {}};
            case XAnswer::silent: return {Found::Answer::silent, *x};
            case XAnswer::none: break;
        }
    }
    return {Found::Answer::none, {}};
}

std::string session(const std::function<std::optional<std::string>(std::string_view name)>& variable) {
    std::string text;
    for (std::string_view name : kSessionVariables) {
        const auto value = variable(name);
        text.append(name).append(value ? "=" + *value : std::string()).append("\n");
    }
    return text;
}

}  // namespace Display
