#include "cli/Headless.h"

#include <cctype>
#include <climits>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "cli/ProgramRun.h"
#include "cli/SignalStop.h"
#include "base/FileIO.h"
#include "base/RunFolder.h"
#include "fixtures/FakeHome.h"
#include "foundation/JsonFile.h"
#include "foundation/Localization.h"
#include "foundation/ServiceClient.h"
#include "platform/RunningPrograms.h"
#include "protection/HealthReport.h"
#include "support/AccessTable.h"
#include "support/EndlessRule.h"
#include "support/Immutable.h"
#include "support/PrivateMounts.h"
#include "support/RunningCopy.h"
#include "support/Unprivileged.h"
#include "support/LoopbackServer.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Two grants of one application, one allowed and one denied.
constexpr const char* kGrants = R"(INSERT INTO access
    (service, client, client_type, auth_value, auth_reason, auth_version, last_modified)
    VALUES ('kTCCServiceCamera', 'com.demo.app', 0, 2, 2, 1, 1700000000),
           ('kTCCServiceMicrophone', 'com.demo.app', 0, 0, 2, 1, 1700000000);)";

// A home with one startup item whose program is gone, a privacy database with
// one grant, the anti-malware test file in Downloads, caches, a log and an app.
void furnish(FakeHome& home) {
    home.text("Library/LaunchAgents/com.demo.agent.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Label</key><string>com.demo.agent</string>
<key>ProgramArguments</key><array><string>/opt/demo/agent</string></array></dict></plist>)");
    const fs::path tcc = home.folder("Library/Application Support/com.apple.TCC") / "TCC.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(tcc.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, accessTableSchema, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    EXPECT_EQ(sqlite3_exec(db, kGrants, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    // Assembled here so that no copy of it sits in the tree.
    home.text("Downloads/eicar.com", std::string("X5O!P%@AP[4\\PZX54(P^)7CC)7}$") + "EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*");
    home.file("Library/Caches/com.demo.big/data", 300'000);
    home.file("Library/Caches/com.demo.small/data", 20'000);
    home.file("Library/Logs/demo.log", 10'000);
    home.text("Applications/Demo.app/Contents/Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>com.demo.app</string>
<key>CFBundleName</key><string>Demo</string></dict></plist>)");
}

json readJson(const fs::path& file) {
    std::ifstream in(file);
    return json::parse(in);
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }
bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}
// The number after " key=" in a summary line, or -1.
long numberAfter(const std::string& line, const std::string& key) {
    const auto at = line.find(" " + key + "=");
    return at == std::string::npos ? -1 : std::stol(line.substr(at + key.size() + 2));
}

// The report at the start of a stream, and what follows it there.
std::pair<json, std::string> splitReport(const std::string& text) {
    const auto end = text.find("\n}\n");
    if (end == std::string::npos) return {json(), text};
    return {json::parse(text.substr(0, end + 3), nullptr, false), text.substr(end + 3)};
}

std::vector<std::string> keys(const json& object) {
    std::vector<std::string> out;
    for (const auto& [key, value] : object.items()) out.push_back(key);
    return out;
}

// The lines after the first, as the report's own file says they must read.
std::vector<std::string> expectedReportLines(const json& file) {
    const auto report = HealthReport::decode(file["report"].dump());
    EXPECT_TRUE(report);
    if (!report) return {};
    std::vector<std::string> lines;
    const auto grade = report->grade();
    lines.push_back("score=" + (report->score ? std::to_string(*report->score) : "n/a") +
                    " grade=" + (grade ? word(*grade) : "n/a") + " passed=" + std::to_string(report->passed) +
                    " failed=" + std::to_string(report->failed) + " needsAdmin=" + std::to_string(report->needsAdmin) +
                    " errors=" + std::to_string(report->errors) + " os=" + std::string(name(report->osUpdate.state)));
    for (RuleCategory category : allRuleCategories) {
        int all = 0, passed = 0;
        for (const auto& r : report->results)
            if (r.rule.category == category) ++all, passed += r.status == CheckStatus::pass;
        lines.push_back("  " + std::string(name(category)) + ": " + std::to_string(passed) + "/" + std::to_string(all) +
                        " pass");
    }
    for (const auto& fix : report->topFixes()) lines.push_back("  fix first: " + fix.sentence());
    return lines;
}

std::vector<std::string> expectedFindings(const json& file) {
    std::vector<std::string> out;
    const auto report = HealthReport::decode(file["report"].dump());
    EXPECT_TRUE(report);
    if (!report) return out;
    for (const auto& r : report->results)
        out.push_back("[" + std::string(name(r.rule.category)) + "] " + std::string(name(r.status)) + ": " + r.sentence());
    return out;
}

TEST(Headless, ReportWritesSortedJsonAndTheSummaryItDescribes) {
    FakeHome home;
    furnish(home);
    LoopbackServer feed;
    feed.on("GET", "/orvel/v1/macos-feed", LoopbackServer::Reply(200, "{}"));
    const fs::path out = home / "report.json";
    const auto run = ProgramRun::of(home.root(), {"--headless-report", out.string()},
                                    {{"KELVRA_VIMA_SERVICE_BASE", feed.base()}});
    ASSERT_EQ(run.result.status, 0) << run.result.stderrText;
    const json file = readJson(out);

    const bool graded = file["report"].contains("score");
    std::vector<std::string> top = {"background", "findings", "fullDiskAccess", "permissions", "report"};
    if (graded) top.insert(top.begin() + 3, "grade");
    EXPECT_EQ(keys(file), top);
    EXPECT_EQ(file["findings"].get<std::vector<std::string>>(), expectedFindings(file));
    EXPECT_TRUE(file["fullDiskAccess"].get<bool>());
    EXPECT_EQ(file["background"]["otherPlaces"], "missing");
    EXPECT_EQ(file["permissions"]["cut"], false);
    const auto generatedAt = file["report"]["generatedAt"].get<std::string>();
    EXPECT_TRUE(generatedAt.size() == 20 && generatedAt[10] == 'T' && generatedAt.back() == 'Z') << generatedAt;
    // A check whose macOS tool is absent says it could not run instead of failing.
    for (const auto& result : file["report"]["results"])
        EXPECT_TRUE(result["status"] != "error" || result.contains("notRun")) << result["rule"]["id"];

    ASSERT_GE(run.lines.size(), 10u) << run.result.stdoutText;
    EXPECT_TRUE(startsWith(run.lines[0], "malware scan: mode=quick targets=") &&
                numberAfter(run.lines[0], "seconds") >= 0 && endsWith(run.lines[0], " system rules=false"))
        << run.lines[0];
    const auto middle = expectedReportLines(file);
    ASSERT_EQ(run.lines.size(), 1 + middle.size() + 3);
    EXPECT_EQ(std::vector<std::string>(run.lines.begin() + 1, run.lines.end() - 3), middle);
    EXPECT_EQ(run.lines.end()[-3],
              "startup items: loginItem=0 userAgent=1 systemAgent=0 systemDaemon=0 insideApps=0 scheduled=0 profile=0 "
              "browserExtension=0 other=0 knockknock=missing missingProgram=1 unreadable=0 managed=unknown");
    const std::string threats = run.lines.end()[-2];
    EXPECT_TRUE(startsWith(threats, "known threats: state=ran rules=")) << threats;
    EXPECT_NE(threats.find(" downloads=true "), std::string::npos) << threats;
    // The test file is the one finding, and counts as neither malware nor a tool.
    EXPECT_EQ(numberAfter(threats, "malware"), 0) << threats;
    EXPECT_EQ(numberAfter(threats, "tools"), 0) << threats;
    EXPECT_EQ(numberAfter(threats, "testFiles"), 1) << threats;
    EXPECT_EQ(run.lines.end()[-1], "app permissions: state=read databases=1 allowed=1");
}

// A name that is not UTF-8 is written with its stray bytes as \udcXX and the
// run goes on: the report still names the test file in Downloads, the dry
// run the cache folder, and each reads back as the bytes on the disk.
TEST(Headless, NamesThatAreNotUtf8AreWrittenByTheirBytes) {
    const std::string eicar = std::string("X5O!P%@AP[4\\PZX54(P^)7CC)7}$") + "EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";
    struct Case {
        const char* flag;
        const char* file;
        std::string content;
        const char* escaped;
        std::function<std::vector<std::string>(const json&)> names;
    };
    const Case cases[] = {
        {"--headless-report", "Downloads/inv\xff.pdf", eicar, R"(/Downloads/inv\udcff.pdf")",
         [](const json& file) {
             std::vector<std::string> paths;
             for (const auto& match : file["report"]["threats"]["matches"]) paths.push_back(match["path"]);
             return paths;
         }},
        {"--clean-dry-run", "Library/Caches/com.\xffx/data", std::string(20'000, 'c'), R"("com.\udcffx )",
         [](const json& file) {
             for (const auto& category : file["categories"])
                 if (category["id"] == "caches") return category["top"].get<std::vector<std::string>>();
             return std::vector<std::string>{};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        if (std::string_view(c.flag) == "--headless-report" && ::access("/usr/bin/yara", X_OK) != 0) continue;
        FakeHome home;
        home.text(c.file, c.content);
        const fs::path out = home / "out.json";
        const auto run = ProgramRun::of(home.root(), {c.flag, out.string()});
        ASSERT_EQ(run.result.status, 0) << run.result.stderrText;
        const auto text = FileIO::read(out);
        ASSERT_TRUE(text);
        EXPECT_NE(text->find(c.escaped), std::string::npos);
        json file;
        ASSERT_TRUE(JsonFile::parse(*text, file));
        const auto names = c.names(file);
        ASSERT_EQ(names.size(), 1u) << text->substr(0, 2000);
        if (std::string_view(c.flag) == "--headless-report") {
            EXPECT_EQ(names[0], (home / c.file).string());
        } else {
            EXPECT_TRUE(names[0].starts_with("com.\xffx ")) << names[0];
        }
    }
}

// Each way the release feed can answer, as the report file and the summary
// line tell it; the feed is asked once, at its fixed path, naming the program.
// A program that runs from a folder no scan mode reads, carrying a rule's
// strings, is found through the system's list of what runs.
TEST(Headless, ReadsTheProgramsThatRun) {
    if (::access("/usr/bin/yara", X_OK) != 0) GTEST_SKIP() << "yara is not installed";
    FakeHome home;
    home.folder("home");
    fs::create_directories(home / "Resources");
    fs::copy_file(fs::path(VIMA_RESOURCE_DIR) / "rulepack.json", home / "Resources/rulepack.json");
    home.text("Resources/threat-rules.yar", "rule Running_Marker { strings: $a = \"kelvra-running-marker\" condition: $a }\n");
    home.text("Resources/threat-rules.json", R"({"rules": [{"rule": "Running_Marker", "kind": "malware",)"
                                             R"( "family": "Marker", "source": "test", "license": "MIT"}]})");
    // A copy of sleep with the marker after its last byte still runs.
    const std::string program = home.path("opt/runner");
    const RunningCopy running(program, "kelvra-running-marker");
    ASSERT_TRUE(running);

    Environment env = home.environment("home");
    env.resources = home / "Resources";
    env.runnerFor = Environment::shellRunners();
    // What runs on the machine, narrowed to this test's own programs.
    env.running = [&] {
        std::vector<std::string> mine;
        for (auto& path : RunningPrograms::executables())
            if (path.rfind(home.root().string() + "/", 0) == 0) mine.push_back(std::move(path));
        return mine;
    };
    std::ostringstream out, err;
    Lang::setForced("en");
    Headless::report((home / "report.json").string(), {}, env, {}, out, err);
    Lang::setForced(std::nullopt);
    EXPECT_NE(out.str().find(" malware=1 "), std::string::npos) << out.str() << err.str();
    const json threats = readJson(home / "report.json")["report"]["threats"];
    ASSERT_EQ(threats["matches"].size(), 1u) << threats.dump();
    EXPECT_EQ(threats["matches"][0]["path"], program);
    EXPECT_EQ(threats["matches"][0]["item"], "Running: runner");
}

// The threat line counts the files the matcher read, and as unreadable only
// what is there and could not be read: a home without the scan's places
// has nothing unreadable, and no Downloads folder was scanned.
TEST(Headless, TheThreatLineCountsTheFilesReadAndOnlyWhatIsThere) {
    if (::access("/usr/bin/yara", X_OK) != 0) GTEST_SKIP() << "yara is not installed";
    struct Case {
        const char* what;
        int files;
        // Where the files of Downloads are, when it is a link.
        const char* moved;
        const char* counts;
    };
    const Case cases[] = {
        {"an empty home", 0, nullptr, " read=0 unreadable=0 downloads=false "},
        {"80 files in seven folders of Downloads", 80, nullptr, " read=80 unreadable=0 downloads=true "},
        {"Downloads moved to another disk and linked back", 80, "Volumes/Data/Downloads",
         " read=80 unreadable=0 downloads=true "},
        {"Downloads linked to a disk that is gone", 0, "Volumes/Gone/Downloads", " read=0 unreadable=1 downloads=false "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHome home;
        home.folder("home");
        const std::string downloads = c.moved ? c.moved : "home/Downloads";
        for (int i = 0; i < c.files; ++i)
            home.text(downloads + "/d" + std::to_string(i % 7) + "/f" + std::to_string(i), "data");
        if (c.moved) home.link("home/Downloads", home / c.moved);
        Environment env = home.environment("home");
        env.runnerFor = Environment::shellRunners();
        std::ostringstream out, err;
        Headless::report((home / "report.json").string(), {}, env, {}, out, err);
        EXPECT_NE(out.str().find("known threats: state=ran "), std::string::npos) << out.str();
        EXPECT_NE(out.str().find(c.counts), std::string::npos) << out.str();
    }
}

// Far beyond what the awaited event takes under any load: a wait that
// reaches it has failed, rather than hanging the suite.
constexpr auto kEventBound = std::chrono::minutes(2);

// The yara started by `parent`, once it runs; 0 when it never does.
pid_t matcherOf(pid_t parent) {
    for (const auto until = std::chrono::steady_clock::now() + kEventBound; std::chrono::steady_clock::now() < until;) {
        for (const auto& name : FileIO::names("/proc").value_or(std::vector<std::string>{})) {
            if (name.empty() || !std::isdigit(static_cast<unsigned char>(name.front()))) continue;
            std::ifstream stat("/proc/" + name + "/stat");
            std::string line;
            if (!std::getline(stat, line)) continue;
            const auto close = line.rfind(')');
            std::istringstream rest(close == std::string::npos ? "" : line.substr(close + 2));
            char state = 0;
            pid_t ppid = 0;
            rest >> state >> ppid;
            std::error_code error;
            if (ppid == parent && fs::read_symlink("/proc/" + name + "/exe", error).filename() == "yara")
                return std::stoi(name);
        }
        std::this_thread::yield();
    }
    return 0;
}

// True once `pid` has ended (or only waits to be reaped).
bool gone(pid_t pid) {
    for (const auto until = std::chrono::steady_clock::now() + kEventBound; std::chrono::steady_clock::now() < until;) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        const auto close = line.rfind(')');
        if (close != std::string::npos && line.compare(close, 3, ") Z") == 0) return true;
        std::this_thread::yield();
    }
    return false;
}

std::vector<std::string> scanFolders(const fs::path& temporary) {
    std::vector<std::string> out;
    for (const auto& name : FileIO::names(temporary).value_or(std::vector<std::string>{}))
        if (name.starts_with("kelvra-vima-scan-")) out.push_back(name);
    return out;
}

// A headless report ended during its threat scan: by timeout's SIGTERM it
// stops its steps, ends the matcher, removes its list folder, writes nothing
// and ends by that signal; by SIGKILL the matcher ends with it and the next
// run removes the folder it left.
TEST(HeadlessStop, ARunEndedDuringTheThreatScanLeavesNothingRunning) {
    if (::access("/usr/bin/yara", X_OK) != 0) GTEST_SKIP() << "yara is not installed";
    for (int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        FakeHome home;
        const fs::path temporary = home.folder("tmp");
        fs::create_directories(home / "Resources");
        fs::copy_file(fs::path(VIMA_RESOURCE_DIR) / "rulepack.json", home / "Resources/rulepack.json");
        // A rule that never ends holds the matcher for the whole time limit.
        home.text("Resources/threat-rules.yar", endlessRule);
        home.text("Resources/threat-rules.json", endlessIndex);
        home.text("home/Library/Application Support/Vendor/data", "data");
        const fs::path report = home / "report.json";

        const pid_t run = ::fork();
        ASSERT_GE(run, 0);
        if (run == 0) {
            ::setenv("TMPDIR", temporary.c_str(), 1);
            Environment env = home.environment("home");
            env.resources = home / "Resources";
            env.runnerFor = Environment::shellRunners();
            SignalStop signals;
            std::ostringstream out, err;
            const int status = Headless::report(report.string(), {}, env, {}, out, err, signals.stop());
            signals.endByIt();
            ::_exit(status == 0 ? 0 : 10 + status);
        }
        const pid_t matcher = matcherOf(run);
        if (matcher == 0) ::kill(run, SIGKILL);
        ASSERT_NE(matcher, 0);
        ASSERT_EQ(scanFolders(temporary).size(), 1u);
        ::kill(run, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(run, &status, 0), run);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_TRUE(gone(matcher));
        EXPECT_FALSE(fs::exists(report));
        if (signal == SIGKILL) {
            EXPECT_EQ(scanFolders(temporary).size(), 1u);
            ::setenv("TMPDIR", temporary.c_str(), 1);
            EXPECT_TRUE(RunFolder::make("kelvra-vima-scan-"));
            ::unsetenv("TMPDIR");
        }
        EXPECT_EQ(scanFolders(temporary), std::vector<std::string>{});
        ::kill(matcher, SIGKILL);
    }
}

TEST(Headless, TheReleaseFeedDecidesTheReportsUpdateState) {
    using Reply = LoopbackServer::Reply;
    const std::string feedBody = R"({"OSVersions": [
        {"OSVersion": "Sequoia 15", "Latest": {"ProductVersion": "15.2", "ReleaseDate": "2024-12-11T18:00:00Z"}},
        {"OSVersion": "Sonoma 14", "Latest": {"ProductVersion": "14.7.2"}}]})";
    const json behind = {{"state", "updateAvailable"}, {"installed", "15.1.0"}, {"latest", "15.2"},
                         {"releaseDate", "2024-12-11T18:00:00Z"}};
    const json unknown = {{"state", "unknown"}, {"installed", "15.1.0"}};
    struct Case {
        const char* what;
        const char* installed;
        Reply reply;
        json osUpdate;
        bool asked;
    };
    const Case cases[] = {
        {"update available", "15.1.0", Reply(200, feedBody), behind, true},
        {"up to date", "14.7.2", Reply(200, feedBody),
         {{"state", "upToDate"}, {"installed", "14.7.2"}, {"latest", "14.7.2"}}, true},
        {"server error", "15.1.0", Reply(500, feedBody), unknown, true},
        {"malformed body", "15.1.0", Reply(200, feedBody.substr(0, 60)), unknown, true},
        // Far beyond the feed's time limit: the run must give up on it, not wait it out.
        {"slow answer", "15.1.0", Reply(200, feedBody).delayed(std::chrono::minutes(10)), unknown, true},
        // Not a plain dotted version, so not taken: this system names no macOS of its own.
        // The mail form of a date, as some feeds write it, is kept in ISO-8601 in UTC.
        {"date in the mail form", "15.1.0",
         Reply(200, R"({"OSVersions": [{"OSVersion": "Sequoia 15",
             "Latest": {"ProductVersion": "15.2", "ReleaseDate": "Wed, 11 Dec 2024 09:00:00 +0900"}}]})"),
         {{"state", "updateAvailable"}, {"installed", "15.1.0"}, {"latest", "15.2"},
          {"releaseDate", "2024-12-11T00:00:00Z"}},
         true},
        // No installed version is known, so none is written.
        {"no plain version", "15.1.0-beta", Reply(200, feedBody), {{"state", "unknown"}}, false},
    };
    FakeHome home;
    for (const auto& c : cases) {
        LoopbackServer feed;
        feed.on("GET", "/orvel/v1/macos-feed", c.reply);
        const fs::path out = home / "report.json";
        fs::remove(out);
        // Well short of the slow answer's hold: a run that waited for it would be cut off and fail.
        const auto run = ProgramRun::of(home.root(), {"--headless-report", out.string()},
                                        {{"KELVRA_VIMA_SERVICE_BASE", feed.base()},
                                         {"KELVRA_VIMA_MACOS_VERSION", c.installed}},
                                        120);
        ASSERT_EQ(run.result.status, 0) << c.what << ": " << run.result.stderrText;
        const json report = readJson(out)["report"];
        EXPECT_EQ(report["osUpdate"], c.osUpdate) << c.what;
        EXPECT_EQ(report.value("macOS", json()), c.asked ? json(c.installed) : json()) << c.what;
        ASSERT_GE(run.lines.size(), 2u) << c.what;
        const std::string state = c.osUpdate["state"];
        EXPECT_TRUE(startsWith(run.lines[1], "score=") && endsWith(run.lines[1], " os=" + state))
            << c.what << ": " << run.lines[1];

        const auto requests = feed.requests();
        ASSERT_EQ(requests.size(), c.asked ? 1u : 0u) << c.what;
        if (!c.asked) continue;
        EXPECT_EQ(requests[0].method, "GET");
        EXPECT_EQ(requests[0].path, "/orvel/v1/macos-feed");
        EXPECT_TRUE(requests[0].query.empty());
        EXPECT_TRUE(requests[0].body.empty());
        const auto agent = requests[0].headers.equal_range("User-Agent");
        ASSERT_EQ(std::distance(agent.first, agent.second), 1) << c.what;
        EXPECT_EQ(agent.first->second, "KelvraVima");
    }
}

