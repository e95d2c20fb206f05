/*
 * Builds a simulated Mac for the checkup tests: a three-rule pack in the app's resources, startup
 * items and files that carry the threat marker, two privacy databases, browser traces, and a
 * loopback server for the release feed. SetUp lays out the files. wiring() points the model's
 * environment at the fixture home, the scripted runner, a fixed clock and a fixed disk capacity.
 * make() builds the AppModel and starts record(), which logs its signals into events. answer()
 * plays every program the model starts and records each call under a mutex, so calls() and
 * matcherArguments() can read them from the test thread. The during hook lets a test act at chosen
 * moments of a run.
 */
#pragma once

// A fixture Mac for the Protection checkup: a small rule pack answered by a
// scripted Z shell, the macOS release feed on a loopback server, startup
// items in the fixture's home and system root, the outside persistence
// lister's answer, privacy databases, browser traces, and known threats
// planted for the real pattern matcher with a small rule file.

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDateTime>
#include <nlohmann/json.hpp>

#include "LaunchAgent.h"
#include "ModelFixture.h"
#include "base/Shell.h"
#include "base/StopFlag.h"
#include "foundation/Localization.h"
#include "support/AccessTable.h"
#include "support/LoopbackServer.h"
#include "support/ScriptedRunner.h"
#include "support/StoredZip.h"
#include "support/SignedRules.h"
#include "system/KnockKnock.h"

// The rule checks: the command line, the setting it reads when safe, and
// what the fixture Mac answers.
struct FixtureCheck {
    const char* id;
    const char* severity;
    const char* category;
    // The exact line the shell is asked to run; answer() finds the check by string equality with
    // this text.
    const char* shell;
    // The output the rule counts as safe; it is compared with what answer() prints.
    const char* expect;
    // What the scripted shell prints for this line, with a newline added by answer().
    const char* answer;
};

// With these answers the firewall rule and the screensaver rule pass and the autologin rule fails
// ("0" against "1"); the tests rely on this order and outcome.
inline constexpr FixtureCheck kFixtureChecks[] = {
    {"firewall", "high", "network", "/usr/libexec/ApplicationFirewall/socketfilterfw --getglobalstate", "enabled",
     "enabled"},
    {"autologin", "medium", "access",
     "/usr/bin/defaults read /Library/Preferences/com.apple.loginwindow com.apple.login.mcx.DisableAutoLoginClient",
     "1", "0"},
    {"screensaver", "low", "system", "/usr/bin/defaults -currentHost read com.apple.screensaver askForPassword", "1",
     "1"},
};

// Every localized text of a rule is its id in both languages, so titles and fixes can be compared
// against ids; the rules never need an admin or root.
inline std::string fixturePack() {
    nlohmann::json rules = nlohmann::json::array();
    for (const FixtureCheck& check : kFixtureChecks) {
        // One object is reused for all four text fields of the rule.
        const nlohmann::json text = {{"en", check.id}, {"ko", check.id}};
        rules.push_back({{"id", check.id},
                         {"severity", check.severity},
                         {"category", check.category},
                         {"title", text},
                         {"titleFail", text},
                         {"why", text},
                         {"fix", text},
                         {"adminFix", false},
                         {"origin", "test"},
                         {"requiresRoot", false},
                         {"check", {{"shell", check.shell}, {"expect", check.expect}}}});
    }
    return nlohmann::json{{"version", 7}, {"rules", rules}}.dump();
}

// The file must begin with the marker, so that an archive holding such a
// file does not match by itself, only what is unpacked from it.
inline constexpr const char* kThreatRules = R"(rule Kelvra_Test_Backdoor
{
    strings:
        $a = "kelvra-test-backdoor"
    condition:
        $a at 0
}
)";
// Ties the rule name in kThreatRules to a kind and family; the two names must agree for a match to
// be classified.
inline constexpr const char* kThreatIndex =
    R"({"rules": [{"rule": "Kelvra_Test_Backdoor", "kind": "malware", "family": "Test Backdoor",)"
    R"( "source": "fixture", "license": "MIT"}]})";
