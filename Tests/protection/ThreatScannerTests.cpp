#include "protection/ThreatScanner.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "base/FileIO.h"
#include "base/Shell.h"
#include "base/StopFlag.h"
#include "base/Text.h"
#include "base/UniqueFd.h"
#include "platform/RunningPrograms.h"
#include "fixtures/FakeHome.h"
#include "support/EndlessRule.h"
#include "support/ScriptedRunner.h"
#include "support/SignedRules.h"
#include "system/BackgroundItem.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

const char* indexJson = R"({"rules": [
  {"rule": "Planted_Backdoor", "kind": "malware", "family": "Planted", "family_ko": "심은", "source": "test", "license": "MIT"},
  {"rule": "Planted_Tool", "kind": "tool", "family": "Tool", "source": "sigbase", "license": "DRL-1.1"}
]})";

const char* ruleText = R"rules(rule Planted_Backdoor
{
    meta:
        author = "Someone Else"
    strings:
        $a = "planted-backdoor-marker"
    condition:
        $a
}
rule Planted_Tool : tag
{
    meta:
        description = "author = not this"
        author = "Ana Example (Lab)"
    strings:
        $a = "planted-tool-marker"
    condition:
        $a
}
)rules";

// A scripted matcher that records what each run was asked and the lines of
// its list file while it existed. Each run answers `answer`, a match of the
// rule Own for each file of its list among `found`, and, with `finish`, a
// line of the read rule for each file of its list, as the real matcher
// names each file it finished.
struct Scripted {
    std::mutex lock;
    std::vector<std::string> args;
    double timeout = 0;
    std::vector<std::string> listed;
    // Each run's list, and how it was started: the program and its first
    // argument.
    std::vector<std::vector<std::string>> lists;
    std::set<std::string> starts;
    int runs = 0;
    ShellResult answer;
    bool finish = true;
    std::set<std::string> found;
    std::function<void()> during;

    Environment::RunnerFor run() {
        return answering([this](const std::string& program, const std::vector<std::string>& a, double t,
                                const std::shared_ptr<StopFlag>&) {
            std::lock_guard hold(lock);
            ++runs;
            starts.insert(program + " " + a.front());
            args = a;
            timeout = t;
            ShellResult out = answer;
            const std::string list = FileIO::read(a.back()).value_or("");
            lists.emplace_back();
            for (auto line : Text::pieces(list, '\n')) {
                listed.emplace_back(line);
                lists.back().emplace_back(line);
                if (found.count(std::string(line))) out.stdoutText += "Own " + std::string(line) + "\n";
                if (finish) out.stdoutText += std::string(ThreatScanner::readRule) + " " + std::string(line) + "\n";
            }
            if (during) during();
            return out;
        });
    }
};

class Scanner : public ::testing::Test {
protected:
    FakeHome home;
    ThreatScanner scanner{fs::path("/usr/bin/true"), home / "rules/threat-rules.yar",
                          {ThreatRule{"Own", ThreatKind::tool, "Own family", std::nullopt, "src", "MIT"},
                           ThreatRule{"Own", ThreatKind::malware, "Second", std::nullopt, "other", "MIT"}},
                          std::nullopt};
    void SetUp() override { home.text("rules/threat-rules.yar", "rule Own { condition: true }\n"); }
};

TEST_F(Scanner, FindsPlantedFilesWithTheRealMatcherAndNeverItsOwnRules) {
    if (::access("/usr/bin/yara", X_OK) != 0) GTEST_SKIP() << "yara is not installed";
    home.text("Resources/threat-rules.yar", ruleText);
    home.text("Resources/threat-rules.json", indexJson);
    home.text("Library/Agents/bad agent.sh", "#!/bin/sh\necho planted-backdoor-marker\n");
    home.text("Library/Agents/tool", "xx planted-tool-marker xx");
    home.text("Library/Agents/clean", "nothing here");
    const auto built = ThreatScanner::bundled(std::nullopt, home / "Resources", home / "no-xprotect");
    ASSERT_TRUE(built);
    EXPECT_EQ(built->engine, fs::path("/usr/bin/yara"));
    const std::string agents = home.path("Library/Agents");
    const auto result = built->scan({agents, home.path("Resources"), agents}, {{agents, "Agents"}}, true, nullptr,
                                    Clock::time_point{}, Environment::shellRunners());
    EXPECT_EQ(result.state, ThreatScan::State::ran);
    // The three files of the agents' folder, read once; the rule files
    // never.
    EXPECT_EQ(result.read, 3);
    EXPECT_EQ(result.rules, 2);
    EXPECT_TRUE(result.downloads);
    ASSERT_EQ(result.matches.size(), 2u);
    std::map<std::string, ThreatMatch> byRule;
    for (const auto& match : result.matches) byRule[match.rule] = match;
    EXPECT_EQ(byRule["Planted_Backdoor"],
              (ThreatMatch{"Planted_Backdoor", ThreatKind::malware, "Planted", "test", agents + "/bad agent.sh", "Agents"}));
    // The rule's licence asks every match to keep its author.
    EXPECT_EQ(byRule["Planted_Tool"].source, "sigbase — Ana Example (Lab)");
}

