#include "platform/Display.h"

namespace Display {

bool available(const std::function<std::optional<std::string>(std::string_view name)>& variable) {
    auto set = [&](std::string_view name) {
        const auto value = variable(name);
        return value && !value->empty();
    };
    if (set("DISPLAY") || set("WAYLAND_DISPLAY")) return true;
    // Any other platform plugin ("offscreen", "minimal", "vnc", ...) draws
    // without a display server.
    const auto platform = variable("QT_QPA_PLATFORM");
    if (!platform || platform->empty()) return false;
    return !platform->starts_with("xcb") && !platform->starts_with("wayland");
}

}  // namespace Display
