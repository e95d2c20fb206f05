/*
 * Tests StartupSwitch, which switches launchd jobs on and off and removes them. The tests check
 * which items it accepts, the exact launchctl lines it builds, and which runner carries each line.
 * User agents go through the shell runner as `/bin/zsh -c`, and system agents and daemons go
 * through the administrator runner. Each test builds an Environment with switching() and then
 * reads what the ScriptedRunner or RecordingAdmin recorded. fakeLaunchctl runs a line through real
 * /bin/sh with each verb's outcome set, so the line's `&&`, `;` and `true` decide the result, and
 * FakeHome folders let removals be checked on disk.
 */
#include "system/StartupSwitch.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "fixtures/FakeHome.h"
#include "support/ScriptedRunner.h"

namespace fs = std::filesystem;
using Scope = BackgroundItem::Scope;

namespace {

// Sets only scope, label and path and leaves every other field at its default, so each case
// depends on these three alone.
BackgroundItem launchdItem(Scope scope, std::string label, std::string path) {
    BackgroundItem item;
    item.scope = scope;
    item.label = std::move(label);
    item.path = std::move(path);
    return item;
}

// Lines for user agents embed this as gui/<uid>, so tests that compare whole lines built by set()
// or remove() must use the real id rather than a fixed number.
std::uint32_t uid() { return static_cast<std::uint32_t>(getuid()); }

// The environment of a switch: `admin` for system items, `shell` (when
// given; else a runner that answers nothing) for user agents.
Environment switching(AdminRunner admin, const ScriptedRunner* shell = nullptr,
                      const fs::path& home = "/Users/me") {
    // The default home is a path that need not exist; tests that move files pass a FakeHome root
    // instead.
    return scriptedEnvironment(home, std::move(admin), shell);
}

// A user agent's line as the runner receives it.
ScriptedRunner::Call zsh(std::string line) { return {"/bin/zsh", {"-c", std::move(line)}}; }

// Runs the line through /bin/sh with each launchctl verb replaced by a
// stand-in that succeeds or fails, as launchd would.
AdminRunner fakeLaunchctl(std::map<std::string, bool> verbs) {
    // The verbs map is captured by value, so the runner stays valid after the Case it came from is
    // gone.
    return [verbs](const std::string& line) {
        std::string script = line;
        for (const auto& [verb, ok] : verbs) {
            std::string from = "/bin/launchctl " + verb;
            // Each search starts again from the beginning, and it ends because "true" and "false"
            // never contain the searched text. Example: with enable→true and bootstrap→false,
            // "/bin/launchctl enable system/'d' && { /bin/launchctl bootstrap system '…'
            // 2>/dev/null; true; }" becomes "true system/'d' && { false system '…' 2>/dev/null;
            // true; }", which exits 0.
            for (auto at = script.find(from); at != std::string::npos; at = script.find(from)) {
                script.replace(at, from.size(), ok ? "true" : "false");
            }
        }
        // The runner reports success only when sh exits with status 0.
        return Shell::exec("/bin/sh", {"-c", script}, 10, nullptr).status == 0;
    };
}

}  // namespace

// Only userAgent, systemAgent and systemDaemon items with a non-empty label pass. Every other
// scope is refused even when it has a label, and the path is the same in every case, so it cannot
// decide the result.
TEST(StartupSwitch, OnlyLabelledLaunchdItemsCanBeSwitched) {
    struct Case {
        Scope scope;
        std::string label;
        bool expected;
    };
    const Case cases[] = {
        {Scope::userAgent, "agent.one", true},     {Scope::systemAgent, "agent.two", true},
        {Scope::systemDaemon, "daemon", true},     {Scope::userAgent, "", false},
        {Scope::loginItem, "Login", false},        {Scope::insideApps, "helper", false},
        {Scope::scheduled, "* * * * * /x", false}, {Scope::profile, "com.corp.profile", false},
        {Scope::browserExtension, "ext", false},   {Scope::other, "other", false},
    };
    for (const auto& c : cases) {
        BackgroundItem item = launchdItem(c.scope, c.label, "/Library/LaunchAgents/x.plist");
        // The message names the scope and the label, so a failing row can be found among the
        // cases.
        EXPECT_EQ(StartupSwitch::canSwitch(item), c.expected) << name(c.scope) << " '" << c.label << "'";
    }
}

