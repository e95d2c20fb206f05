#include "system/Maintenance.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "foundation/Localization.h"
#include "fixtures/FakeHome.h"
#include "support/EnumRoundTrip.h"
#include "support/ScriptedRunner.h"
#include "support/Unprivileged.h"

namespace fs = std::filesystem;
using Task = MaintenanceTask;
using Failures = std::map<MaintenanceTask, std::string>;

namespace {

// These are the expected failure texts in English, the language SetUp forces; each is compared
// whole against the map run returns.
const std::string mailOpen = "Mail is open. Quit Mail and run it again.";
const std::string notCompacted = "Mail's index could not be compacted.";
const std::string noIndex = "Mail's index was not found or could not be read (Full Disk Access).";
const std::string notRun = "Not run: the administrator password was not given.";
const std::string failed = "Failed: the command ended with an error.";

class MaintenanceTest : public ::testing::Test {
protected:
    void SetUp() override { Lang::setForced("en"); }
    void TearDown() override { Lang::setForced(std::nullopt); }
};

// An administrator who gives the password: runs the line through /bin/sh with
// each macOS tool replaced by a stand-in that succeeds or fails.
AdminRunner standIns(std::vector<std::pair<std::string, bool>> tools, std::vector<std::string>* seen = nullptr) {
    // Every occurrence of each listed tool is replaced by true or false. The closure reports
    // success only when the whole line exits with status 0 within 10 seconds. When seen is given,
    // it receives each line before it runs.
    return [tools, seen](const std::string& line) {
        if (seen) seen->push_back(line);
        std::string script = line;
        for (const auto& [tool, ok] : tools) {
            for (auto at = script.find(tool); at != std::string::npos; at = script.find(tool)) {
                script.replace(at, tool.size(), ok ? "true" : "false");
            }
        }
        return Shell::exec("/bin/sh", {"-c", script}, 10, nullptr).status == 0;
    };
}

fs::path mailIndex(FakeHome& home, std::string_view version) {
    return home.file("Library/Mail/" + std::string(version) + "/MailData/Envelope Index", 4096);
}

}  // namespace

TEST_F(MaintenanceTest, TasksHaveTheirNamesCommandsAndTexts) {
    // What runs as the administrator is checked word for word.
    struct Case {
        Task task;
        std::string command;
    };
    // The cases are listed in the order of MaintenanceTasks::allCases, which the loop checks index
    // by index, with user "me" and uid 501. Only the permissions command carries the uid. Mail has
    // no command because it is the one task that runs without the administrator.
    const Case cases[] = {
        {Task::freeRAM, "/usr/sbin/purge"},
        {Task::purgeable, "/usr/bin/tmutil thinlocalsnapshots / 999999999999 4"},
        {Task::dns, "/usr/bin/dscacheutil -flushcache; /usr/bin/killall -HUP mDNSResponder"},
        {Task::spotlight, "/usr/bin/mdutil -E /"},
        {Task::permissions, "/usr/sbin/diskutil resetUserPermissions / 501"},
        {Task::mail, ""},
        {Task::periodic, "/usr/sbin/periodic daily weekly monthly"},
        {Task::timeMachine, "/usr/bin/tmutil thinlocalsnapshots / 10000000000 2"},
    };
    ASSERT_EQ(std::size(cases), MaintenanceTasks::allCases.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(MaintenanceTasks::allCases[i], c.task);
        EXPECT_EQ(MaintenanceTasks::command(c.task, "me", 501), c.command);
        EXPECT_EQ(MaintenanceTasks::needsAdmin(c.task), c.task != Task::mail);
    }
    expectNamesRoundTrip<Task>(maintenanceTask);
    EXPECT_EQ(name(Task::timeMachine), "timeMachine");
    EXPECT_EQ(name(Task::freeRAM), "freeRAM");
    expectDistinctTexts<Task>(MaintenanceTasks::title);
    EXPECT_EQ(MaintenanceTasks::title(Task::periodic), "Run Maintenance Scripts");
    // Neither an upper-case spelling nor an unknown word maps back to a task.
    EXPECT_EQ(maintenanceTask("DNS"), std::nullopt);
    EXPECT_EQ(maintenanceTask("defrag"), std::nullopt);

    // Titles and details follow the forced language at each call.
    Lang::setForced("de");
    EXPECT_EQ(MaintenanceTasks::title(Task::freeRAM), "RAM freigeben");
    Lang::setForced("ko");
    EXPECT_EQ(MaintenanceTasks::title(Task::mail), "Mail 속도 향상");
    EXPECT_EQ(MaintenanceTasks::detail(Task::dns),
              "저장해 둔 웹사이트 주소를 잊게 합니다. 네트워크나 DNS가 바뀐 뒤 열리지 않는 사이트가 고쳐집니다.");
}