// A proxy on the loopback that notes the first line of each request it is
// sent (a CONNECT names the host it was asked to reach) and hangs up.
class NotingProxy {
public:
    NotingProxy() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe(wake_) != 0)
            throw std::runtime_error("no proxy");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~NotingProxy() {
        (void)!::write(wake_[1], "x", 1);
        thread_.join();
        for (int fd : {listener_, wake_[0], wake_[1]}) ::close(fd);
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> hold(lock_);
        return lines_;
    }

private:
    void serve() {
        while (true) {
            pollfd ready[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(ready, 2, -1) < 0 || ready[1].revents != 0) return;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::string line;
            char c = 0;
            while (line.size() < 1024 && ::read(client, &c, 1) == 1 && c != '\r' && c != '\n') line += c;
            {
                std::lock_guard<std::mutex> hold(lock_);
                lines_.push_back(line);
            }
            ::close(client);
        }
    }
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};

// KELVRA_VIMA_SERVICE_BASE naming an address the program does not ask is
// said, and no service is asked in its place: the fixed one, reached through
// a proxy here, hears nothing. One it asks, and the fixed one when the
// variable is unset, are asked.
TEST(Headless, AServiceBaseTheProgramDoesNotAskIsSaidAndNothingIsAskedInItsPlace) {
    const std::string fixed = ServiceClient::defaultBase();
    const std::string fixedHost = fixed.substr(fixed.find("://") + 3) + ":443";
    struct Case {
        std::optional<std::string> base;
        std::optional<std::string> reached;  // what the proxy is asked to reach
    };
    const Case cases[] = {
        {"not a url", std::nullopt},
        {"ftp://feed.example.test", std::nullopt},
        {"http://feed.example.test", std::nullopt},
        {"https://me@feed.example.test", std::nullopt},
        {std::nullopt, fixedHost},
        {"https://feed.example.test", "feed.example.test:443"},
    };
    FakeHome home;
    for (const Case& c : cases) {
        const std::string given = c.base.value_or("(unset)");
        NotingProxy proxy;
        std::map<std::string, std::string> variables{
            {"KELVRA_VIMA_MACOS_VERSION", "15.1.0"}, {"https_proxy", proxy.base()}, {"HTTPS_PROXY", proxy.base()},
            {"http_proxy", proxy.base()},           {"no_proxy", ""},             {"NO_PROXY", ""}};
        if (c.base) variables["KELVRA_VIMA_SERVICE_BASE"] = *c.base;
        const fs::path out = home / "report.json";
        const auto run = ProgramRun::of(home.root(), {"--headless-report", out.string()}, variables, 120);
        ASSERT_EQ(run.result.status, 0) << given << ": " << run.result.stderrText;
        EXPECT_EQ(readJson(out)["report"]["osUpdate"], json({{"state", "unknown"}, {"installed", "15.1.0"}})) << given;
        const std::string said = "kelvra-vima: KELVRA_VIMA_SERVICE_BASE \"" + given +
                                 "\" is no address this program asks (https, or http to this machine, without a user "
                                 "name), so no service is asked\n";
        EXPECT_EQ(run.result.stderrText.find(said) != std::string::npos, !c.reached) << run.result.stderrText;
        EXPECT_EQ(proxy.lines(), c.reached ? std::vector<std::string>{"CONNECT " + *c.reached + " HTTP/1.1"}
                                           : std::vector<std::string>{})
            << given;
    }
}

