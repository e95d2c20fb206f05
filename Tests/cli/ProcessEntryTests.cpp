#include "cli/ProcessEntry.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "base/RunFolder.h"
#include "base/StopFlag.h"
#include "cli/ProgramRun.h"
#include "fixtures/FakeHome.h"
#include "foundation/ServiceClient.h"
#include "support/FakeDisplay.h"
#include "support/HeldLock.h"
#include "support/PrivateXServer.h"

namespace {

TEST(ProcessEntry, ValueAfterTakesTheFirstOccurrenceWhateverFollows) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {{"kelvra-vima", "--lang"}, std::nullopt},
        {{"kelvra-vima", "--lang", "de", "--lang", "fr"}, "de"},
        {{"kelvra-vima", "--lang", "--headless-report"}, "--headless-report"},
        {{"kelvra-vima", "--other", "x"}, std::nullopt},
        {{"--lang", "ko"}, "ko"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProcessEntry::valueAfter(c.args, "--lang"), c.value) << c.args.back();
}

TEST(ProcessEntry, OnlyAnExactlyWrittenSupportedCodeIsForced) {
    const std::pair<const char*, const char*> cases[] = {
        {"ko", "ko"}, {"pt-BR", "pt-BR"}, {"zh-Hans", "zh-Hans"}, {"pt-br", "en"}, {"zh", "en"}, {"EN", "en"}, {"", "en"},
    };
    for (const auto& [asked, forced] : cases) EXPECT_EQ(ProcessEntry::forcedLanguage(asked), forced) << asked;
}

// A value the program will not ask leaves it with no service at all, never
// the fixed one in its place.
TEST(ProcessEntry, TheServiceBaseMayOnlyBeMovedToHttpsOrThisMachine) {
    const std::optional<std::string> none;
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"https://feed.example.test", "https://feed.example.test"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://localhost:9/x", "http://localhost:9/x"},
        {"http://[::1]:80", "http://[::1]:80"},
        {"http://127.3.2.1/feed", "http://127.3.2.1/feed"},
        {"http://example.test", none},
        // A loopback name before "@" is a user name; the host is the other one.
        {"http://localhost:8471@192.0.2.2:8471", none},
        {"http://127.0.0.1@192.0.2.2", none},
        {"http://me:secret@127.0.0.1:8080", none},
        {"https://me:secret@feed.example.test", none},
        {"http://[::1].example.test", none},
        {"http://127.0.0.1:8080\n", none},
        {"http://localhost.example.test", none},
        {"http://127.0.0.1.example.test", none},
        {"ftp://127.0.0.1", none},
        {"not a url", none},
        {"", none},
    };
    for (const auto& [given, used] : cases) EXPECT_EQ(ProcessEntry::serviceBase(given), used) << given;
    EXPECT_EQ(ProcessEntry::serviceBase(nullptr), ServiceClient::defaultBase());
}

TEST(ProcessEntry, OnlyAPlainDottedVersionReplacesTheSystemsMacOS) {
    const std::optional<std::string> system = "14.6.1";
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"15.1.0", "15.1.0"}, {"15", "15"},         {"10.15.7", "10.15.7"}, {"", system},
        {"15.", system},      {".15", system},      {"15..1", system},      {"v15.1", system},
        {"15.1 ", system},    {"15.1-beta", system}, {"-15", system},
    };
    for (const auto& [given, used] : cases) EXPECT_EQ(ProcessEntry::macOSVersion(given, system), used) << given;
    EXPECT_EQ(ProcessEntry::macOSVersion(nullptr, system), system);
    EXPECT_EQ(ProcessEntry::macOSVersion("15.1.0", std::nullopt), "15.1.0");
    EXPECT_EQ(ProcessEntry::macOSVersion("15.x", std::nullopt), std::nullopt);
}

using Kind = ProcessEntry::Command::Kind;