// Starts with the marker, so every file holding exactly this text meets the rule's "at 0"
// condition.
inline constexpr const char* kPlanted = "kelvra-test-backdoor and then some";

// One macOS entry whose Latest version is the argument; with the host at "15.1.0" in wiring(),
// "15.2" makes the report show an update.
inline std::string releaseFeed(const std::string& latest) {
    const nlohmann::json entry = {{"ProductVersion", latest}, {"Build", "x"}, {"ReleaseDate", "2026-12-01"}};
    return nlohmann::json{
        {"UpdateHash", "abc"},
        {"OSVersions", {{{"OSVersion", "macOS"}, {"Latest", entry}, {"SecurityReleases", nlohmann::json::array()}}}}}
        .dump();
}

class CheckupTest : public ::testing::Test {
protected:
    // The fixture root, settings and environment that everything else is built on; f.home plays
    // the system root.
    ModelFixture f;
    // Serves the release feed; its base address becomes the model's service base in wiring().
    LoopbackServer service;
    // Signs the threat rules left in the data folder.
    RuleSigner maker;
    // The user's home inside the fixture root, distinct from the system root f.home.
    std::filesystem::path home = f.home / "Users/me";
    std::filesystem::path resources = f.home / "Kelvra Vima.app/Contents/Resources";
    // What the outside lister prints, built in SetUp; otherItems() parses the same text, so tests
    // compare against it.
    std::string knockAnswer;
    // Returned by env.running; it holds the runner program, so that program is matched as running.
    std::vector<std::string> processList;
    // How often the running programs were listed.
    std::atomic<int> listedRunning{0};
    // The matcher runs for real unless a test only looks at how it is called.
    bool realMatcher = true;
    // Answers of the shell to other check lines.
    std::map<std::string, ShellResult> shellAnswers;
    // Called with "rule N", "KnockKnock" or "matcher" as the program starts.
    std::function<void(const std::string&)> during;
    // Built by make(); resetting it destroys the model while a run may still be going.
    std::unique_ptr<AppModel> model;
    // The signal log that record() fills, one text per emission.
    std::vector<std::string> events;