TEST(Headless, ForcedKoreanChangesTheEngineTextsButNotTheFixedWords) {
    FakeHome home;
    furnish(home);
    const fs::path out = home / "report.json";
    const auto run = ProgramRun::of(home.root(), {"--lang", "ko", "--headless-report", out.string()});
    ASSERT_EQ(run.result.status, 0) << run.result.stderrText;
    const json file = readJson(out);
    Lang::setForced("ko");
    const auto findings = expectedFindings(file);
    const auto middle = expectedReportLines(file);
    Lang::setForced(std::nullopt);
    EXPECT_EQ(file["findings"].get<std::vector<std::string>>(), findings);
    ASSERT_FALSE(findings.empty());
    EXPECT_NE(findings, expectedFindings(file));
    ASSERT_GE(run.lines.size(), 1 + middle.size());
    EXPECT_EQ(std::vector<std::string>(run.lines.begin() + 1, run.lines.begin() + 1 + middle.size()), middle);
    EXPECT_EQ(run.lines.back(), "app permissions: state=read databases=1 allowed=1");
}

TEST(Headless, ScanModeComesFromTheEnvironmentByItsExactName) {
    FakeHome home;
    const std::pair<const char*, const char*> cases[] = {{"deep", "deep"}, {"balanced", "balanced"}, {"Deep", "quick"}, {"", "quick"}};
    for (const auto& [given, used] : cases) {
        const auto run = ProgramRun::of(home.root(), {"--headless-report", (home / "r.json").string()},
                                        {{"KELVRA_SCAN_MODE", given}});
        ASSERT_FALSE(run.lines.empty()) << run.result.stderrText;
        EXPECT_EQ(run.lines[0].rfind(std::string("malware scan: mode=") + used + " targets=", 0), 0u) << run.lines[0];
    }
}