// The first verb (enable or disable) addresses domain/label. The second (bootstrap or bootout)
// takes the quoted path, with its errors silenced and a trailing `true`, so only the first verb
// can fail the line. Agents of both scopes use gui/<uid> and daemons use system. A quote is
// written as '\'' (so "it's" becomes 'it'\''s'), and a space in the path stays inside the quotes.
TEST(StartupSwitch, LinesAddressTheDomainLabelAndQuotedPath) {
    struct Case {
        Scope scope;
        bool on;
        std::string label;
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {Scope::userAgent, false, "agent.one", "/Users/me/Library/LaunchAgents/agent.one.plist",
         "/bin/launchctl disable gui/501/'agent.one' && { /bin/launchctl bootout gui/501 "
         "'/Users/me/Library/LaunchAgents/agent.one.plist' 2>/dev/null; true; }"},
        {Scope::systemDaemon, true, "com.vendor.d", "/Library/LaunchDaemons/com.vendor.d.plist",
         "/bin/launchctl enable system/'com.vendor.d' && { /bin/launchctl bootstrap system "
         "'/Library/LaunchDaemons/com.vendor.d.plist' 2>/dev/null; true; }"},
        {Scope::systemAgent, true, "it's", "/Library/LaunchAgents/my agent.plist",
         "/bin/launchctl enable gui/501/'it'\\''s' && { /bin/launchctl bootstrap gui/501 "
         "'/Library/LaunchAgents/my agent.plist' 2>/dev/null; true; }"},
    };
    for (const auto& c : cases) {
        // The uid 501 is passed explicitly here, so the expected strings can be written out whole.
        EXPECT_EQ(StartupSwitch::lines(launchdItem(c.scope, c.label, c.path), c.on, 501), c.expected);
    }
}

// In the first two cases bootstrap or bootout fails, but the `; true` inside the group keeps the
// result true. In the last two, enable or disable fails and `&&` skips the rest, so set reports
// false.
TEST(StartupSwitch, SwitchReportsWhetherLaunchdTookTheToggle) {
    BackgroundItem daemon = launchdItem(Scope::systemDaemon, "d", "/Library/LaunchDaemons/d.plist");
    struct Case {
        bool on;
        std::map<std::string, bool> verbs;
        bool expected;
    };
    const Case cases[] = {
        // Loading an already loaded job, or unloading one that is not
        // loaded, fails without undoing the switch.
        {true, {{"enable", true}, {"bootstrap", false}}, true},
        {false, {{"disable", true}, {"bootout", false}}, true},
        {true, {{"enable", false}, {"bootstrap", true}}, false},
        {false, {{"disable", false}, {"bootout", true}}, false},
    };
    for (const auto& c : cases) {
        // Streaming c.on shows which direction failed.
        EXPECT_EQ(StartupSwitch::set(daemon, c.on, switching(fakeLaunchctl(c.verbs))), c.expected) << c.on;
    }
}

TEST(StartupSwitch, UserAgentRunsAsTheUserAndSystemItemsAsAdministrator) {
    BackgroundItem agent = launchdItem(Scope::userAgent, "agent.one", "/Users/me/Library/LaunchAgents/agent.one.plist");
    BackgroundItem sysAgent = launchdItem(Scope::systemAgent, "agent.two", "/Library/LaunchAgents/agent.two.plist");

    // Answers exit status 0 to its launchctl entry and records every call it receives.
    ScriptedRunner ok({{"launchctl", ShellResult{"", "", 0, false}}});
    RecordingAdmin admin;
    EXPECT_TRUE(StartupSwitch::set(agent, false, switching(admin.closure(), &ok)));
    // The user agent's line is sent exactly once, through zsh -c, with the test process's uid, and
    // the administrator runner is never used.
    EXPECT_EQ(ok.calls(), std::vector<ScriptedRunner::Call>{zsh(StartupSwitch::lines(agent, false, uid()))});
    EXPECT_TRUE(admin.lines.empty());

    ScriptedRunner failing({{"launchctl", ShellResult{"", "", 1, false}}});
    // Exit status 1 from the shell makes set return false.
    EXPECT_FALSE(StartupSwitch::set(agent, true, switching(admin.closure(), &failing)));

    ScriptedRunner unused;
    // A system agent goes to the administrator runner even when a shell runner is given, and that
    // shell runner receives no calls.
    EXPECT_TRUE(StartupSwitch::set(sysAgent, true, switching(admin.closure(), &unused)));
    EXPECT_EQ(admin.lines, std::vector<std::string>{StartupSwitch::lines(sysAgent, true, uid())});
    EXPECT_TRUE(unused.calls().empty());

    // An administrator runner that returns false makes set report false.
    RecordingAdmin refused;
    refused.result = false;
    EXPECT_FALSE(StartupSwitch::set(sysAgent, false, switching(refused.closure(), &unused)));
}