TEST_F(MaintenanceTest, NothingToRunCallsNothing) {
    FakeHome home;
    ScriptedRunner sqlite;
    RecordingAdmin admin;
    // An empty task set returns no failures, without touching sqlite or the administrator.
    EXPECT_EQ(Maintenance::run({}, false, scriptedEnvironment(home.root(), admin.closure(), &sqlite)), Failures{});
    EXPECT_TRUE(sqlite.calls().empty());
    EXPECT_TRUE(admin.lines.empty());
}

TEST_F(MaintenanceTest, MailIsCompactedOnlyWhenClosedAndIndexed) {
    FakeHome home;
    fs::path index = mailIndex(home, "V10");
    FakeHome bare;
    struct Case {
        const FakeHome* home;
        bool mailRunning;
        int status;
        Failures expected;
        bool compacts;
    };
    // When Mail is open, the task fails before sqlite is called. When Mail is closed and an index
    // exists, VACUUM runs once. A non-zero sqlite status fails the task after that call. A home
    // with no index fails without any call. The administrator is never asked in any case.
    const Case cases[] = {
        {&home, true, 0, {{Task::mail, mailOpen}}, false},
        {&home, false, 0, {}, true},
        {&home, false, 1, {{Task::mail, notCompacted}}, true},
        {&bare, false, 0, {{Task::mail, noIndex}}, false},
    };
    for (const auto& c : cases) {
        ScriptedRunner sqlite({{"sqlite3", ShellResult{"", "", c.status, false}}});
        RecordingAdmin admin;
        const Environment env = scriptedEnvironment(c.home->root(), admin.closure(), &sqlite);
        EXPECT_EQ(Maintenance::run({Task::mail}, c.mailRunning, env), c.expected);
        std::vector<std::string> expectedCalls;
        // The index path appears single-quoted in the expected command line.
        if (c.compacts) expectedCalls.push_back("/usr/bin/sqlite3 '" + index.string() + "' 'VACUUM;'");
        EXPECT_EQ(sqlite.lines(), expectedCalls);
        EXPECT_TRUE(admin.lines.empty());
    }
}

TEST_F(MaintenanceTest, AdministratorTasksShareOnePromptInTheGivenOrder) {
    FakeHome home;
    std::vector<std::string> lines;
    const AdminRunner admin = standIns(
        {{"/usr/bin/dscacheutil", true}, {"/usr/bin/killall", true}, {"/usr/sbin/purge", true}, {"/usr/sbin/diskutil", true}},
        &lines);
    // The request order is dns, freeRAM, permissions, whereas allCases puts freeRAM first. The
    // positions checked below therefore show that the single line keeps the given order.
    Failures failures = Maintenance::run({Task::dns, Task::freeRAM, Task::permissions}, false,
                                         scriptedEnvironment(home.root(), admin));
    EXPECT_EQ(failures, Failures{});
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    std::size_t dns = line.find(MaintenanceTasks::command(Task::dns, "", 0));
    std::size_t purge = line.find("/usr/sbin/purge");
    // The permissions command carries the real user id, and a semicolon follows it, so more of the
    // line comes after the last task.
    std::size_t permissions = line.find("/usr/sbin/diskutil resetUserPermissions / " + std::to_string(getuid()) + ";");
    ASSERT_NE(dns, std::string::npos);
    ASSERT_NE(purge, std::string::npos);
    ASSERT_NE(permissions, std::string::npos);
    EXPECT_LT(dns, purge);
    EXPECT_LT(purge, permissions);
}