TEST(Headless, WithBothSwitchesOnlyTheReportRuns) {
    FakeHome home;
    const auto run = ProgramRun::of(home.root(), {"--clean-dry-run", (home / "dry.json").string(), "--headless-report",
                                                  (home / "report.json").string()});
    EXPECT_EQ(run.result.status, 0) << run.result.stderrText;
    EXPECT_TRUE(fs::exists(home / "report.json"));
    EXPECT_FALSE(fs::exists(home / "dry.json"));
}

TEST(Headless, DryRunListsEveryCategoryAsItsFileDoes) {
    FakeHome home;
    furnish(home);
    const fs::path out = home / "dry.json";
    const auto run = ProgramRun::of(home.root(), {"--clean-dry-run", out.string()});
    ASSERT_EQ(run.result.status, 0) << run.result.stderrText;
    const json file = readJson(out);
    EXPECT_EQ(keys(file), (std::vector<std::string>{"apps", "categories", "note"}));
    EXPECT_EQ(file["note"], "dry run: sizes only, nothing was moved");
    EXPECT_EQ(file["apps"], 1);

    std::vector<std::string> expected;
    for (const auto& cat : file["categories"]) {
        EXPECT_EQ(keys(cat), (std::vector<std::string>{"bytes", "id", "items", "tickedByDefault", "top", "unreadable"}));
        EXPECT_LE(cat["top"].size(), 3u);
        EXPECT_TRUE(cat["items"] != 0 || cat["top"] == json::array()) << cat["id"];
        const int items = cat["items"].get<int>();
        expected.push_back(cat["id"].get<std::string>() + ": " + std::to_string(items) + (items == 1 ? " item, " : " items, ") +
                           std::to_string(cat["bytes"].get<std::int64_t>()) + " bytes, ticked by default " +
                           std::to_string(cat["tickedByDefault"].get<std::int64_t>()) +
                           " bytes, unreadable=" + (cat["unreadable"].get<bool>() ? "true" : "false"));
    }
    expected.push_back("apps: 1, not opened in 6 months: 0");
    EXPECT_EQ(run.lines, expected);
    // The one log reads as one item.
    EXPECT_NE(std::find_if(run.lines.begin(), run.lines.end(),
                           [](const std::string& line) { return startsWith(line, "logs: 1 item, "); }),
              run.lines.end());

    const auto caches = std::find_if(file["categories"].begin(), file["categories"].end(),
                                     [](const json& c) { return c["id"] == "caches"; });
    ASSERT_NE(caches, file["categories"].end());
    // A folder item counts its own block beside its files'.
    auto sized = [&](const std::string& folder) {
        return allocatedSize(home / folder) + allocatedSize(home / (folder + "/data"));
    };
    const auto big = sized("Library/Caches/com.demo.big");
    const auto small = sized("Library/Caches/com.demo.small");
    EXPECT_EQ((*caches)["top"], json::array({"com.demo.big " + std::to_string(big), "com.demo.small " + std::to_string(small)}));
    EXPECT_EQ((*caches)["bytes"], big + small);
    EXPECT_TRUE(fs::exists(home / "Library/Caches/com.demo.big/data"));
}