    // The language is forced to English so stage and note texts compare as plain strings.
    void SetUp() override {
        Lang::setForced("en");
        f.home.text("Kelvra Vima.app/Contents/Resources/rulepack.json", fixturePack());
        // The tools the checks name, where the evaluator looks for them.
        for (const char* tool : {"usr/libexec/ApplicationFirewall/socketfilterfw", "usr/bin/defaults", "usr/bin/grep"})
            f.home.text(tool, "");
        // The lister only has to exist and be executable at the helper path; its output comes from
        // answer().
        auto lister = f.home.text("Kelvra Vima.app/Contents/Helpers/KnockKnock.app/Contents/MacOS/KnockKnock", "");
        std::filesystem::permissions(lister, std::filesystem::perms::owner_all);
        // The threat rules as an update leaves them in the data folder.
        ASSERT_TRUE(maker.store(f.support() / "rules", kThreatRules, kThreatIndex));
        service.on("GET", "/orvel/v1/macos-feed", LoopbackServer::Reply(200, releaseFeed("15.2")));

        // Both programs hold the marker; one is started only by its launch agent, the other is
        // also in the process list.
        const auto agentProgram = f.home.text("Users/me/Library/Application Support/Bad/bad-agent", kPlanted);
        const auto runningProgram = f.home.text("Users/me/Library/Application Support/Bad/runner", kPlanted);
        launchAgent(f.home, "Users/me/Library/LaunchAgents/com.bad.agent.plist", "com.bad.agent",
                    agentProgram.string());
        launchAgent(f.home, "Users/me/Library/LaunchAgents/com.bad.runner.plist", "com.bad.runner",
                    runningProgram.string());
        // Points at a program that does not exist, so this item never matches.
        launchAgent(f.home, "Library/LaunchDaemons/com.good.daemon.plist", "com.good.daemon", "/usr/sbin/gone");
        processList = {"/sbin/launchd", runningProgram.string()};
        // Reached only through the lister's answer, not through a launch item.
        const auto extension = f.home.text("Library/Extensions/Sneaky.kext", kPlanted);
        knockAnswer =
            nlohmann::json{{"Kernel Extensions", {{{"name", "Sneaky"}, {"path", extension.string()}}}}}.dump();

        // A stored archive whose member holds the marker; only the unpacked member matches, never
        // the archive bytes.
        f.home.text("Users/me/Downloads/Invoice.zip", storedZip({{"invoice.app", kPlanted}}));
        f.home.text("Users/me/Library/Safari/History.db", "history");
        f.home.text("Users/me/Library/Application Support/Google/Chrome/Default/Preferences",
                    R"({"homepage": "http://trovi.com/start"})");
        // One grant in the user's database and one in the system's, so two databases are read.
        accessTable(home / "Library/Application Support/com.apple.TCC/TCC.db", "kTCCServiceCamera", "com.example.cam");
        accessTable(f.home / "Library/Application Support/com.apple.TCC/TCC.db", "kTCCServiceScreenCapture",
                    "com.example.share");
    }
    // Clears the forced language so it does not leak into other tests.
    void TearDown() override { Lang::setForced(std::nullopt); }

    // Overwrites the file in binary mode; a failed open returns early through the ASSERT without
    // writing.
    static void writeFile(const std::filesystem::path& file, const std::string& text) {
        FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_TRUE(out);
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }

    // Creates the folders, the table from accessTableSchema, and one grant row for the given
    // service and client.
    static void accessTable(const std::filesystem::path& file, const std::string& service, const std::string& client) {
        std::filesystem::create_directories(file.parent_path());
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        const std::string insert =
            "INSERT INTO access (service, client, client_type, auth_value, auth_reason, "
            "auth_version, last_modified) VALUES ('" +
            service + "', '" + client + "', 0, 2, 2, 1, 1700000000)";
        EXPECT_EQ(sqlite3_exec(db, accessTableSchema, nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    // Starts from the base fixture's wiring and replaces what the checkup touches, so the
    // arguments reach the model as its command line.
    ModelWiring wiring(QStringList arguments = {}) {
        ModelWiring w = f.wiring(std::move(arguments));
        w.env.home = home;
        w.env.resources = resources;
        // Every program the model starts is routed to answer(), with its timeout and stop flag
        // passed through.
        w.env.runnerFor =
            answering([this](const std::string& path, const std::vector<std::string>& args, double timeout,
                             const std::shared_ptr<StopFlag>& stop) { return answer(path, args, timeout, stop); });
        // Counts each listing, so a test can see whether the running programs were read at all.
        w.env.running = [this] {
            ++listedRunning;
            return processList;
        };
        w.serviceBase = service.base();
        w.rulesKey = maker.publicKey();
        w.host = Evaluator::Host{501, "15.1.0"};
        // A fixed clock keeps report times and ages the same on every run.
        w.clock = [] { return QDateTime::fromString(QStringLiteral("2026-12-14T12:00:00Z"), Qt::ISODate); };
        w.capacity = [](const std::filesystem::path&) { return HealthSource::Capacity{500'000'000'000, std::nullopt}; };
        return w;
    }

    // Records right after building, so the first run's signals are captured.
    void make(QStringList arguments = {}) {
        model = std::make_unique<AppModel>(wiring(std::move(arguments)));
        record();
    }

    // What a window would see change, in order.
    void record() {
        AppModel* m = model.get();
        auto on = [&](auto signal, std::function<std::string()> text) {
            // The model is the connection context, so the connections end when the model is
            // destroyed.
            QObject::connect(m, signal, m, [this, text] { events.push_back(text()); });
        };
        on(&AppModel::checkingChanged, [m] { return std::string(m->checking() ? "checking" : "idle"); });
        on(&AppModel::checkStageChanged, [m] { return "stage: " + m->checkStage(); });
        on(&AppModel::checkedChanged, [m] { return "checked " + std::to_string(m->checked()); });
        on(&AppModel::ignoredChecksChanged, [] { return std::string("ignoredChecks"); });
        on(&AppModel::permissionsChanged, [] { return std::string("permissions"); });
        on(&AppModel::privacyChanged, [] { return std::string("privacy"); });
        on(&AppModel::homepagesChanged, [] { return std::string("homepages"); });
        on(&AppModel::wifiChanged, [] { return std::string("wifi"); });
        on(&AppModel::reportChanged, [] { return std::string("report"); });
        on(&AppModel::backgroundChanged, [] { return std::string("background"); });
        on(&AppModel::activityChanged, [] { return std::string("activity"); });
        on(&AppModel::stopNoteChanged, [m] { return "stopNote: " + m->stopNote().value_or("none"); });
        on(&AppModel::checkupFailedChanged, [m] { return std::string(m->checkupFailed() ? "failed" : "not failed"); });
    }

    // Raises the stop as the window's Stop button does, on the main thread,
    // and returns once it is raised; called from a program the run started.
    void stopFromWindow() {
        std::promise<void> raised;
        auto done = raised.get_future();
        QMetaObject::invokeMethod(
            model.get(),
            [&] {
                model->stopAll();
                raised.set_value();
            },
            Qt::QueuedConnection);
        done.wait();
    }

    // Returns a copy under the lock, since answer() appends from the runner's threads.
    std::vector<ScriptedRunner::Call> calls() const {
        std::lock_guard lock(callsLock_);
        return calls_;
    }
    // The arguments of the matcher's last run.
    std::vector<std::string> matcherArguments() const {
        std::vector<std::string> last;
        for (const auto& call : calls())
            if (call.path == "/usr/bin/yara") last = call.args;
        return last;
    }

    // The items the outside lister's answer gives.
    std::vector<BackgroundItem> otherItems() const {
        // Uses the signer from the same environment as the model, so the items equal the model's;
        // an answer that fails to parse yields no items.
        return KnockKnock::parse(knockAnswer, f.home.environment().signer).value_or(std::vector<BackgroundItem>{});
    }

private:
    // Plays each program by its path in a fixed order; anything not listed fails with status 127.
    ShellResult answer(const std::string& path, const std::vector<std::string>& args, double timeout,
                       const std::shared_ptr<StopFlag>& stop) {
        // The matcher started bound to a processor is the matcher.
        if (path == "/usr/bin/taskset" && args.size() >= 3 && args[0] == "--cpu-list")
            return answer(args[2], std::vector<std::string>(args.begin() + 3, args.end()), timeout, stop);
        {
            std::lock_guard lock(callsLock_);
            calls_.push_back({path, args});
        }
        // Test-specific answers in shellAnswers win over the fixture checks. A matched check first
        // calls during with its 1-based number, so a stop at "rule 2" lands while the second rule
        // runs.
        if (path == "/bin/zsh" && args.size() == 2 && args[0] == "-c") {
            if (auto known = shellAnswers.find(args[1]); known != shellAnswers.end()) return known->second;
            for (std::size_t at = 0; at < std::size(kFixtureChecks); ++at) {
                if (args[1] != kFixtureChecks[at].shell) continue;
                if (during) during("rule " + std::to_string(at + 1));
                return {std::string(kFixtureChecks[at].answer) + "\n", "", 0, false};
            }
            // A line that matches no check fails as the shell would for an unknown command.
            return {"", "zsh: command not found", 127, false};
        }
        // Matched by suffix, so the helper is found under any root.
        if (path.ends_with("/KnockKnock")) {
            if (during) during("KnockKnock");
            return {knockAnswer, "", 0, false};
        }
        // Two preferred networks, which the model reports as its wifi list.
        if (path == "/usr/sbin/networksetup") return {"Preferred networks on en0:\n\tHome\n\tCafe\n", "", 0, false};
        if (path == "/usr/bin/yara") {
            if (during) during("matcher");
            // With the real matcher off, an empty result is returned after the hook still runs.
            if (!realMatcher) return {};
            return Shell::exec(path, args, timeout, stop);
        }
        if (path == "/usr/bin/unzip") return Shell::exec(path, args, timeout, stop);
        return {"", "not scripted", 127, false};
    }

    // Mutable so the const calls() can lock it.
    mutable std::mutex callsLock_;
    std::vector<ScriptedRunner::Call> calls_;
};