TEST_F(MaintenanceTest, EachAdministratorTaskReportsItsOwnOutcome) {
    FakeHome home;
    struct Case {
        std::string name;
        AdminRunner admin;
        Failures expected;
    };
    RecordingAdmin refused;
    refused.result = false;
    RecordingAdmin trusting;
    // A refused prompt marks every task as not run. When the line fails, only the task whose
    // command failed is reported, whether it came first or last, so later commands still run and
    // their marks count. A closure that claims success yields no failures even though no marks
    // were written.
    const Case cases[] = {
        {"prompt refused", refused.closure(), {{Task::spotlight, notRun}, {Task::periodic, notRun}}},
        {"an earlier command failed",
         standIns({{"/usr/bin/mdutil", false}, {"/usr/sbin/periodic", true}}),
         {{Task::spotlight, failed}}},
        {"the last command failed",
         standIns({{"/usr/bin/mdutil", true}, {"/usr/sbin/periodic", false}}),
         {{Task::periodic, failed}}},
        {"all ran", standIns({{"/usr/bin/mdutil", true}, {"/usr/sbin/periodic", true}}), {}},
        // A closure that reports success without running the line.
        {"closure says yes", trusting.closure(), {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Maintenance::run({Task::spotlight, Task::periodic}, false, scriptedEnvironment(home.root(), c.admin)), c.expected)
            << c.name;
    }
}

// As on a Mac, the administrator's line runs as root and the engine as the
// user. When only the line's last step fails, handing its folder of marks
// over to the user, the line's status is that failure; each task still
// reports what it did.
TEST_F(MaintenanceTest, AFailedHandOverLeavesEachTaskItsOwnOutcome) {
    // Only root can give the line a different user from the engine's.
    if (getuid() != 0) GTEST_SKIP() << "the line can only run as another user than the engine's as root";
    FakeHome home;
    int lines[2], answers[2];
    ASSERT_EQ(::pipe(lines), 0);
    ASSERT_EQ(::pipe(answers), 0);
    // The administrator: runs the one line it is sent as root, answers
    // whether it succeeded, and once the engine is done removes the folder
    // that nobody else can.
    const pid_t administrator = ::fork();
    ASSERT_GE(administrator, 0);
    if (administrator == 0) {
        ::close(lines[1]);
        ::close(answers[0]);
        std::string line;
        char c = 0;
        while (::read(lines[0], &c, 1) == 1 && c != '\n') line += c;
        // chown fails, standing for the hand-over step, and periodic fails as a task of its own.
        const AdminRunner root = standIns({{"/usr/bin/mdutil", true}, {"/usr/sbin/periodic", false}, {"chown", false}});
        const char ran = !line.empty() && root(line) ? 1 : 0;
        if (::write(answers[1], &ran, 1) != 1) _exit(1);
        // Blocks until the parent closes its write end, which happens only after the engine has
        // read its marks, so the folder is not removed under it.
        while (::read(lines[0], &c, 1) == 1) {
        }
        // The marks folder template runs from the first single quote up to XXXXXX; every entry in
        // its parent that starts with that prefix is removed.
        const auto open = line.find('\'') + 1;
        const std::string folders = line.substr(open, line.find("XXXXXX", open) - open);
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(fs::path(folders).parent_path(), ec))
            if (entry.path().string().starts_with(folders)) fs::remove_all(entry.path(), ec);
        _exit(0);
    }
    ::close(lines[0]);
    ::close(answers[1]);
    // The engine runs unprivileged, sending its line over one pipe and reading a one-byte answer
    // over the other. Only periodic is expected to fail, even though the failed hand-over also
    // spoiled the line's status.
    const int status = runUnprivileged([&] {
        const AdminRunner ask = [&](const std::string& line) {
            const std::string sent = line + "\n";
            char ran = 0;
            return ::write(lines[1], sent.data(), sent.size()) == static_cast<ssize_t>(sent.size()) &&
                   ::read(answers[0], &ran, 1) == 1 && ran == 1;
        };
        return Maintenance::run({Task::spotlight, Task::periodic}, false, scriptedEnvironment(home.root(), ask)) ==
               Failures{{Task::periodic, failed}};
    });
    ::close(lines[1]);
    ::close(answers[0]);
    int administered = -1;
    // The child exits 1 if its answer could not be written, and 0 after its cleanup.
    ASSERT_EQ(::waitpid(administrator, &administered, 0), administrator);
    EXPECT_EQ(administered, 0);
    EXPECT_EQ(status, 0);
}