TEST(Headless, AnOutputThatCannotBeWrittenStillPrintsButFails) {
    FakeHome home;
    const std::pair<const char*, std::size_t> runs[] = {{"--headless-report", 10}, {"--clean-dry-run", 2}};
    for (const auto& [flag, atLeast] : runs) {
        const std::string path = (home / "missing/out.json").string();
        const auto run = ProgramRun::of(home.root(), {flag, path});
        EXPECT_EQ(run.result.status, 1) << flag;
        EXPECT_EQ(run.result.stderrText, "could not write " + path + ": No such file or directory\n");
        EXPECT_GE(run.lines.size(), atLeast) << flag;
        EXPECT_FALSE(fs::exists(path));
    }
}

// The report goes where its path leads, as a shell's redirection would take
// it: a link is followed and stays, a descriptor the program was started with
// is written into whatever it is, and whatever cannot take the report is
// refused with its reason and nothing lost.
TEST(Headless, TheReportGoesWhereItsPathLeads) {
    FakeHome home;
    const fs::path out = home.folder("out");
    const std::string earlier = "{\"earlier\":true}\n";
    for (const char* name : {"plain.json", "target.json", "health.json"}) ASSERT_TRUE(FileIO::writeAtomically(out / name, earlier));
    fs::create_symlink("target.json", out / "link.json");
    fs::create_symlink("health.json", out / "health-link.json");
    fs::create_symlink(out / "later.json", out / "ahead.json");
    fs::create_symlink("ahead.json", out / "ahead-again.json");
    fs::create_symlink("loop-b", out / "loop-a");
    fs::create_symlink("loop-a", out / "loop-b");
    home.text("out/folder/kept.txt", "kept");
    const fs::path printed = out / "printed.txt";
    // 41 links in a row, one more than the kernel follows, to a report not there yet.
    const fs::path chain = home.folder("chain");
    for (int i = 0; i < 41; ++i)
        fs::create_symlink(i == 40 ? "end.json" : "l" + std::to_string(i + 1), chain / ("l" + std::to_string(i)));
    auto chainKept = [chain] { return FileIO::names(chain).value_or(std::vector<std::string>()).size() == 41; };
    // A disk of no driver: even a writer that opened it would reach nothing.
    const fs::path disk = home / "disk";
    const bool diskMade = ::mknod(disk.c_str(), S_IFBLK | 0600, makedev(0, 0)) == 0;

    auto isLink = [](const fs::path& path, const fs::path& to) {
        std::error_code error;
        return fs::is_symlink(fs::symlink_status(path)) && fs::read_symlink(path, error) == to;
    };
    const std::string dryRun = "--clean-dry-run", report = "--headless-report";
    const std::string longName = std::string(NAME_MAX - 5, 'r') + ".json";
    struct Case {
        const char* what;
        std::string flag;
        std::string path;
        // The descriptor the program is started with on `printed`, if any.
        int printsAt;
        std::string err;
        // Where the report is now, and whatever else must hold.
        std::function<json(const ProgramRun&)> written;
        std::function<bool()> kept = [] { return true; };
    };
    auto fileAt = [](const fs::path& file) {
        return [file](const ProgramRun&) { return json::parse(FileIO::read(file).value_or(""), nullptr, false); };
    };
    // A stream that holds the report and then the summary, which follows it
    // rather than overwriting it.
    auto followed = [&](const std::string& text) {
        const auto [file, rest] = splitReport(text);
        const bool summary = file.is_object() && !file["categories"].empty() &&
                             startsWith(rest, file["categories"][0]["id"].get<std::string>() + ": ") &&
                             rest.find("\napps: ") != std::string::npos && endsWith(rest, "\n");
        return summary ? file : json();
    };
    auto printedFile = [&](const ProgramRun&) { return followed(FileIO::read(printed).value_or("")); };
    auto none = [](const ProgramRun&) { return json(); };
    std::vector<Case> cases = {
        {"a plain file", dryRun, (out / "plain.json").string(), 0, "", fileAt(out / "plain.json")},
        {"a link to a file", dryRun, (out / "link.json").string(), 0, "", fileAt(out / "target.json"),
         [&] { return isLink(out / "link.json", "target.json"); }},
        {"the health report through a link", report, (out / "health-link.json").string(), 0, "",
         fileAt(out / "health.json"), [&] { return isLink(out / "health-link.json", "health.json"); }},
        {"links to a file not there yet", dryRun, (out / "ahead-again.json").string(), 0, "",
         fileAt(out / "later.json"),
         [&] { return isLink(out / "ahead-again.json", "ahead.json") && isLink(out / "ahead.json", out / "later.json"); }},
        {"its own descriptor with a file", dryRun, "/proc/self/fd/1", 1, "", printedFile},
        // Not /dev/stdout with a file: run as root, a program that replaced
        // links would put its report in place of the machine's own.
        {"its descriptors' folder with a file", dryRun, "/dev/fd/1", 1, "", printedFile,
         [] { return fs::is_symlink(fs::symlink_status("/dev/fd")); }},
        {"standard output into a pipe", dryRun, "/dev/stdout", 0, "",
         [&](const ProgramRun& run) { return followed(run.result.stdoutText); },
         [] { return fs::is_symlink(fs::symlink_status("/dev/stdout")); }},
        {"a descriptor it was started with", dryRun, "/dev/fd/4", 4, "", fileAt(printed)},
        // Whatever the program opened there itself is no place for the report.
        {"a descriptor it was not started with", dryRun, "/proc/self/fd/4", 0,
         "could not write /proc/self/fd/4: Bad file descriptor\n", none},
        {"its descriptors' folder with nothing given at 4", report, "/dev/fd/4", 0,
         "could not write /dev/fd/4: Bad file descriptor\n", none},
        {"a device that is always full", dryRun, "/dev/full", 0,
         "could not write /dev/full: No space left on device\n", none},
        {"a folder", dryRun, (out / "folder").string(), 0,
         "could not write " + (out / "folder").string() + ": it is a folder\n", none,
         [&] { return FileIO::names(out / "folder") == std::vector<std::string>{"kept.txt"}; }},
        {"links that lead round in a loop", dryRun, (out / "loop-a").string(), 0,
         "could not write " + (out / "loop-a").string() + ": its links lead round in a loop\n", none,
         [&] { return isLink(out / "loop-a", "loop-b") && isLink(out / "loop-b", "loop-a"); }},
        {"more links in a row than the kernel follows", dryRun, (chain / "l0").string(), 0,
         "could not write " + (chain / "l0").string() + ": Too many levels of symbolic links\n", none, chainKept},
        {"as many links in a row as the kernel follows", dryRun, (chain / "l1").string(), 0, "",
         fileAt(chain / "end.json"), [&] { return isLink(chain / "l40", "end.json"); }},
        // Made where it goes: a temporary's name beside it would be too long.
        {"a new file whose name leaves no room for a temporary beside it", dryRun, (out / longName).string(), 0,
         "", fileAt(out / longName)},
    };
    if (diskMade)
        cases.push_back({"a disk", dryRun, disk.string(), 0,
                         "could not write " + disk.string() + ": it is a disk, and writing there would destroy what "
                         "it holds\n",
                         none, [&] { return fs::is_block_file(fs::symlink_status(disk)); }});
    for (const Case& c : cases) {
        fs::remove(printed);
        const auto run = ProgramRun::of(home.root(), {c.flag, c.path}, {}, 300, {}, c.printsAt ? printed : fs::path(),
                                        c.printsAt ? c.printsAt : 1);
        EXPECT_EQ(run.result.status, c.err.empty() ? 0 : 1) << c.what;
        EXPECT_EQ(run.result.stderrText, c.err) << c.what;
        const json file = c.written(run);
        if (c.err.empty()) {
            const char* key = c.flag == dryRun ? "note" : "findings";
            EXPECT_TRUE(file.is_object() && file.contains(key)) << c.what << "\n" << run.result.stdoutText;
        } else {
            EXPECT_TRUE(file.is_null()) << c.what;
        }
        EXPECT_TRUE(c.kept()) << c.what;
    }
    // No temporary file is left beside them, and nothing took a link's place.
    fs::remove(printed);
    auto names = FileIO::names(out).value_or(std::vector<std::string>());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ahead-again.json", "ahead.json", "folder", "health-link.json",
                                               "health.json", "later.json", "link.json", "loop-a", "loop-b",
                                               "plain.json", longName, "target.json"}));
}

