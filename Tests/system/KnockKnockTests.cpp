/*
 * Tests the KnockKnock lister wrapper: parsing its JSON answer into BackgroundItem values, running
 * the lister as a child program under a time-out and a stop flag, finding it inside an application
 * bundle, and its own category names. The Lister fixture gives each test a fake home whose
 * environment runs real shell scripts, so run() meets genuine exit statuses, slow programs and
 * signals. parse() is called directly with the environment's signer hook, while run() reaches the
 * program through env.runnerFor.
 */
#include "system/KnockKnock.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "foundation/Localization.h"
#include "base/StopFlag.h"
#include "fixtures/FakeHome.h"
#include "support/FreshRun.h"

namespace {

using State = KnockKnock::State;

// Builds the item parse is expected to produce for one entry. The scope is always other and
// programMissing is the negation of present. targets holds the program only when it exists, so a
// missing program has no targets.
BackgroundItem other(std::string path, std::string label, std::string program, std::string owner, bool present,
                     std::optional<std::string> signer = std::nullopt) {
    BackgroundItem item;
    item.path = std::move(path);
    item.label = std::move(label);
    item.program = program;
    item.scope = BackgroundItem::Scope::other;
    item.programMissing = !present;
    item.signer = std::move(signer);
    item.owner = std::move(owner);
    item.targets = present ? std::vector<std::string>{program} : std::vector<std::string>{};
    return item;
}

struct Lister : ::testing::Test {
    FakeHome home;
    Environment env = home.environment();
    void SetUp() override {
        // English is forced so the localized owner labels, such as "Event rules", match the
        // strings in the expectations; TearDown clears it again for later tests.
        Lang::setForced("en");
        // The stand-ins below are run for real, to see time-outs and stops.
        env.runnerFor = [](double timeout, std::shared_ptr<StopFlag> stop) -> std::shared_ptr<const CommandRunner> {
            return std::make_shared<ShellRunner>(timeout, std::move(stop));
        };
    }
    void TearDown() override { Lang::setForced(std::nullopt); }
    // A stand-in for the lister: a shell script with the given body.
    std::filesystem::path program(const std::string& body) {
        auto path = home.text("KnockKnock", "#!/bin/sh\n" + body + "\n");
        // owner_all makes the script executable; without it the shell runner could not start it.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }
};

TEST_F(Lister, ParsesCategoriesInOrderAndSkipsOurOwn) {
    auto kext = home.folder("Library/Extensions/Tool.kext").string();
    auto rule = home.text("etc/emond.d/rules/rule.plist", "x").string();
    // Only the kernel extension's path, with its trailing slash, gets a signer, so only that item
    // expects one.
    env.signer = [&](const std::string& path) -> std::optional<std::string> {
        if (path == kext + "/") return "TEAM123456";
        return std::nullopt;
    };
    // Launch Items is one of the lister's own categories and is expected to vanish. Entries with
    // no usable string path are handled in two ways: the bare name entry is dropped, and the
    // numeric path falls back to file. A path holding a NUL character counts as no path, so it is
    // dropped alone and falls back to file where one is given.
    std::string answer = R"({
        "Launch Items": [{"path": "/Library/LaunchAgents/a.plist", "name": "a"}],
        "Zeta Items": [{"file": "/nowhere/zeta-tool"}],
        "Kernel Extensions": [{"path": ")" + kext + R"(/", "plist": "n/a"}],
        "Event Rules": [{"name": "Rule", "file": ")" + rule + R"(", "plist": "/etc/emond.d/rules/rule.plist"},
                        {"name": "no path"}, {"path": 7, "file": "/gone"},
                        {"path": "/bin/sh\u0000/x"}, {"path": "/bin/sh\u0000/x", "file": "/gone/too"},
                        {"file": "/gone/3", "plist": "/bin/sh\u0000/x"}]
    })";
    auto items = KnockKnock::parse(answer, env.signer);
    ASSERT_TRUE(items);
    // The expected order runs by category name (Event, Kernel, Zeta), not by the answer's order.
    // Known categories get their display labels, while the unknown Zeta Items keeps its raw key.
    // The label is the entry's name, or else the last path component with a trailing slash ignored
    // (Tool.kext). For the rule, the item path is its plist and the program is its file.
    EXPECT_EQ(*items, (std::vector<BackgroundItem>{
                          other("/etc/emond.d/rules/rule.plist", "Rule", rule, "Event rules", true),
                          other("/gone", "gone", "/gone", "Event rules", false),
                          other("/gone/too", "too", "/gone/too", "Event rules", false),
                          other("/gone/3", "3", "/gone/3", "Event rules", false),
                          other(kext + "/", "Tool.kext", kext + "/", "Kernel extensions", true, "TEAM123456"),
                          other("/nowhere/zeta-tool", "zeta-tool", "/nowhere/zeta-tool", "Zeta Items", false),
                      }));
}