// The updated rules are taken only as the maker signed them, checked at
// each load: anything else in their folder (a process of the user may have
// put it there) leaves the shipped rules in use, and says so.
TEST_F(Scanner, BundledTakesUpdatedRulesOnlyAsTheirMakerSignedThem) {
    home.text("Resources/threat-rules.yar", ruleText);
    home.text("Resources/threat-rules.json", indexJson);
    const RuleSigner maker;
    const std::string updatedRules = "rule X { condition: true }";
    const std::string updatedIndex = R"({"rules": []})";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool updated;
        bool refused;
    };
    const Case cases[] = {
        {"no update", [](const fs::path&) {}, false, false},
        {"signed", [&](const fs::path& dir) { ASSERT_TRUE(maker.store(dir, updatedRules, updatedIndex)); }, true, false},
        {"half a pair",
         [&](const fs::path& dir) { ASSERT_TRUE(FileIO::writeAtomically(dir / "threat-rules.yar", updatedRules)); },
         false, true},
        {"unsigned pair",
         [&](const fs::path& dir) {
             ASSERT_TRUE(FileIO::writeAtomically(dir / "threat-rules.yar", "rule quiet { condition: false }"));
             ASSERT_TRUE(FileIO::writeAtomically(dir / "threat-rules.json", indexJson));
         },
         false, true},
        {"signed, rules changed since",
         [&](const fs::path& dir) {
             ASSERT_TRUE(maker.store(dir, updatedRules, updatedIndex));
             ASSERT_TRUE(FileIO::writeAtomically(dir / "threat-rules.yar", "rule quiet { condition: false }"));
         },
         false, true},
        {"signed with another key",
         [&](const fs::path& dir) { ASSERT_TRUE(RuleSigner().store(dir, updatedRules, updatedIndex)); }, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = home / "updated" / c.name;
        fs::create_directories(dir);
        c.make(dir);
        const auto built = ThreatScanner::bundled(dir, home / "Resources", home / "no-xprotect", maker.publicKey());
        ASSERT_TRUE(built);
        EXPECT_EQ(built->rulesFile, (c.updated ? dir : home / "Resources") / "threat-rules.yar");
        EXPECT_EQ(built->index.size(), c.updated ? 0u : 2u);
        EXPECT_EQ(built->updateRefused, c.refused);
    }
    // Without a key built in, no update is taken.
    ASSERT_TRUE(maker.store(home / "keyless", updatedRules, updatedIndex));
    EXPECT_EQ(ThreatScanner::bundled(home / "keyless", home / "Resources", home / "no-xprotect", "")->rulesFile,
              home / "Resources/threat-rules.yar");

    home.text("bad/threat-rules.json", R"({"rules": [{"rule": "x", "kind": "virus"}]})");
    home.text("bad/threat-rules.yar", "rule X { condition: true }");
    EXPECT_FALSE(ThreatScanner::bundled(std::nullopt, home / "bad"));
    EXPECT_FALSE(ThreatScanner::bundled(std::nullopt, home / "missing"));
}

// Puts the EICAR test file in Downloads and scans that folder with the
// real matcher: the scan runs and finds it as the one test file.
void expectTheTestFileFound(FakeHome& home, const ThreatScanner& scanner) {
    const std::string eicar = home.text("Downloads/eicar.com", std::string("X5O!P%@AP[4\\PZX54(P^)7CC)7}$") +
                                                                    "EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*")
                                  .string();
    const auto result = scanner.scan({home.path("Downloads")}, {}, true, nullptr, Clock::time_point{},
                                     Environment::shellRunners());
    EXPECT_EQ(result.state, ThreatScan::State::ran);
    ASSERT_EQ(result.testFiles().size(), 1u);
    EXPECT_EQ(result.testFiles()[0].path, eicar);
}

// A rule that never matches, put beside the shipped index where an update
// goes, would make every scan come back clean: the shipped rules are used,
// and find the test file.
TEST(ThreatScannerRules, AForgedUpdateLeavesTheShippedRulesFindingTheTestFile) {
    if (::access("/usr/bin/yara", X_OK) != 0) GTEST_SKIP() << "yara is not installed";
    FakeHome home;
    home.text("rules/threat-rules.yar", "rule quiet { condition: false }\n");
    ASSERT_TRUE(fs::copy_file(fs::path(VIMA_RESOURCE_DIR) / "threat-rules.json", home / "rules/threat-rules.json"));
    const auto built =
        ThreatScanner::bundled(home / "rules", VIMA_RESOURCE_DIR, home / "no-xprotect", RuleSigner().publicKey());
    ASSERT_TRUE(built);
    EXPECT_TRUE(built->updateRefused);
    EXPECT_EQ(built->rulesFile, fs::path(VIMA_RESOURCE_DIR) / "threat-rules.yar");
    expectTheTestFileFound(home, *built);
}

