#include "platform/Display.h"

#include <future>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "support/FakeDisplay.h"
#include "support/PrivateXServer.h"

namespace {

using Kind = FakeDisplay::Kind;
using Answer = Display::Found::Answer;
using Variables = std::map<std::string, std::string, std::less<>>;
using namespace std::chrono_literals;

Display::Found foundIn(const Variables& session, std::chrono::milliseconds wait = Display::greetingWait) {
    return Display::find(
        [&](std::string_view name) -> std::optional<std::string> {
            const auto found = session.find(name);
            if (found == session.end()) return std::nullopt;
            return found->second;
        },
        wait);
}

// A variable is not enough: a display server must answer where it points,
// and a greeting, not only a connection, tells one that is there.
TEST(Display, AWindowNeedsADisplayServerThatAnswers) {
    const FakeDisplay x(Kind::x), hangsUp(Kind::xHangsUp), silent(Kind::xSilent), mute(Kind::xMute);
    const FakeDisplay dropsOne(Kind::xDropsOne);
    const FakeDisplay wayland(Kind::wayland), stale(Kind::waylandStale);
    struct Case {
        const char* what;
        Variables session;
        Display::Found found;
        std::chrono::milliseconds wait = Display::greetingWait;
    };
    const Display::Found shown{Answer::shown, ""}, none{Answer::none, ""};
    const Case cases[] = {
        {"nothing set", {}, none},
        {"an X server", {{"DISPLAY", x.name()}}, shown},
        {"a forwarded display whose other end is gone", {{"DISPLAY", hangsUp.name()}}, none},
        // One connection dropped among many is not a display that is gone:
        // it is asked again.
        {"an X server that drops one connection and greets the next", {{"DISPLAY", dropsOne.name()}}, shown},
        {"no X server at all", {{"DISPLAY", silent.name()}}, none},
        // Counted out after the wait, rather than waited for without end,
        // and told apart from a display that is not there.
        {"an X display that takes the connection and never answers", {{"DISPLAY", mute.name()}},
         {Answer::silent, mute.name()}, 50ms},
        {"a compositor by its path", {{"WAYLAND_DISPLAY", wayland.name()}}, shown},
        {"a compositor in the runtime folder",
         {{"WAYLAND_DISPLAY", wayland.socketName()}, {"XDG_RUNTIME_DIR", wayland.folder()}}, shown},
        {"a compositor's name without a runtime folder", {{"WAYLAND_DISPLAY", wayland.socketName()}}, none},
        {"a compositor that has ended", {{"WAYLAND_DISPLAY", stale.name()}}, none},
        {"a dead X display beside a live compositor",
         {{"DISPLAY", silent.name()}, {"WAYLAND_DISPLAY", wayland.name()}}, shown},
        // The compositor answers at once, so the X server is not waited for.
        {"a mute X display beside a live compositor", {{"DISPLAY", mute.name()}, {"WAYLAND_DISPLAY", wayland.name()}},
         shown},
        {"both dead", {{"DISPLAY", hangsUp.name()}, {"WAYLAND_DISPLAY", stale.name()}}, none},
        {"drawn without a display", {{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", silent.name()}}, shown},
        {"X asked for where none answers", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", silent.name()}}, none},
        {"X asked for where one answers", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", x.name()}}, shown},
        {"empty values", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, none},
    };
    for (const Case& c : cases) {
        const auto found = foundIn(c.session, c.wait);
        EXPECT_EQ(found.answer, c.found.answer) << c.what;
        EXPECT_EQ(found.display, c.found.display) << c.what;
    }
}

// The same held X server is a display when its greeting comes within the
// wait, and a silent one when it comes only after.
TEST(Display, AnXServerIsADisplayWhenItGreetsWithinTheWait) {
    const FakeDisplay early(Kind::xHeld), late(Kind::xHeld);
    auto found = std::async(std::launch::async, [&] { return foundIn({{"DISPLAY", early.name()}}); });
    early.waitForClient();
    early.greet();
    EXPECT_EQ(found.get(), (Display::Found{Answer::shown, ""}));

    EXPECT_EQ(foundIn({{"DISPLAY", late.name()}}, 50ms), (Display::Found{Answer::silent, late.name()}));
    late.greet();
}

// A live X server drops a client now and then while many come and go at
// once, as when the program is started several times together; every one
// of them still finds it.
TEST(Display, ManyAsksAtOnceAllFindALiveXServer) {
    const PrivateXServer server;
    if (!server) GTEST_SKIP() << "no Xvfb on this machine";
    for (int round = 0; round < 5; ++round) {
        std::vector<std::future<Display::Found>> asks;
        for (int ask = 0; ask < 24; ++ask)
            asks.push_back(std::async(std::launch::async, [&] { return foundIn({{"DISPLAY", server.name()}}); }));
        for (auto& ask : asks) EXPECT_EQ(ask.get(), (Display::Found{Answer::shown, ""})) << "round " << round;
    }
}

}  // namespace