TEST(ProcessEntry, ACommandLineIsReadWholeAndAMistakeNamesItsCause) {
    struct Case {
        std::vector<std::string> args;
        ProcessEntry::Command command;
    };
    const Case cases[] = {
        {{"kv"}, {}},
        {{"kv", "-platform", "xcb", "notes.txt"}, {}},
        {{"kv", "--uninstall", "/Applications/Editor.app", "--no-engine"}, {}},
        {{"kv", "--lang", "de", "--lang", "fr"}, {Kind::windows, "", "de", ""}},
        {{"kv", "--clean-dry-run", "a.json", "--headless-report", "b.json"}, {Kind::report, "b.json", {}, ""}},
        {{"kv", "--clean-dry-run", "./--lang", "--lang", "ko"}, {Kind::dryRun, "./--lang", "ko", ""}},
        {{"kv", "--clean-dry-run", "a.json", "--clean-dry-run", "b.json"}, {Kind::dryRun, "a.json", {}, ""}},
        {{"kv", "--headless-report", "r.json", "--help"}, {Kind::help, "", {}, ""}},
        {{"kv", "--frobnicate"}, {Kind::mistake, "", {}, "unknown option --frobnicate"}},
        {{"kv", "--help", "--lang=ko"}, {Kind::mistake, "", {}, "unknown option --lang=ko"}},
        {{"kv", "--headless-report"}, {Kind::mistake, "", {}, "--headless-report needs a value"}},
        {{"kv", "--clean-dry-run", "--lang", "ko"}, {Kind::mistake, "", {}, "--clean-dry-run needs a value"}},
        {{"kv", "--lang"}, {Kind::mistake, "", {}, "--lang needs a value"}},
        {{"kv", "--uninstall", "--no-engine"}, {Kind::mistake, "", {}, "--uninstall needs a value"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ProcessEntry::parse(c.args), c.command) << c.args.back();
}

std::vector<std::string> handedOver;

int windowedStandIn(const std::vector<std::string>& args) {
    handedOver = args;
    return 7;
}

ProcessEntry::Variables session(std::map<std::string, std::string, std::less<>> set) {
    return [set = std::move(set)](std::string_view name) -> std::optional<std::string> {
        const auto found = set.find(name);
        if (found == set.end()) return std::nullopt;
        return found->second;
    };
}

// The window program beside the real kelvra-vima, when it was built.
bool windowProgramBuilt() {
    return std::filesystem::exists(std::filesystem::path(VIMA_CLI_PROGRAM).parent_path() / "kelvra-vima-window");
}

// What the real window program needs to open its window on `display` for
// the fixture home and no one else: per-user folders in the home, a runtime
// folder of its own (where the one window of the user is found), no service.
std::map<std::string, std::string> windowSession(FakeHome& home, const std::string& display) {
    const std::filesystem::path runtime = home.folder("runtime");
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The X and D-Bus client libraries keep allocations to the end of the
    // process; those are not ours to find.
    return {{"DISPLAY", display},
            {"XDG_RUNTIME_DIR", runtime.string()},
            {"XDG_CONFIG_HOME", home.folder("config").string()},
            {"XDG_DATA_HOME", home.folder("data").string()},
            {"XDG_CACHE_HOME", home.folder("cache").string()},
            {"KELVRA_VIMA_SERVICE_BASE", "http://127.0.0.1:9"},
            {"KELVRA_VIMA_REDUCE_MOTION", "1"},
            {"ASAN_OPTIONS", (asan ? std::string(asan) + ":" : std::string()) + "detect_leaks=0"}};
}

TEST(ProcessEntry, OnlyALineWithoutSwitchesOfItsOwnReachesTheWindowsAndOnlyWithADisplay) {
    ProcessEntry::setWindowed(&windowedStandIn);
    const FakeDisplay x(FakeDisplay::Kind::x), wayland(FakeDisplay::Kind::wayland);
    const FakeDisplay gone(FakeDisplay::Kind::xHangsUp), stale(FakeDisplay::Kind::waylandStale);
    // A live X server that dropped this start's first connection, as one
    // with many clients coming and going may.
    const FakeDisplay busy(FakeDisplay::Kind::xDropsOne);
    const std::vector<std::string> line = {"kelvra-vima", "--uninstall", "/Applications/Editor.app", "-style", "x"};
    for (const auto& display : {session({{"DISPLAY", x.name()}}), session({{"WAYLAND_DISPLAY", wayland.name()}}),
                                session({{"QT_QPA_PLATFORM", "offscreen"}}), session({{"DISPLAY", busy.name()}})}) {
        handedOver.clear();
        EXPECT_EQ(ProcessEntry::run(line, display), 7);
        EXPECT_EQ(handedOver, line);
    }
    // A note that a display was found, inherited from another session, is
    // not believed.
    const auto foundElsewhere = session({{"DISPLAY", gone.name()}, {"KELVRA_VIMA_DISPLAY_FOUND", "DISPLAY=:5\n"}});
    for (const auto& none : {session({}), session({{"DISPLAY", ""}}), session({{"QT_QPA_PLATFORM", "xcb"}}),
                             session({{"DISPLAY", gone.name()}}), session({{"WAYLAND_DISPLAY", stale.name()}}),
                             foundElsewhere}) {
        handedOver.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(ProcessEntry::run(line, none), 1);
        EXPECT_TRUE(testing::internal::GetCapturedStderr().starts_with(
            "kelvra-vima: the window needs a display, and this session has none"));
        EXPECT_TRUE(handedOver.empty());
    }
    handedOver.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(ProcessEntry::run({"kelvra-vima", "--no-engine", "--uninstall"}, session({{"DISPLAY", x.name()}})), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kelvra-vima: --uninstall needs a value\n" + ProcessEntry::usage());
    EXPECT_TRUE(handedOver.empty());
    ProcessEntry::setWindowed(nullptr);
}

// A loaded machine's X server may greet seconds after the connection; one
// that does so within the wait gets the window.
TEST(ProcessEntry, AnXServerThatGreetsLateStillGetsTheWindow) {
    ProcessEntry::setWindowed(&windowedStandIn);
    handedOver.clear();
    const FakeDisplay late(FakeDisplay::Kind::xHeld);
    const std::vector<std::string> line = {"kelvra-vima"};
    const auto started = std::chrono::steady_clock::now();
    auto status = std::async(std::launch::async, [&] { return ProcessEntry::run(line, session({{"DISPLAY", late.name()}})); });
    late.waitForClient();
    // Not a wait for an event: the greeting itself comes later than the
    // two seconds a start used to allow.
    std::this_thread::sleep_until(started + std::chrono::milliseconds(2500));
    late.greet();
    EXPECT_EQ(status.get(), 7);
    EXPECT_EQ(handedOver, line);
    ProcessEntry::setWindowed(nullptr);
}

// Starts the real program for the window on `display`, and ends it once
// the window toolkit has connected and sent its first request there, which
// this display never answers, or when it ends by itself first. Whether the
// toolkit got so far, and the run.
std::pair<bool, ProgramRun> startUntilTheToolkitAsks(FakeHome& home, const FakeDisplay& display) {
    const auto stop = std::make_shared<StopFlag>();
    auto run = std::async(std::launch::async, [&] {
        return ProgramRun::of(home.root(), {}, windowSession(home, display.name()), 300, {}, {}, 1, stop);
    });
    bool asked = false;
    while (!(asked = display.waitForRequest(std::chrono::milliseconds(100))) &&
           run.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    }
    stop->stop();
    return {asked, run.get()};
}

// The real program asks the display once: the window program it starts
// does not ask again, and only the window toolkit's own connection follows.
TEST(ProcessEntry, TheDisplayIsAskedOncePerStart) {
    if (!windowProgramBuilt()) GTEST_SKIP() << "the window program is not built";
    FakeHome home;
    const FakeDisplay x(FakeDisplay::Kind::x);
    const auto [toolkit, run] = startUntilTheToolkitAsks(home, x);
    ASSERT_TRUE(toolkit) << run.result.stderrText;
    EXPECT_EQ(x.greetedOnly(), 1) << run.result.stderrText;
}

// The window toolkit's own connection may be dropped as well, and the
// toolkit then gives up: the window program starts again, without a word
// of the start that failed.
TEST(ProcessEntry, AWindowWhoseToolkitConnectionIsDroppedStartsAgain) {
    if (!windowProgramBuilt()) GTEST_SKIP() << "the window program is not built";
    FakeHome home;
    // The program's question is greeted, the toolkit's connection dropped.
    const FakeDisplay x(FakeDisplay::Kind::xDropsOne, 1);
    const auto [toolkit, run] = startUntilTheToolkitAsks(home, x);
    EXPECT_TRUE(toolkit) << run.result.stderrText;
    EXPECT_EQ(run.result.stderrText.find("connect"), std::string::npos) << run.result.stderrText;
}

// The real program: a mistake is answered before anything else runs, and
// never by a file written under a switch's name.
TEST(ProcessEntry, TheProgramAnswersMistakesHelpAndAMissingDisplayByItsStatus) {
    FakeHome home;
    const FakeDisplay gone(FakeDisplay::Kind::xHangsUp), stale(FakeDisplay::Kind::waylandStale);
    const FakeDisplay mute(FakeDisplay::Kind::xMute);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string errStart;
        std::map<std::string, std::string> variables = {};
    };
    const std::string usage = ProcessEntry::usage();
    const std::string noDisplay = "kelvra-vima: the window needs a display";
    EXPECT_TRUE(usage.ends_with("CODE is one of: en ko de es fr it ja nl pl pt-BR uk zh-Hans (any other gives English)\n"))
        << usage;
    const Case cases[] = {
        {{"--frobnicate"}, 2, "", "kelvra-vima: unknown option --frobnicate\n" + usage},
        {{"--headless-report"}, 2, "", "kelvra-vima: --headless-report needs a value\n" + usage},
        {{"--clean-dry-run"}, 2, "", "kelvra-vima: --clean-dry-run needs a value\n" + usage},
        {{"--clean-dry-run", "--lang", "ko"}, 2, "", "kelvra-vima: --clean-dry-run needs a value\n" + usage},
        {{"--help"}, 0, usage, ""},
        {{}, 1, "", noDisplay},
        {{"--uninstall", "/Applications/Editor.app"}, 1, "", noDisplay},
        // Variables left from a session that is gone, as over SSH.
        {{}, 1, "", noDisplay, {{"DISPLAY", gone.name()}}},
        {{}, 1, "", noDisplay, {{"WAYLAND_DISPLAY", stale.name()}}},
        // A display that takes the connection and then never answers is
        // named, and waited for no longer than its limit.
        {{}, 1, "",
         "kelvra-vima: the display at DISPLAY=" + mute.name() +
             " did not answer within 10 seconds.\nWithout a display, run a headless report:\n",
         {{"DISPLAY", mute.name()}}},
        // A code it has no language for is English, and the program says so.
        {{"--lang", "pt-br"}, 1, "",
         "kelvra-vima: no language \"pt-br\", so English is used; the codes are en ko de es fr it ja nl pl pt-BR uk "
         "zh-Hans\n" + noDisplay},
        {{"--lang", "pt-BR"}, 1, "", noDisplay},
    };
    for (const auto& c : cases) {
        const auto run = ProgramRun::of(home.root(), c.args, c.variables, 300, home.root());
        EXPECT_EQ(run.result.status, c.status) << testing::PrintToString(c.args) << run.result.stderrText;
        EXPECT_EQ(run.result.stdoutText, c.out);
        EXPECT_TRUE(run.result.stderrText.starts_with(c.errStart)) << run.result.stderrText;
        if (c.errStart.empty()) {
            EXPECT_EQ(run.result.stderrText, "");
        }
    }
    EXPECT_FALSE(std::filesystem::exists(home / "--lang"));
}

// What the loader maps for a headless run, as the dynamic loader lists it
// when asked to trace instead of run.
TEST(ProcessEntry, TheHeadlessProgramLoadsNoWindowToolkitMediaLibraryOrImageCodec) {
    FakeHome home;
    const auto run = ProgramRun::of(home.root(), {"--clean-dry-run", (home / "dry.json").string()},
                                    {{"LD_TRACE_LOADED_OBJECTS", "1"}});
    ASSERT_EQ(run.result.status, 0) << run.result.stderrText;
    ASSERT_NE(run.result.stdoutText.find("libc.so"), std::string::npos) << run.result.stdoutText;
    for (const char* name : {"libQt6", "libheif", "libjpeg", "libpng", "libtiff", "libpulse", "libasound", "libgst"})
        EXPECT_EQ(run.result.stdoutText.find(name), std::string::npos) << name << " in\n" << run.result.stdoutText;
}

// Every run starts by removing the temporary folders that killed runs left,
// a copy of a privacy database among them, though it opens no privacy
// database itself; a folder a live run holds stays.
TEST(ProcessEntry, EveryRunStartsByRemovingTheFoldersOfRunsThatAreGone) {
    FakeHome home;
    const std::filesystem::path temporary = home.folder("tmp");
    const std::string copy = std::string(RunFolder::privacyPrefix) + "killed";
    const std::filesystem::path live = home.folder("tmp/" + std::string(RunFolder::privacyPrefix) + "live");
    const HeldLock held(live);
    ASSERT_TRUE(held);
    const auto leaveCopy = [&] {
        const std::filesystem::path folder = home.folder("tmp/" + copy);
        home.file("tmp/" + copy + "/TCC.db", 8 << 20);
        home.file("tmp/" + copy + "/TCC.db-wal", 1 << 20);
        // Held by a run that then ended without removing it.
        EXPECT_TRUE(HeldLock(folder));
        return folder;
    };

    std::filesystem::path left = leaveCopy();
    const auto dryRun = ProgramRun::of(home.root(), {"--clean-dry-run", (home / "dry.json").string()},
                                       {{"TMPDIR", temporary.string()}});
    EXPECT_EQ(dryRun.result.status, 0) << dryRun.result.stderrText;
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(live));

    // A start of the window that ends for want of a display.
    left = leaveCopy();
    const auto windowless = ProgramRun::of(home.root(), {}, {{"TMPDIR", temporary.string()}});
    EXPECT_EQ(windowless.result.status, 1) << windowless.result.stderrText;
    EXPECT_TRUE(windowless.result.stderrText.starts_with("kelvra-vima: the window needs a display"))
        << windowless.result.stderrText;
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(live));

    // The window program's start, here with a stand-in for the windows.
    left = leaveCopy();
    const char* kept = std::getenv("TMPDIR");
    const std::string before = kept ? kept : "";
    ::setenv("TMPDIR", temporary.c_str(), 1);
    ProcessEntry::setWindowed(&windowedStandIn);
    EXPECT_EQ(ProcessEntry::run({"kelvra-vima-window"}, session({{"QT_QPA_PLATFORM", "offscreen"}})), 7);
    ProcessEntry::setWindowed(nullptr);
    kept ? ::setenv("TMPDIR", before.c_str(), 1) : ::unsetenv("TMPDIR");
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(live));
}