// A login item and an unlabelled daemon are refused by both set and remove. The daemon paths after
// them are each refused for removal: a trailing slash, `..` components, a doubled slash, a
// trailing `.`, and a relative path.
TEST(StartupSwitch, RefusedItemsRunNothing) {
    FakeHome home;
    ScriptedRunner shell;
    RecordingAdmin admin;
    BackgroundItem login = launchdItem(Scope::loginItem, "App", "/Applications/App.app");
    BackgroundItem unlabelled = launchdItem(Scope::systemDaemon, "", "/Library/LaunchDaemons/x.plist");
    for (const auto& item : {login, unlabelled}) {
        EXPECT_FALSE(StartupSwitch::set(item, true, switching(admin.closure(), &shell)));
        EXPECT_FALSE(StartupSwitch::remove(item, switching(admin.closure(), &shell, home.root())));
    }
    // Nor is a list moved as administrator by a path that names more than it.
    for (const char* path : {"/Library/LaunchDaemons/x.plist/", "/Library/LaunchDaemons/../../etc", "/Library//x",
                             "/Library/LaunchDaemons/.", "Library/LaunchDaemons/x.plist"})
        EXPECT_FALSE(StartupSwitch::remove(launchdItem(Scope::systemDaemon, "x", path),
                                           switching(admin.closure(), nullptr, home.root())))
            << path;
    // These checks come after every refusal above, so none of them may have reached either runner.
    EXPECT_TRUE(shell.calls().empty());
    EXPECT_TRUE(admin.lines.empty());
}

// The removal line joins its steps with `;` rather than `&&`, so a failed disable still leads to
// bootout, and it ends in `true`. The result then rests only on whether the list reaches
// home/.Trash, which is why a shell answering 1 still gives true.
TEST(StartupSwitch, RemovingAUserAgentSwitchesItOffAndTrashesItsList) {
    FakeHome home;
    fs::path plist = home.text("Library/LaunchAgents/agent.one.plist", "<plist/>");
    BackgroundItem agent = launchdItem(Scope::userAgent, "agent.one", plist.string());
    // The switch's own outcome does not decide a removal.
    ScriptedRunner shell({{"launchctl", ShellResult{"", "", 1, false}}});
    RecordingAdmin admin;

    EXPECT_TRUE(StartupSwitch::remove(agent, switching(admin.closure(), &shell, home.root())));
    EXPECT_EQ(shell.calls(), std::vector<ScriptedRunner::Call>{zsh("/bin/launchctl disable gui/" + std::to_string(uid()) +
                                                                   "/'agent.one'; /bin/launchctl bootout gui/" +
                                                                   std::to_string(uid()) + " '" + plist.string() +
                                                                   "' 2>/dev/null; true")});
    // The list has left LaunchAgents and kept its name in the Trash, because no file of that name
    // was there before.
    EXPECT_FALSE(fs::exists(plist));
    EXPECT_TRUE(fs::exists(home / ".Trash/agent.one.plist"));
    EXPECT_TRUE(admin.lines.empty());

    // Gone already: nothing could be moved.
    EXPECT_FALSE(StartupSwitch::remove(agent, switching(admin.closure(), &shell, home.root())));
}