// Wherever standard output goes, a report written there comes first and the
// whole summary after it: a terminal shows each line as it comes, a pipe or a
// file only when the run ends.
TEST(Headless, TheReportComesBeforeItsSummaryWhereverStandardOutputGoes) {
    FakeHome home;
    const fs::path printed = home / "printed.txt";
    struct Case {
        const char* what;
        std::function<ProgramRun()> run;
        // What standard output received.
        std::function<std::string(const ProgramRun&)> text = [](const ProgramRun& run) {
            return run.result.stdoutText;
        };
    };
    const Case cases[] = {
        {"a terminal", [&] { return ProgramRun::onTerminal(home.root(), {"--headless-report", "/dev/stdout"}); }},
        {"a pipe", [&] { return ProgramRun::of(home.root(), {"--headless-report", "/dev/stdout"}); }},
        // Not /dev/stdout with a file: see above.
        {"a file",
         [&] { return ProgramRun::of(home.root(), {"--headless-report", "/proc/self/fd/1"}, {}, 300, {}, printed); },
         [&](const ProgramRun&) { return FileIO::read(printed).value_or(""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = c.run();
        EXPECT_EQ(run.result.status, 0) << run.result.stderrText;
        const auto [file, summary] = splitReport(c.text(run));
        EXPECT_TRUE(file.is_object() && file.contains("findings")) << summary;
        EXPECT_TRUE(startsWith(summary, "malware scan: mode=quick targets=")) << summary;
        EXPECT_TRUE(summary.find("\nscore=") != std::string::npos &&
                    summary.find("\napp permissions: ") != std::string::npos && endsWith(summary, "\n"))
            << summary;
    }
}

// A report written over another one keeps its owner, group and mode, as a
// shell's redirection leaves them. One that could not be put in place
// without being taken from its owner, or whose folder takes no new file, is
// written into as it is; one the user may not write into is refused with
// the system's reason, even in the user's own folder, as is a new one where
// the user may not make it. Root writes into any, as a shell run by root does.
TEST(Headless, AReportWrittenOverAnothersStaysTheirs) {
    if (::geteuid() != 0) GTEST_SKIP() << "handing files to another user needs root";
    const UserIds plain = unprivilegedUser();
    struct Case {
        const char* what;
        bool asPlainUser;
        // The earlier report's owner and mode; none when there is no earlier report.
        std::optional<UserIds> owner;
        mode_t mode;
        mode_t folderMode;
        std::string err;
        // The folder's owner when it is not root.
        std::optional<UserIds> folderOwner = std::nullopt;
    };
    const std::string denied = "could not write t.json: Permission denied\n";
    const Case cases[] = {
        {"root over a plain user's report", false, plain, 0640, 0755, ""},
        {"a plain user over root's report open to all, in a folder open to all", true, UserIds{0, 0}, 0666, 0777, ""},
        {"a plain user over root's report open to all, in root's folder", true, UserIds{0, 0}, 0666, 0755, ""},
        {"a plain user over root's report closed to others", true, UserIds{0, 0}, 0644, 0777, denied},
        {"a plain user, a new report in root's folder", true, std::nullopt, 0, 0755, denied},
        {"a plain user over their own read-only report, in their own folder", true, plain, 0444, 0755, denied, plain},
        {"root over a plain user's read-only report, in their folder", false, plain, 0444, 0755, "", plain},
    };
    FakeHome home;
    const std::string earlier = "{\"earlier\":true}\n";
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = home.folder("case" + std::to_string(index++));
        const fs::path file = folder / "t.json";
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        if (c.folderOwner) ASSERT_EQ(::chown(folder.c_str(), c.folderOwner->uid, c.folderOwner->gid), 0);
        struct stat before {};
        if (c.owner) {
            ASSERT_TRUE(FileIO::writeAtomically(file, earlier));
            ASSERT_EQ(::chown(file.c_str(), c.owner->uid, c.owner->gid), 0);
            ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
            ASSERT_EQ(::stat(file.c_str(), &before), 0);
        }
        auto runs = [&] {
            const auto run = ProgramRun::of(home.root(), {"--clean-dry-run", "t.json"}, {}, 300, folder);
            const bool ok = run.result.status == (c.err.empty() ? 0 : 1) && run.result.stderrText == c.err;
            if (!ok) std::fprintf(stderr, "status %d: %s", run.result.status, run.result.stderrText.c_str());
            return ok;
        };
        EXPECT_TRUE(c.asPlainUser ? runUnprivileged(runs) == 0 : runs());

        struct stat now {};
        ASSERT_EQ(::stat(file.c_str(), &now) == 0, c.owner.has_value());
        // Nothing left beside it.
        EXPECT_EQ(FileIO::names(folder)->size(), c.owner ? 1u : 0u);
        if (!c.owner) continue;
        EXPECT_EQ(now.st_uid, c.owner->uid);
        EXPECT_EQ(now.st_gid, c.owner->gid);
        EXPECT_EQ(now.st_mode & 07777, c.mode);
        const json written = json::parse(FileIO::read(file).value_or(""), nullptr, false);
        if (c.err.empty()) {
            EXPECT_TRUE(written.is_object() && written.contains("note")) << written.dump();
        } else {
            EXPECT_EQ(FileIO::read(file), earlier);
            EXPECT_EQ(now.st_ino, before.st_ino);
        }
    }
}

// A report whose folder takes no new file, or whose name cannot be replaced,
// is written into as it is, as a shell's redirection writes it: the same
// file gets the new report and nothing is left beside it. Each case has a
// memory file system of its own, gone with the mounts of the run.
TEST(Headless, AReportWhoseFolderTakesNoNewFileIsWrittenIntoAsItIs) {
    FakeHome home;
    struct Case {
        const char* what;
        std::string name;
        // Makes the folder refuse a new file or the report its replacing;
        // why it cannot here, or nothing.
        std::function<std::string(const fs::path& folder, const fs::path& report)> arrange;
        // What the folder holds besides the report.
        std::vector<std::string> others = {};
    };
    const Case cases[] = {
        {"an immutable folder", "r.json",
         [](const fs::path& folder, const fs::path&) {
             return setImmutable(folder, true) ? "" : "this file system keeps no immutable flag";
         }},
        {"a report with a file mounted over it", "r.json",
         [](const fs::path& folder, const fs::path& report) {
             return FileIO::writeAtomically(folder / "mounted.json", "{}") && bindMount(folder / "mounted.json", report)
                        ? ""
                        : "a file cannot be mounted over another here";
         },
         {"mounted.json"}},
        {"a file system with no free inode", "r.json",
         [](const fs::path& folder, const fs::path&) {
             for (int i = 0;; ++i) {
                 const UniqueFd made(::open((folder / ("f" + std::to_string(i))).c_str(), O_CREAT | O_WRONLY, 0644));
                 if (made.fd < 0) return errno == ENOSPC ? "" : "the file system ran out of something else";
             }
         }},
        // The earlier report's room holds the new one, but no second copy.
        {"a full file system", "r.json",
         [](const fs::path& folder, const fs::path&) {
             std::ofstream filler(folder / "filler", std::ios::binary);
             const std::string block(4096, 'x');
             while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
             }
             return "";
         }},
        // The temporary's name would be five bytes longer than a folder takes.
        {"a name that leaves no room for a temporary beside it", std::string(NAME_MAX - 5, 'r') + ".json",
         [](const fs::path&, const fs::path&) { return ""; }},
    };
    const std::string earlier = "{\"earlier\":true}\n";
    const auto outcome = inPrivateMounts([&] {
        std::string said;
        int index = 0;
        for (const Case& c : cases) {
            const fs::path folder = home.folder("case" + std::to_string(index++));
            const fs::path report = folder / c.name;
            if (!mountMemory(folder, "1m", 24)) return said + "skipped: no memory file system can be mounted\n";
            struct stat before {}, now {};
            // Made in place: a name that leaves no room for a temporary beside it takes no replacing.
            std::ofstream(report) << earlier;
            if (FileIO::read(report) != earlier) return said + "failed: " + c.what + ": no earlier report\n";
            if (const std::string why = c.arrange(folder, report); !why.empty()) {
                said += std::string("skipped: ") + c.what + ": " + why + "\n";
                continue;
            }
            if (::stat(report.c_str(), &before) != 0) return said + "failed: " + c.what + ": no report to write\n";
            const auto run = ProgramRun::of(home.root(), {"--clean-dry-run", report.string()});
            const json written = json::parse(FileIO::read(report).value_or(""), nullptr, false);
            auto names = FileIO::names(folder).value_or(std::vector<std::string>());
            std::erase_if(names, [&](const std::string& name) { return startsWith(name, "f") && name != c.name; });
            std::vector<std::string> expected = c.others;
            expected.push_back(c.name);
            std::sort(names.begin(), names.end());
            std::sort(expected.begin(), expected.end());
            const bool ok = run.result.status == 0 && run.result.stderrText.empty() &&
                            ::stat(report.c_str(), &now) == 0 && now.st_ino == before.st_ino &&
                            written.is_object() && written.contains("note") && names == expected;
            if (!ok)
                said += std::string("failed: ") + c.what + ": status " + std::to_string(run.result.status) + ", " +
                        run.result.stderrText + ", " + std::to_string(names.size()) + " names\n";
        }
        return said;
    });
    if (!outcome) GTEST_SKIP() << "no private mount namespace can be made here";
    EXPECT_EQ(outcome->find("failed: "), std::string::npos) << *outcome;
    if (outcome->find("skipped: ") != std::string::npos) GTEST_SKIP() << *outcome;
}

// A write killed on its way (here by the file-size limit) leaves its
// temporary beside the report; the next write of that report removes it,
// and only leftovers of its own: names of its own pattern for that report,
// and none that a writer still holds.
TEST(Headless, TheNextWriteRemovesTheTemporaryAKilledWriteLeft) {
    FakeHome home;
    const fs::path folder = home.folder("out");
    const fs::path report = folder / "t.json";
    ASSERT_TRUE(FileIO::writeAtomically(report, "{\"earlier\":true}\n"));
    auto temporaries = [&] {
        std::vector<std::string> found;
        for (const std::string& name : FileIO::names(folder).value_or(std::vector<std::string>()))
            if (startsWith(name, ".t.json.") && name.size() == std::string(".t.json.").size() + 8) found.push_back(name);
        return found;
    };
    // A run under a limit the report goes past, from a child that keeps the
    // limit to itself; never the first process of a namespace of its own,
    // which the limit's signal would not end.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{200, 200};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
        const auto run = Shell::exec("/usr/bin/env", {"-i", "HOME=" + home.root().string(), "LANG=C.UTF-8",
                                                      VIMA_CLI_PROGRAM, "--clean-dry-run", report.string()},
                                     300, nullptr);
        ::_exit(run.status == SIGXFSZ ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run was not ended by the file-size limit";
    const auto left = temporaries();
    ASSERT_EQ(left.size(), 1u) << "the killed run left no temporary";

    // Another writer's live temporary, held as a writer holds it, and names
    // that are not of the pattern or not of this report.
    const fs::path live = folder / ".t.json.0123ABCD";
    const UniqueFd held(::open(live.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    ASSERT_EQ(::flock(held.fd, LOCK_EX), 0);
    const std::vector<std::string> others = {".t.json.0123abcd", ".t.json.0123ABC", ".t.json.0123ABCDE",
                                             ".u.json.0123ABCD", "t.json.0123ABCD", "..t.json.0123ABCD"};
    for (const std::string& name : others) ASSERT_TRUE(FileIO::writeAtomically(folder / name, "x"));
    fs::create_directory(folder / ".t.json.FFFFFFFF");

    const auto run = ProgramRun::of(home.root(), {"--clean-dry-run", report.string()});
    EXPECT_EQ(run.result.status, 0) << run.result.stderrText;
    EXPECT_TRUE(FileIO::read(report).value_or("").find("\"note\"") != std::string::npos);
    auto names = FileIO::names(folder).value_or(std::vector<std::string>());
    std::vector<std::string> expected = others;
    expected.insert(expected.end(), {"t.json", ".t.json.0123ABCD", ".t.json.FFFFFFFF"});
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

// On a full disk the report cannot be written whole: the earlier report at
// that path stays as it was, nothing else is left there, and the run fails.
// So too where it is written into as it is, for a plain user over root's.
TEST(Headless, AReportThatCannotBeWrittenWholeLeavesTheEarlierOne) {
    FakeHome home;
    const fs::path full = home.folder("full");
    struct Case {
        const char* flag;
        const char* file;
        bool asPlainUser;
        // The earlier report. The dry run's report fits in the room any
        // earlier one holds (a page of the memory file system), and would be
        // written into it as a shell writes it: here that room is none.
        std::string earlier = "{\"earlier\":true}\n";
    };
    const Case cases[] = {
        {"--headless-report", "headless-report.json", false},
        {"--clean-dry-run", "clean-dry-run.json", false, ""},
        {"--headless-report", "shared.json", true},
    };
    const int status = privateMountsStatus([&] {
        if (!mountMemory(full, "64k")) _exit(cannotMount);
        for (const Case& c : cases)
            if (!FileIO::writeAtomically(full / c.file, c.earlier) || ::chmod((full / c.file).c_str(), 0666) != 0)
                return false;
        // Fill what is left of the file system.
        {
            std::ofstream filler(full / "filler", std::ios::binary);
            const std::string block(4096, 'x');
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
            }
        }
        bool ok = true;
        for (const Case& c : cases) {
            const fs::path path = full / c.file;
            auto fails = [&] {
                const auto run = ProgramRun::of(home.root(), {c.flag, path.string()});
                return run.result.status == 1 &&
                       run.result.stderrText == "could not write " + path.string() + ": No space left on device\n";
            };
            const bool failed = c.asPlainUser ? runUnprivileged(fails) == 0 : fails();
            const bool kept = FileIO::read(path) == c.earlier;
            if (!failed || !kept) std::fprintf(stderr, "%s: failed=%d kept=%d\n", c.file, failed, kept);
            ok = ok && failed && kept;
        }
        const auto left = std::distance(fs::directory_iterator(full), fs::directory_iterator());
        if (left != 4) std::fprintf(stderr, "%ld names left in the full folder\n", static_cast<long>(left));
        return ok && left == 4;
    });
    if (status == cannotMount) GTEST_SKIP() << "no private mount namespace can be made here";
    EXPECT_EQ(status, 0);
}

}  // namespace