TEST_F(MaintenanceTest, MailIsCompactedBeforeThePrompt) {
    FakeHome home;
    fs::path index = mailIndex(home, "V10");
    std::vector<std::string> events;
    // Records each sqlite3 call into the shared event list instead of running it, and returns an
    // empty result.
    struct LoggingRunner : CommandRunner {
        std::vector<std::string>* events;
        ShellResult run(const std::string& path, const std::vector<std::string>& args) const override {
            events->push_back(ScriptedRunner::Call{path, args}.text());
            return {};
        }
    } sqlite;
    sqlite.events = &events;
    AdminRunner admin = [&](const std::string& line) {
        events.push_back(line);
        return true;
    };
    Environment env = scriptedEnvironment(home.root(), admin);
    // An aliasing shared_ptr with an empty owner points at the stack runner without owning it, so
    // nothing deletes it; the runner must outlive run.
    env.runnerFor = [&sqlite](double, std::shared_ptr<StopFlag>) {
        return std::shared_ptr<const CommandRunner>(std::shared_ptr<const CommandRunner>(), &sqlite);
    };
    EXPECT_EQ(Maintenance::run({Task::mail, Task::timeMachine}, false, env), Failures{});
    // Exactly two events, with compaction first, show that Mail runs before the single
    // administrator line carrying the Time Machine command.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "/usr/bin/sqlite3 '" + index.string() + "' 'VACUUM;'");
    EXPECT_NE(events[1].find("/usr/bin/tmutil thinlocalsnapshots / 10000000000 2"), std::string::npos);
}

TEST_F(MaintenanceTest, MailIndexesComeNewestVersionFirst) {
    FakeHome home;
    fs::path v9 = mailIndex(home, "V9");
    fs::path v10 = mailIndex(home, "V10");
    home.folder("Library/Mail/V8/MailData");
    mailIndex(home, "Bundles");
    // V10 comes before V9, so versions compare by number rather than as text. V8 has no index and
    // Bundles is not a version, so neither is listed.
    EXPECT_EQ(Maintenance::mailIndexes(home.root()), (std::vector<fs::path>{v10, v9}));

    ScriptedRunner sqlite;
    // The fallback answers every command, so compaction succeeds, and only the newest index is
    // compacted.
    sqlite.fallback = ShellResult{};
    Maintenance::run({Task::mail}, false, scriptedEnvironment(home.root(), RecordingAdmin().closure(), &sqlite));
    EXPECT_EQ(sqlite.lines(), std::vector<std::string>{"/usr/bin/sqlite3 '" + v10.string() + "' 'VACUUM;'"});
}

TEST_F(MaintenanceTest, AnUnreadableMailFolderHasNoIndex) {
    FakeHome home;
    mailIndex(home, "V10");
    // Mode 0 hides the folder's contents; the check runs unprivileged because root would still
    // read it.
    chmod((home / "Library/Mail").c_str(), 0);
    int status = runUnprivileged([&] {
        ScriptedRunner sqlite;
        Failures failures = Maintenance::run({Task::mail}, false, scriptedEnvironment(home.root(), RecordingAdmin().closure(), &sqlite));
        return Maintenance::mailIndexes(home.root()).empty() && failures == Failures{{Task::mail, noIndex}} &&
               sqlite.calls().empty();
    });
    EXPECT_EQ(status, 0);
}

TEST_F(MaintenanceTest, ALinkPlantedUnderTheMarksFolderNameIsNotTakenForIt) {
    FakeHome home;
    // Marks that would say the failing task ran.
    home.folder("elsewhere/0");
    home.text("elsewhere/keep", "keep");
    AdminRunner run = standIns({{"/usr/bin/mdutil", false}});
    fs::path planted;
    AdminRunner planting = [&](const std::string& line) {
        // The folder the line makes is named after the template it names.
        const auto open = line.find("'") + 1;
        std::string name = line.substr(open, line.find("'", open) - open);
        // The link takes the name the template gives with 000000 in place of its XXXXXX, and it
        // points at a folder holding a mark for the failing task.
        planted = name.replace(name.rfind("XXXXXX"), 6, "000000");
        fs::create_directory_symlink(home / "elsewhere", planted);
        return run(line);
    };
    // Spotlight is still reported failed, so the engine did not read marks through the link, and
    // the files behind the link are left as they were.
    EXPECT_EQ(Maintenance::run({Task::spotlight}, false, scriptedEnvironment(home.root(), planting)),
              (Failures{{Task::spotlight, failed}}));
    EXPECT_TRUE(fs::is_directory(home / "elsewhere/0"));
    std::ifstream in(home / "elsewhere/keep");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
    // The line's own folder is gone; the link is left as it was.
    std::vector<fs::path> left;
    // The prefix is the template name without its six random characters; afterwards only the
    // planted link matches it.
    const std::string prefix = planted.filename().string().substr(0, planted.filename().string().size() - 6);
    for (const auto& entry : fs::directory_iterator(planted.parent_path()))
        if (entry.path().filename().string().starts_with(prefix)) left.push_back(entry.path());
    EXPECT_EQ(left, std::vector<fs::path>{planted});
    EXPECT_TRUE(fs::is_symlink(planted));
    fs::remove(planted);
}
