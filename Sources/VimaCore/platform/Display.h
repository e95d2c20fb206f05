#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Whether this session can show a window.
namespace Display {

// A Mac always can; elsewhere the session must name a display server that
// answers there (DISPLAY, WAYLAND_DISPLAY), or the window toolkit must be
// told to draw without one. `variable` reads the process environment (tests
// give their own).
bool available(const std::function<std::optional<std::string>(std::string_view name)>& variable);

}  // namespace Display