// Many starts at once on a live X server, as a user double-clicking a few
// times: one window, and every other start hands its line over to it and
// ends with status 0 rather than finding no display.
TEST(ManyStarts, OnALiveXServerOpenOneWindowAndTheOthersHandOverToIt) {
    if (!windowProgramBuilt()) GTEST_SKIP() << "the window program is not built";
    const PrivateXServer server;
    if (!server) GTEST_SKIP() << "no Xvfb on this machine";
    FakeHome home;
    const auto variables = windowSession(home, server.name());
    constexpr std::size_t kStarts = 12;
    std::vector<std::shared_ptr<StopFlag>> stops;
    std::vector<std::future<ProgramRun>> starts;
    for (std::size_t i = 0; i < kStarts; ++i) {
        stops.push_back(std::make_shared<StopFlag>());
        starts.push_back(std::async(std::launch::async, [&, stop = stops.back()] {
            return ProgramRun::of(home.root(), {}, variables, 300, {}, {}, 1, stop);
        }));
    }
    // Each start that is not the window ends: handed over, or not.
    const auto ended = [](std::future<ProgramRun>& start) {
        return start.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
    };
    while (std::count_if(starts.begin(), starts.end(), ended) < std::ptrdiff_t(kStarts - 1))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::size_t windows = 0;
    for (std::size_t i = 0; i < kStarts; ++i) {
        if (!ended(starts[i])) {
            ++windows;
            stops[i]->stop();
        }
        const ProgramRun run = starts[i].get();
        if (stops[i]->stopped()) continue;
        EXPECT_EQ(run.result.status, 0) << run.result.stderrText;
        EXPECT_EQ(run.result.stderrText, "");
    }
    EXPECT_EQ(windows, 1u);
}