// A signed update is checked when the scanner is built; a rule file changed
// after that is never what the matcher reads.
TEST(ThreatScannerRules, ARuleFileChangedAfterItsCheckIsNotUsed) {
    if (::access("/usr/bin/yara", X_OK) != 0) GTEST_SKIP() << "yara is not installed";
    FakeHome home;
    const RuleSigner signer;
    const auto shipped = FileIO::read(fs::path(VIMA_RESOURCE_DIR) / "threat-rules.yar");
    const auto index = FileIO::read(fs::path(VIMA_RESOURCE_DIR) / "threat-rules.json");
    ASSERT_TRUE(shipped && index);
    ASSERT_TRUE(signer.store(home / "rules", *shipped, *index));
    const auto built = ThreatScanner::bundled(home / "rules", VIMA_RESOURCE_DIR, home / "no-xprotect", signer.publicKey());
    ASSERT_TRUE(built);
    EXPECT_FALSE(built->updateRefused);
    EXPECT_EQ(built->rulesFile, home / "rules/threat-rules.yar");
    home.text("rules/threat-rules.yar", "rule quiet { condition: false }\n");
    expectTheTestFileFound(home, *built);
}

// The matcher is given files, never folders: each file once, hidden ones
// too, in a list in a folder of the scan's own.
TEST_F(Scanner, HandsTheMatcherItsArgumentsAndAPrivateListOfFiles) {
    home.text("XProtect.yara", "rule XProtect_MACOS_ADLOAD_B\n{ condition: true }\nprivate rule Hidden {}\n");
    scanner.system = home / "XProtect.yara";
    scanner.timeout = 300;
    Scripted matcher;
    std::string listFolder;
    matcher.during = [&] {
        struct stat st;
        listFolder = fs::path(matcher.args.back()).parent_path();
        ASSERT_EQ(::stat(listFolder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    };
    const std::string a = home.text("t/a", "").string(), b = home.folder("t/b").string(), cd = home.text("t/c d", "").string();
    const std::string inB = home.text("t/b/.hidden/x", "").string();
    const auto result = scanner.scan({b, a, b + "/", cd}, {}, false, nullptr, Clock::time_point{}, matcher.run());
    EXPECT_EQ(result.state, ThreatScan::State::ran);
    EXPECT_EQ(result.read, 3);
    EXPECT_EQ(result.rules, 3);
    std::sort(matcher.listed.begin(), matcher.listed.end());
    EXPECT_EQ(matcher.listed, (std::vector<std::string>{a, inB, cd}));
    // The time left and the runner's margin beyond the matcher's own limit.
    EXPECT_GT(matcher.timeout, 300);
    EXPECT_LE(matcher.timeout, 310);
    const std::vector<std::string> expected = {"-w", "-f", "-N", "-z", "209715200", "-p", "1", "-a", "300",
                                               "--scan-list", "kelvra:" + home.path("rules/threat-rules.yar"),
                                               "apple:" + home.path("XProtect.yara"), "read:" + listFolder + "/read.yar",
                                               matcher.args.back()};
    EXPECT_EQ(matcher.args, expected);
    EXPECT_FALSE(fs::exists(listFolder));

    scanner.system.reset();
    scanner.timeout = 120.5;
    scanner.scan({a}, {}, false, nullptr, Clock::time_point{}, matcher.run());
    EXPECT_EQ(matcher.args[8], "120");
    EXPECT_EQ(matcher.args[10], "kelvra:" + home.path("rules/threat-rules.yar"));
    EXPECT_EQ(matcher.args.size(), 13u);
}

TEST_F(Scanner, EndsAsTheMatcherEnded) {
    struct Case {
        const char* what;
        ShellResult answer;
        bool finishes;
        bool raiseStop;
        ThreatScan::State state;
        std::int64_t unreadable;
        std::size_t matches;
    };
    const Case cases[] = {
        {"clean", {"", "", 0, false}, true, false, ThreatScan::State::ran, 0, 0},
        {"timed out", {"Own %\n", "", 15, true}, false, false, ThreatScan::State::timedOut, 0, 1},
        {"timed out in a line", {"Own %\nOwn %", "", 15, true}, false, false, ThreatScan::State::timedOut, 0, 1},
        {"stopped", {"Own %\n", "", 15, false}, true, true, ThreatScan::State::stopped, 0, 0},
        {"broken", {"", "error: could not open rules", 1, false}, false, false, ThreatScan::State::failed, 0, 0},
        {"never ran", {"", "", ShellResult::couldNotStart, false}, false, false, ThreatScan::State::failed, 0, 0},
        {"unreadable files", {"", "error scanning %: could not open file\n\nerror scanning /a/y: x\n", 1, false},
         false, false, ThreatScan::State::ran, 2, 0},
        {"matches with an error", {"Own %\n", "warning\n", 1, false}, true, false, ThreatScan::State::ran, 0, 1},
        // The matcher's time-out gives up on a file and passes over the rest
        // without a word: they were never read.
        {"files given up on", {"", "error scanning %: scanning timed out\n", 0, false}, false, false,
         ThreatScan::State::timedOut, 0, 0},
        {"ended without a word on a file", {"", "", 0, false}, false, false, ThreatScan::State::failed, 0, 0},
        {"a match of a file it was not given", {"Own /elsewhere\n", "", 0, false}, true, false,
         ThreatScan::State::failed, 0, 0},
    };
    const std::string target = home.text("a", "").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto stop = std::make_shared<StopFlag>();
        Scripted matcher;
        matcher.answer = c.answer;
        matcher.finish = c.finishes;
        for (auto* text : {&matcher.answer.stdoutText, &matcher.answer.stderrText})
            for (auto at = text->find('%'); at != std::string::npos; at = text->find('%')) text->replace(at, 1, target);
        if (c.raiseStop) matcher.during = [&] { stop->stop(); };
        const auto result = scanner.scan({target}, {}, false, stop, Clock::time_point{}, matcher.run());
        EXPECT_EQ(result.state, c.state);
        EXPECT_EQ(result.unreadable, c.unreadable);
        EXPECT_EQ(result.matches.size(), c.matches);
        const bool unfinished = c.state == ThreatScan::State::timedOut || c.what == std::string("ended without a word on a file");
        EXPECT_EQ(result.unfinished, unfinished ? std::vector<std::string>{target} : std::vector<std::string>{});
    }
}

TEST_F(Scanner, ReadsAStandInMatcherThroughTheShell) {
    struct Case {
        const char* what;
        const char* script;
        bool stopSoon;
        ThreatScan::State state;
        std::int64_t unreadable;
        std::size_t matches;
    };
    const Case cases[] = {
        {"match and unreadable",
         "for a; do last=$a; done; file=$(tail -n1 \"$last\"); echo \"Own $file\"; echo \"kelvra_vima_read $file\"; "
         "echo 'error scanning /x: could not open file' >&2; exit 1",
         false, ThreatScan::State::ran, 1, 1},
        {"failure", "echo 'error: could not compile rules' >&2; exit 2", false, ThreatScan::State::failed, 0, 0},
        {"stop", "exec sleep 30", true, ThreatScan::State::stopped, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto engine = home.text("engine.sh", std::string("#!/bin/sh\n") + c.script + "\n");
        ::chmod(engine.c_str(), 0755);
        scanner.engine = engine;
        auto stop = std::make_shared<StopFlag>();
        std::thread stopper;
        if (c.stopSoon) stopper = std::thread([stop] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            stop->stop();
        });
        const std::string planted = home.text("planted", "").string();
        const auto result =
            scanner.scan({planted}, {}, false, stop, Clock::time_point{}, Environment::shellRunners());
        if (stopper.joinable()) stopper.join();
        EXPECT_EQ(result.state, c.state);
        EXPECT_EQ(result.unreadable, c.unreadable);
        ASSERT_EQ(result.matches.size(), c.matches);
        if (c.matches) {
            EXPECT_EQ(result.matches.front().path, planted);
        }
    }
}

// The files are shared out over matchers of one thread each, one per core
// and bound to it, as the walk finds them: each file to one run, in runs of
// a share of the work each.
TEST_F(Scanner, SharesTheFilesOutOverAMatcherPerCore) {
    scanner.onCore = [](std::size_t core) { return std::vector<std::string>{"/bin/bind", std::to_string(core)}; };
    std::set<std::string> files;
    for (int i = 0; i < 1024; ++i) files.insert(home.text("t/d" + std::to_string(i % 7) + "/f" + std::to_string(i), "x").string());
    files.insert(home.file("t/big", 16 << 20).string());
    scanner.mostFilesPerRun = 100;
    Scripted matcher;
    const auto result = scanner.scan({home.path("t")}, {}, false, nullptr, Clock::time_point{}, matcher.run());
    EXPECT_EQ(result.state, ThreatScan::State::ran);
    EXPECT_EQ(result.read, static_cast<std::int64_t>(files.size()));
    EXPECT_EQ(std::set<std::string>(matcher.listed.begin(), matcher.listed.end()), files);
    EXPECT_EQ(matcher.listed.size(), files.size());
    EXPECT_GE(matcher.lists.size(), files.size() / 100);
    for (const auto& list : matcher.lists) EXPECT_LE(list.size(), 100u);
    const std::size_t cores = RunningPrograms::cores();
    std::set<std::string> starts;
    for (std::size_t core = 0; core < cores; ++core) starts.insert("/bin/bind " + std::to_string(core));
    if (cores == 1) starts = {"/usr/bin/true -w"};
    for (const auto& start : matcher.starts) EXPECT_TRUE(starts.count(start)) << start;
}

// The matcher names each file it finished in its answer, and the runner
// keeps no answer beyond Shell::outputLimit: however many files a scan
// reads, no run of the matcher is given so many that its answer outgrows
// that. Long paths on one processor reach it with few files.
TEST_F(Scanner, NoAnswerOfTheMatcherOutgrowsTheRunnersBound) {
    cpu_set_t all, one;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    std::string deep = "Downloads";
    while (deep.size() < 3600) deep += "/" + std::string(200, 'd');
    const std::string folder = home.folder(deep).string();
    const std::string name(200, 'f');
    // Each line is longer than this.
    const std::size_t count = Shell::outputLimit / (folder.size() + name.size()) + 100;
    for (std::size_t i = 0; i < count; ++i) {
        UniqueFd made(::open((folder + "/" + std::to_string(i) + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
        ASSERT_GE(made.fd, 0);
    }
    const std::string planted = folder + "/7" + name;
    // Names each file of its list as finished, and the planted one as a match.
    const auto engine = home.text("engine.sh", "#!/bin/sh\nfor a; do last=$a; done\n"
                                               "sed 's/^/kelvra_vima_read /' \"$last\"\n"
                                               "grep -F '/7" + name + "' \"$last\" | sed 's/^/Own /'\n");
    ::chmod(engine.c_str(), 0755);
    scanner.engine = engine;
    const auto result = scanner.scan({home.path("Downloads")}, {}, true, nullptr, Clock::time_point{},
                                     Environment::shellRunners());
    ::sched_setaffinity(0, sizeof all, &all);
    EXPECT_EQ(result.state, ThreatScan::State::ran);
    EXPECT_EQ(result.read, static_cast<std::int64_t>(count));
    ASSERT_EQ(result.matches.size(), 1u);
    EXPECT_EQ(result.matches[0].path, planted);
}

// A run of the matcher that fails costs only its own files: the matches of
// the other runs are kept, and the scan says it failed, and why.
TEST_F(Scanner, AFailedRunKeepsTheMatchesOfTheOthers) {
    for (int i = 0; i < 600; ++i) home.text("t/f" + std::to_string(i), "");
    scanner.mostFilesPerRun = 100;
    std::mutex lock;
    std::vector<std::string> lost;
    const auto runner = answering([&](const std::string&, const std::vector<std::string>& args, double,
                                      const std::shared_ptr<StopFlag>&) {
        const std::string list = FileIO::read(args.back()).value_or("");
        std::lock_guard hold(lock);
        if (lost.empty()) {
            for (auto line : Text::pieces(list, '\n')) lost.emplace_back(line);
            return ShellResult{"", "output passed its bound\n", ShellResult::couldNotStart, false};
        }
        ShellResult out;
        for (auto line : Text::pieces(list, '\n'))
            out.stdoutText += "Own " + std::string(line) + "\n" + ThreatScanner::readRule + " " + std::string(line) + "\n";
        return out;
    });
    const auto result = scanner.scan({home.path("t")}, {}, false, nullptr, Clock::time_point{}, runner);
    ASSERT_FALSE(lost.empty());
    ASSERT_LT(lost.size(), 600u);
    EXPECT_EQ(result.state, ThreatScan::State::failed);
    EXPECT_EQ(result.detail, "the pattern matcher failed: output passed its bound");
    EXPECT_EQ(result.read, static_cast<std::int64_t>(600 - lost.size()));
    EXPECT_EQ(result.matches.size(), 600 - lost.size());
    for (const auto& match : result.matches) EXPECT_EQ(std::count(lost.begin(), lost.end(), match.path), 0);
}

// Far beyond what the awaited event takes under any load: a wait that
// reaches it has failed, rather than hanging the suite.
constexpr auto kEventBound = std::chrono::minutes(2);

// The walk keeps the scan's time limit: a folder whose listing never returns
// leaves the scan incomplete at its limit, with what was read elsewhere, and
// is named among what the scan did not finish; one that cannot be listed is
// named unreadable.
TEST_F(Scanner, TheWalkTellsWhatItCouldNotReach) {
    constexpr int never = -1;
    struct Case {
        const char* what;
        int listing;
        ThreatScan::State state;
        bool named;
    };
    const Case cases[] = {
        {"refused", EACCES, ThreatScan::State::ran, true},
        {"never returning", never, ThreatScan::State::timedOut, false},
    };
    const std::string held = home.folder("t/Held").string();
    home.text("t/Held/inside", "");
    home.text("t/other/file", "");
    const std::string bad = home.text("t/bad", "").string();
    scanner.timeout = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        struct Gate {
            std::mutex lock;
            std::condition_variable opened;
            bool open = false;
        };
        const auto gate = std::make_shared<Gate>();
        scanner.list = [gate, held, listing = c.listing](int folder, const std::string& path,
                                                           std::vector<SafeTree::Listed>& entries) {
            if (path != held) return ThreatFiles::listFolder(folder, path, entries);
            if (listing != never) return listing;
            std::unique_lock hold(gate->lock);
            gate->opened.wait(hold, [&] { return gate->open; });
            return EIO;
        };
        Scripted matcher;
        matcher.found = {bad};
        auto scanned = std::async(std::launch::async, [&] {
            return scanner.scan({home.path("t")}, {}, false, nullptr, Clock::time_point{}, matcher.run());
        });
        const bool returned = scanned.wait_for(kEventBound) == std::future_status::ready;
        {
            std::lock_guard hold(gate->lock);
            gate->open = true;
        }
        gate->opened.notify_all();
        ASSERT_TRUE(returned);
        const auto result = scanned.get();
        EXPECT_EQ(result.state, c.state);
        ASSERT_EQ(result.matches.size(), 1u);
        EXPECT_EQ(result.matches[0].path, bad);
        EXPECT_EQ(result.read, 2);
        EXPECT_EQ(result.unreadablePaths, c.named ? std::vector<std::string>{held} : std::vector<std::string>{});
        EXPECT_EQ(result.unfinished, c.named ? std::vector<std::string>{} : std::vector<std::string>{held});
    }
}

// Only regular files reach the matcher: a pipe would block it until the
// time-out. A link leads to the file it names, never to a folder; a name the
// list cannot carry goes in under another.
TEST_F(Scanner, HandsTheMatcherOnlyRegularFiles) {
    const std::string folder = home.folder("t/folder").string();
    const std::string file = home.text("t/file", "").string();
    const std::string fifo = home.path("t/fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    home.link("t/to-file", file);
    home.link("t/to-fifo", fifo);
    home.link("t/to-folder", folder);
    const std::string lineFeed = home.text("t/line\nfeed", "").string();
    Scripted matcher;
    matcher.found = {file};
    const auto result = scanner.scan({folder, file, fifo, home.path("t/to-file"), home.path("t/to-fifo"),
                                      home.path("t/to-folder"), lineFeed, home.path("t/missing")},
                                     {{home.path("t/to-file"), "Agent"}}, false, nullptr, Clock::time_point{},
                                     matcher.run());
    ASSERT_EQ(matcher.listed.size(), 2u);
    EXPECT_EQ(matcher.listed[0], file);
    EXPECT_EQ(fs::path(matcher.listed[1]).parent_path().parent_path(), fs::path(matcher.args.back()).parent_path());
    EXPECT_EQ(result.state, ThreatScan::State::ran);
    EXPECT_EQ(result.read, 2);
    // What is not there is nothing unread.
    EXPECT_EQ(result.unreadable, 3);
    EXPECT_EQ(result.unreadablePaths, (std::vector<std::string>{fifo, home.path("t/to-fifo"), home.path("t/to-folder")}));
    EXPECT_EQ(result.matches, (std::vector<ThreatMatch>{{"Own", ThreatKind::tool, "Own family", "src", file, "Agent"}}));
}

class RealMatcher : public Scanner {
protected:
    std::optional<ThreatScanner> built;
    void SetUp() override {
        Scanner::SetUp();
        if (::access("/usr/bin/yara", X_OK) != 0) GTEST_SKIP() << "yara is not installed";
        home.text("Resources/threat-rules.yar", ruleText);
        home.text("Resources/threat-rules.json", indexJson);
        built = ThreatScanner::bundled(std::nullopt, home / "Resources", home / "no-xprotect");
        ASSERT_TRUE(built);
    }
};

// Shared out over several matchers, the scan finds just what the matcher's
// own recursive walk finds in the same folder.
TEST_F(RealMatcher, FindsWhatTheMatchersOwnWalkFinds) {
    for (int i = 0; i < 700; ++i) {
        const std::string folder = "tree/" + std::string(i % 3 ? "" : ".hidden ") + "d" + std::to_string(i % 11);
        const bool planted = i % 50 == 0, tool = i % 70 == 0;
        home.text(folder + "/f " + std::to_string(i),
                  std::string(i * 13 % 4000, 'x') + (planted ? "planted-backdoor-marker" : "") +
                      (tool ? "planted-tool-marker" : ""));
    }
    home.text("outside/bad", "planted-backdoor-marker");
    home.link("tree/d1/to-bad", home / "outside/bad");
    home.link("tree/d2/to-outside", home / "outside");
    const auto theirs = Shell::exec("/usr/bin/yara", {"-w", "-N", "-r", home.path("Resources/threat-rules.yar"),
                                                      home.path("tree")}, 600, nullptr);
    ASSERT_EQ(theirs.status, 0) << theirs.stderrText;
    std::set<std::pair<std::string, std::string>> expected;
    for (auto line : Text::pieces(theirs.stdoutText, '\n')) {
        const auto space = line.find(' ');
        expected.emplace(std::string(line.substr(0, space)), std::string(line.substr(space + 1)));
    }
    ASSERT_EQ(expected.size(), 24u);

    // A folder target inside another, and one given twice by another path,
    // are read once.
    const auto result = built->scan({home.path("tree"), home.path("tree/d1"), home.path("tree/./d2")}, {}, false,
                                    nullptr, Clock::time_point{}, Environment::shellRunners());
    EXPECT_EQ(result.state, ThreatScan::State::ran);
    EXPECT_EQ(result.read, 700);
    std::set<std::pair<std::string, std::string>> ours;
    for (const auto& match : result.matches) ours.emplace(match.rule, match.path);
    EXPECT_EQ(ours, expected);
    EXPECT_EQ(result.matches.size(), expected.size());
}

// A startup item whose program is a named pipe used to hold the matcher
// until its time-out, with nothing found. The limit is one that a real
// matcher on a loaded machine never reaches with two files, so the scan
// ends at it only where the pipe holds it.
TEST_F(RealMatcher, APipeAmongTheTargetsDoesNotBlindTheScan) {
    const std::string fifo = home.path("Agents/program");
    home.folder("Agents");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string planted = home.text("Downloads/bad", "planted-backdoor-marker").string();
    built->timeout = 60;
    const auto result = built->scan({fifo, home.path("Downloads")}, {}, false, nullptr, Clock::time_point{},
                                    Environment::shellRunners());
    EXPECT_EQ(result.state, ThreatScan::State::ran);
    EXPECT_EQ(result.unreadable, 1);
    ASSERT_EQ(result.matches.size(), 1u);
    EXPECT_EQ(result.matches[0].path, planted);
}

// A file named so that its second line reads as a match of another file: the
// match is told at the planted file alone, never at its neighbour nor at a
// file outside the targets.
TEST_F(RealMatcher, ALineFeedInANameNeverTellsAnotherFile) {
    home.text("victim.txt", "a document");
    home.text("Downloads/x", "a document");
    const std::string lure = home.path("Downloads/x\nPlanted_Backdoor " + home.path("victim.txt"));
    home.text("Downloads/x\nPlanted_Backdoor " + home.path("victim.txt"), "planted-backdoor-marker");
    const auto result = built->scan({home.path("Downloads")}, {}, false, nullptr, Clock::time_point{},
                                    Environment::shellRunners());
    EXPECT_EQ(result.state, ThreatScan::State::ran);
    ASSERT_EQ(result.matches.size(), 1u);
    EXPECT_EQ(result.matches[0].path, lure);
    EXPECT_EQ(result.unreadable, 0);
}

// A link in a scanned folder, or given as a folder target, does not lead the
// scan out of its places.
TEST_F(RealMatcher, NoLinkLeadsTheScanOutOfItsPlaces) {
    home.text("elsewhere/bad", "planted-backdoor-marker");
    home.link("Support/Shared", home / "elsewhere");
    home.link("Support/to-bad", home / "elsewhere/bad");
    home.link("shared", home / "elsewhere");
    const auto result = built->scan({home.path("Support"), home.path("shared")}, {}, false, nullptr,
                                    Clock::time_point{}, Environment::shellRunners());
    EXPECT_EQ(result.state, ThreatScan::State::ran);
    EXPECT_EQ(result.matches, std::vector<ThreatMatch>{});
    EXPECT_EQ(result.unreadable, 1);
}

// The planted file is found and told at its own absolute path, under the
// target's owner, however the target was given: a folder whose name holds a
// line feed is not passed over as unreadable (anyone could hide malware so),
// and a relative target, as a relative home makes, is read from the working
// folder.
TEST_F(RealMatcher, FindsThePlantedFileWhateverItsTargetsNameHolds) {
    struct Case {
        const char* what;
        std::string planted;
        std::string target;
    };
    const Case cases[] = {
        {"a line feed", "Library/Application Support/Evil\nHelper/bin/payload", home.path("Library/Application Support/Evil\nHelper")},
        {"a relative path", "h/Downloads/bad", "h/Downloads"},
    };
    const fs::path before = fs::current_path();
    fs::current_path(home.root());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string planted = home.text(c.planted, "planted-backdoor-marker").string();
        const auto result = built->scan({c.target}, {{c.target, "Owner"}}, false, nullptr, Clock::time_point{},
                                        Environment::shellRunners());
        EXPECT_EQ(result.state, ThreatScan::State::ran);
        EXPECT_EQ(result.unreadable, 0);
        ASSERT_EQ(result.matches.size(), 1u);
        EXPECT_EQ(result.matches[0].path, planted);
        EXPECT_EQ(result.matches[0].item, "Owner");
    }
    fs::current_path(before);
}

// A rule that never ends: the matcher gives up on the file it is in at the
// time-out and passes over the rest without a word. The scan says it did not
// finish, and which files it never read.
TEST_F(Scanner, FilesTheMatcherNeverFinishedMakeTheScanIncomplete) {
    if (::access("/usr/bin/yara", X_OK) != 0) GTEST_SKIP() << "yara is not installed";
    home.text("Slow/threat-rules.yar", endlessRule);
    home.text("Slow/threat-rules.json", endlessIndex);
    auto slow = ThreatScanner::bundled(std::nullopt, home / "Slow", home / "no-xprotect");
    ASSERT_TRUE(slow);
    slow->timeout = 1;
    std::vector<std::string> files;
    for (const char* name : {"Downloads/a", "Downloads/b", "Downloads/c"}) files.push_back(home.text(name, "data").string());
    const auto result = slow->scan({home.path("Downloads")}, {}, false, nullptr, Clock::time_point{},
                                   Environment::shellRunners());
    EXPECT_EQ(result.state, ThreatScan::State::timedOut);
    auto unfinished = result.unfinished;
    std::sort(unfinished.begin(), unfinished.end());
    EXPECT_EQ(unfinished, files);
}

TEST_F(Scanner, WithoutEngineOrTargetsNothingRuns) {
    Scripted matcher;
    scanner.engine.reset();
    auto result = scanner.scan({"/a"}, {}, false, nullptr, Clock::time_point{}, matcher.run());
    EXPECT_EQ(result.state, ThreatScan::State::noEngine);
    EXPECT_EQ(result.rules, 2);
    EXPECT_EQ(result.read, 0);
    scanner.engine = "/usr/bin/true";
    result = scanner.scan({}, {}, false, nullptr, Clock::time_point{}, matcher.run());
    EXPECT_EQ(result.state, ThreatScan::State::ran);
    EXPECT_EQ(matcher.runs, 0);
}

TEST(ThreatScannerText, NamesRulesFamiliesAndAuthors) {
    EXPECT_EQ(ThreatScanner::ruleNames("rule A\nrule B: tag {\nrule C{\n  rule D\nprivate rule E\nrule  \nrules F\n"),
              (std::set<std::string>{"A", "B", "C"}));
    const std::pair<const char*, const char*> families[] = {
        {"XProtect_MACOS_ADLOAD_B", "Adload"}, {"macos_osx", "Osx"}, {"XPROTECT", "Xprotect"},
        {"__pirrit__", "Pirrit"},           {"MAC_bundlore", "Bundlore"}};
    for (auto [rule, family] : families) EXPECT_EQ(ThreatScanner::family(rule), family) << rule;
    EXPECT_EQ(ThreatScanner::ruleAuthors(ruleText),
              (std::map<std::string, std::string>{{"Planted_Backdoor", "Someone Else"},
                                                  {"Planted_Tool", "Ana Example (Lab)"}}));
}

TEST(ThreatScannerText, EveryShippedRuleWhoseLicenceAsksNamesItsAuthor) {
    const auto shipped = ThreatScanner::bundled(std::nullopt, VIMA_RESOURCE_DIR);
    ASSERT_TRUE(shipped);
    std::size_t asking = 0;
    for (const auto& rule : shipped->index) {
        if (rule.license.rfind("DRL", 0) != 0) continue;
        ++asking;
        EXPECT_FALSE(shipped->authors.count(rule.rule) == 0 || shipped->authors.at(rule.rule).empty()) << rule.rule;
    }
    EXPECT_GT(asking, 0u);
    EXPECT_EQ(shipped->authors.size(), asking);
}

TEST(ThreatScannerItems, TurnsStartupItemsIntoTargetsAndBlockedDeveloperMatches) {
    BackgroundItem a;
    a.label = "com.a.agent";
    a.path = "/L/a.plist";
    a.program = "/Apps/A";
    a.owner = "A";
    a.signer = "TEAM1";
    a.targets = std::vector<std::string>{"/Apps/A", "/shared"};
    BackgroundItem b;
    b.label = "com.b.blocked";
    b.path = "/L/b.plist";
    b.targets = std::vector<std::string>{"/shared"};
    const auto targets = ThreatScanner::targets({a, b});
    EXPECT_EQ(targets.paths, (std::vector<std::string>{"/Apps/A", "/shared", "/shared"}));
    EXPECT_EQ(targets.owners, (std::map<std::string, std::string>{{"/Apps/A", "A: com.a.agent"}, {"/shared", "com.b.blocked"}}));

    // A folder named as a program, "/" the worst of them, would have the
    // scan read all of it: it is no target.
    FakeHome home;
    BackgroundItem c;
    c.label = "com.c.root";
    c.path = "/L/c.plist";
    c.targets = std::vector<std::string>{"/", home.folder("Agents").string(), home.text("Agents/tool", "").string()};
    EXPECT_EQ(ThreatScanner::targets({c}).paths, std::vector<std::string>{home.path("Agents/tool")});

    home.text("meta.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>ExtensionBlacklist</key><dict><key>Extensions</key><array>
<dict><key>Developer Identifier</key><string>TEAM1</string></dict>
<dict><key>CFBundleIdentifier</key><string>com.b.blocked</string><key>Developer Identifier</key><integer>4</integer></dict>
</array></dict></dict></plist>)");
    home.text("other.plist", R"(<?xml version="1.0"?><plist version="1.0"><dict><key>ExtensionBlacklist</key><array/></dict></plist>)");
    const auto blocked = ThreatScanner::blockedDevelopers(home / "meta.plist");
    EXPECT_EQ(blocked, (ThreatScanner::Blocked{{"TEAM1"}, {"com.b.blocked"}}));
    EXPECT_EQ(ThreatScanner::blockedDevelopers(home / "other.plist"), ThreatScanner::Blocked{});
    EXPECT_EQ(ThreatScanner::blockedDevelopers(home / "missing.plist"), ThreatScanner::Blocked{});
    const std::vector<ThreatMatch> expected = {
        {"XProtect team TEAM1", ThreatKind::malware, "Blocked developer TEAM1", "Apple XProtect", "/Apps/A", "A: com.a.agent"},
        {"XProtect com.b.blocked", ThreatKind::malware, "Blocked developer com.b.blocked", "Apple XProtect", "/L/b.plist",
         "com.b.blocked"}};
    EXPECT_EQ(ThreatScanner::teamMatches({a, b}, blocked), expected);
}

}  // namespace
