#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Whether this session can show a window.
namespace Display {

// How long an X server has to greet a client: a loaded machine's server may
// take seconds, and one that has not answered by then is not waited for.
inline constexpr std::chrono::seconds greetingWait{10};

// What the session's display servers said.
struct Found {
    enum class Answer {
        // A window can open.
        shown,
        // Nothing is set, or nothing answers where it points.
        none,
        // The X server took the connection and did not greet within the wait.
        silent,
    };
    Answer answer = Answer::none;
    // DISPLAY as set, for a silent X server.
    std::string display;
    bool operator==(const Found&) const = default;
};

// A Mac always can; elsewhere the session must name a display server that
// answers there (WAYLAND_DISPLAY, DISPLAY), or the window toolkit must be
// told to draw without one. `variable` reads the process environment (tests
// give their own, and a wait of their own).
Found find(const std::function<std::optional<std::string>(std::string_view name)>& variable,
           std::chrono::milliseconds wait = greetingWait);

// The variables `find` reads, with their values, as one text: where the
// text is the same, `find` asks the same display servers.
std::string session(const std::function<std::optional<std::string>(std::string_view name)>& variable);

}  // namespace Display