// The display goes while the window is shown (its X server ended): the
// window ends with the toolkit's status and words, not by a crash on its way
// out while its threads work on.
TEST(ProcessEntry, AWindowWhoseDisplayEndsEndsWithTheToolkitsStatus) {
    if (!windowProgramBuilt()) GTEST_SKIP() << "the window program is not built";
    PrivateXServer server;
    if (!server) GTEST_SKIP() << "no Xvfb on this machine";
    FakeHome home;
    const auto variables = windowSession(home, server.name());
    auto run = std::async(std::launch::async, [&] { return ProgramRun::of(home.root(), {}, variables); });
    // The window listens for later starts once it is shown and its model
    // started.
    const std::filesystem::path listening = home.root() / "runtime" / "kelvra-vima-services";
    while (!std::filesystem::exists(listening) && run.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    }
    server.end();
    const ProgramRun ended = run.get();
    EXPECT_EQ(ended.result.status, 1) << ended.result.stderrText;
    EXPECT_NE(ended.result.stderrText.find("The X11 connection broke"), std::string::npos) << ended.result.stderrText;
    // A sanitizer's report of the way out would end with status 1 too.
    EXPECT_EQ(ended.result.stderrText.find("Sanitizer"), std::string::npos) << ended.result.stderrText;
}

}  // namespace