// The callback given to remove receives the list's path, and its answer becomes remove's result.
// The callback moves nothing, so the file is still in place after both answers. `handed` is fresh
// on each pass, so each call must hand over the path exactly once.
TEST(StartupSwitch, AUserAgentsListGoesWhereTheCallerMovesIt) {
    FakeHome home;
    fs::path plist = home.text("Library/LaunchAgents/agent.one.plist", "<plist/>");
    BackgroundItem agent = launchdItem(Scope::userAgent, "agent.one", plist.string());
    ScriptedRunner shell;
    RecordingAdmin admin;
    for (bool answer : {true, false}) {
        std::vector<std::string> handed;
        auto trash = [&](const std::string& path) {
            handed.push_back(path);
            return answer;
        };
        EXPECT_EQ(StartupSwitch::remove(agent, switching(admin.closure(), &shell, home.root()), trash), answer);
        EXPECT_EQ(handed, std::vector<std::string>{plist.string()});
    }
    EXPECT_TRUE(fs::exists(plist));
    EXPECT_TRUE(admin.lines.empty());
}

TEST(StartupSwitch, RemovingASystemDaemonMovesItsListAsAdministrator) {
    BackgroundItem daemon = launchdItem(Scope::systemDaemon, "com.vendor.d", "/Library/LaunchDaemons/com.vendor.d.plist");
    RecordingAdmin admin;
    EXPECT_TRUE(StartupSwitch::remove(daemon, switching(admin.closure(), nullptr, "/Users/me")));
    // ASSERT stops the test here, so admin.lines[0] is read only when exactly one line exists.
    ASSERT_EQ(admin.lines.size(), 1u);
    const std::string& line = admin.lines[0];
    EXPECT_TRUE(line.starts_with("/bin/launchctl disable system/'com.vendor.d'; /bin/launchctl bootout system "
                                 "'/Library/LaunchDaemons/com.vendor.d.plist' 2>/dev/null; true; "));
    EXPECT_NE(line.find("( cd -P '/Users/me/.Trash' && [ \"$(pwd -P)\" = '/Users/me/.Trash' ] && "
                        "[ -n \"$(/usr/bin/find . -maxdepth 0 -type d -user " +
                        std::to_string(uid()) + " "),
              std::string::npos);
    EXPECT_NE(line.find("( cd -P '/Library/LaunchDaemons' && [ \"$(pwd -P)\" = '/Library/LaunchDaemons' ] ) && "),
              std::string::npos);
    EXPECT_NE(line.find("/usr/bin/perl -e 'rename($ARGV[0], $ARGV[1]) or exit 1' -- "
                        "'/Library/LaunchDaemons/com.vendor.d.plist' './com.vendor.d.plist "),
              std::string::npos);

    RecordingAdmin refused;
    refused.result = false;
    // The same removal fails when the administrator runner returns false.
    EXPECT_FALSE(StartupSwitch::remove(daemon, switching(refused.closure(), nullptr, "/Users/me")));
}

// admin.execute runs the line for real against FakeHome's root/ and home/ folders. The Trash
// already holds "agent.two.plist" and "agent.two 2.plist", so the moved list must take a third
// name that starts with "agent.two.plist ".
TEST(StartupSwitch, RemovalNeverReplacesAFileAlreadyInTheTrash) {
    FakeHome home;
    fs::path plist = home.text("root/Library/LaunchAgents/agent.two.plist", "system");
    home.text("home/.Trash/agent.two.plist", "the user's");
    home.text("home/.Trash/agent.two 2.plist", "the user's too");
    BackgroundItem agent = launchdItem(Scope::systemAgent, "agent.two", plist.string());
    RecordingAdmin admin;
    admin.execute = true;

    EXPECT_TRUE(StartupSwitch::remove(agent, switching(admin.closure(), nullptr, home / "home")));
    EXPECT_FALSE(fs::exists(plist));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(home / "home/.Trash")) names.push_back(entry.path().filename());
    // Sorted, ' ' comes before '.', so "agent.two 2.plist" is first, then "agent.two.plist", then
    // the longer name that has it as a prefix. That is why the moved file is names[2].
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 3u);
    EXPECT_TRUE(names[2].starts_with("agent.two.plist ")) << names[2];
    std::ifstream kept(home / "home/.Trash/agent.two.plist");
    std::ifstream moved(home / "home/.Trash" / names[2]);
    // The file contents show that the earlier Trash file is untouched and that the new name holds
    // the moved list.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the user's");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(moved), {}), "system");
}