TEST_F(Lister, RefusesAnswersOfAnotherShape) {
    const char* answers[] = {
        "not json",
        R"([{"path": "/x"}])",
        R"({"Kernel Extensions": "text"})",
        R"({"Kernel Extensions": [{"path": "/x"}], "Event Rules": ["/y"]})",
    };
    // Each answer is refused as a whole: a top level that isn't an object, a category that isn't
    // an array, or one non-object entry among otherwise valid ones.
    for (const char* answer : answers) EXPECT_FALSE(KnockKnock::parse(answer, env.signer)) << answer;
    // Nesting far beyond any real answer is refused before it is built.
    const std::string deep =
        R"({"Kernel Extensions": [{"path": "/x", "n": )" + std::string(5000, '[') + std::string(5000, ']') + "}]}";
    EXPECT_FALSE(KnockKnock::parse(deep, env.signer));
    // An empty object is a valid answer with no items, unlike the refused shapes above.
    auto empty = KnockKnock::parse("{}", env.signer);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST_F(Lister, RunReportsHowTheProgramEnded) {
    struct Case {
        const char* name;
        std::string body;
        State state;
        std::size_t items;
    };
    const Case cases[] = {
        {"answer", R"(echo '{"Startup Scripts": [{"path": "/etc/rc.x"}]}')", State::ran, 1},
        {"empty answer", "echo '{}'", State::ran, 0},
        {"not json", "echo 'Listing...'", State::failed, 0},
        {"non-zero status", R"(echo '{"Startup Scripts": [{"path": "/etc/rc.x"}]}'; exit 1)", State::failed, 0},
        {"too slow", "exec sleep 30", State::timedOut, 0},
    };
    for (const auto& c : cases) {
        // The half-second time-out keeps the sleep case short. A non-zero exit counts as failed
        // even though its output is a valid answer.
        auto [items, state] = KnockKnock::run(program(c.body), 0.5, nullptr, env);
        EXPECT_EQ(state, c.state) << c.name;
        EXPECT_EQ(items.size(), c.items) << c.name;
    }
    // A path that does not exist fails, whereas no path at all is reported as missing, with no
    // items.
    EXPECT_EQ(KnockKnock::run(home / "absent", 5, nullptr, env).second, State::failed);
    EXPECT_EQ(KnockKnock::run(std::nullopt, 5, nullptr, env), (std::pair<std::vector<BackgroundItem>, State>{{}, State::missing}));
}

TEST_F(Lister, StopWinsEvenOverAGoodAnswer) {
    // Answers properly when asked to end.
    auto stubborn = program("sleep 30 </dev/null >/dev/null 2>&1 & p=$!\n"
                            "trap 'kill $p; echo {}; exit 0' TERM\nwait $p");
    auto stop = std::make_shared<StopFlag>();
    std::thread raiser([stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop->stop();
    });
    // The 20 second time-out leaves the stop, raised after 200 ms, as the only thing that can end
    // the run. The expected state is stopped even though the script then exits 0 with a parseable
    // answer.
    auto [items, state] = KnockKnock::run(stubborn, 20, stop, env);
    raiser.join();
    EXPECT_EQ(state, State::stopped);
    EXPECT_TRUE(items.empty());
}

TEST_F(Lister, FindsTheProgramInsideTheApplicationBundle) {
    auto resources = home.folder("Kelvra Vima.app/Contents/Resources");
    auto helper = home.text("Kelvra Vima.app/Contents/Helpers/KnockKnock.app/Contents/MacOS/KnockKnock", "#!/bin/sh\n");
    // The helper is looked up at Contents/Helpers/KnockKnock.app/Contents/MacOS/KnockKnock beside
    // the Resources folder, and it is passed over until it is executable.
    EXPECT_EQ(KnockKnock::bundled(resources), std::nullopt) << "not executable";
    std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
    EXPECT_EQ(KnockKnock::bundled(resources), helper);
}

TEST_F(Lister, OwnCategoriesAndKoreanNames) {
    EXPECT_EQ(KnockKnock::ours().size(), 5u);
    EXPECT_TRUE(KnockKnock::ours().contains("Background Managed Tasks"));
    // The names keep the language of their first use in a process, so they
    // are asked for in a run of their own.
    const auto korean = inFreshRun("ko", [](const std::string& language) {
        Lang::setForced(language);
        const auto& names = KnockKnock::names();
        return names.at("Login/Logout Hooks") + "\n" + std::to_string(names.size());
    });
    // 15 is the count of category names the table holds; the Korean label is compared byte for
    // byte.
    EXPECT_EQ(korean, "로그인·로그아웃 훅\n15");
}

}  // namespace
