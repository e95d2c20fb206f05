#include "platform/Display.h"

#include <map>

#include <gtest/gtest.h>

#include "support/FakeDisplay.h"

namespace {

using Kind = FakeDisplay::Kind;
using Variables = std::map<std::string, std::string, std::less<>>;

bool availableIn(const Variables& session) {
    return Display::available([&](std::string_view name) -> std::optional<std::string> {
        const auto found = session.find(name);
        if (found == session.end()) return std::nullopt;
        return found->second;
    });
}

// A variable is not enough: a display server must answer where it points,
// and a greeting, not only a connection, tells one that is there.
TEST(Display, AWindowNeedsADisplayServerThatAnswers) {
    const FakeDisplay x(Kind::x), hangsUp(Kind::xHangsUp), silent(Kind::xSilent), mute(Kind::xMute);
    const FakeDisplay wayland(Kind::wayland), stale(Kind::waylandStale);
    struct Case {
        const char* what;
        Variables session;
        bool available;
    };
    const Case cases[] = {
        {"nothing set", {}, false},
        {"an X server", {{"DISPLAY", x.name()}}, true},
        {"a forwarded display whose other end is gone", {{"DISPLAY", hangsUp.name()}}, false},
        {"no X server at all", {{"DISPLAY", silent.name()}}, false},
        // Counted out after a short wait, rather than waited for without end.
        {"an X display that takes the connection and never answers", {{"DISPLAY", mute.name()}}, false},
        {"a compositor by its path", {{"WAYLAND_DISPLAY", wayland.name()}}, true},
        {"a compositor in the runtime folder",
         {{"WAYLAND_DISPLAY", wayland.socketName()}, {"XDG_RUNTIME_DIR", wayland.folder()}}, true},
        {"a compositor's name without a runtime folder", {{"WAYLAND_DISPLAY", wayland.socketName()}}, false},
        {"a compositor that has ended", {{"WAYLAND_DISPLAY", stale.name()}}, false},
        {"a dead X display beside a live compositor",
         {{"DISPLAY", silent.name()}, {"WAYLAND_DISPLAY", wayland.name()}}, true},
        {"both dead", {{"DISPLAY", hangsUp.name()}, {"WAYLAND_DISPLAY", stale.name()}}, false},
        {"drawn without a display", {{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", silent.name()}}, true},
        {"X asked for where none answers", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", silent.name()}}, false},
        {"X asked for where one answers", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.name()}}, true},
        {"empty values", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(availableIn(c.session), c.available) << c.what;
}

}  // namespace
