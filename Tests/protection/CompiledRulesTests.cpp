#include "protection/CompiledRules.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>

#include "base/FileIO.h"
#include "base/Text.h"
#include "fixtures/FakeHome.h"
#include "protection/ThreatScanner.h"
#include "support/ScriptedRunner.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

const char* indexJson = R"({"rules": [
  {"rule": "Planted_Backdoor", "kind": "malware", "family": "Planted", "source": "test", "license": "MIT"}
]})";

const char* ruleText = R"rules(rule Planted_Backdoor
{
    strings:
        $a = "planted-backdoor-marker"
    condition:
        $a
}
)rules";

// What the scripted compiler writes for the rule files of `args` (each
// "name:file"), and what the scripted matcher finds with them in any sample:
// their names and texts.
std::string compiledFrom(const std::vector<std::string>& args, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        const auto colon = args[i].find(':');
        out += args[i].substr(0, colon) + "=" + FileIO::read(args[i].substr(colon + 1)).value_or("?") + ";";
    }
    return out;
}

// A matcher and its compiler answered by script: both tell `version`, the
// compiler "compiles" by writing the texts it was given, and the matcher
// names each file of a scan's list as read. Every command line is recorded,
// and so is what each run of the matcher was handed: the compiled file's
// content, or the rule files by their namespaces.
struct Tools {
    fs::path engine, compiler;
    std::string version = "4.2.3";
    int compileStatus = 0;
    std::string compilerVersion;
    std::vector<std::string> handed;
    std::vector<std::string> lines;
    // The time each command of `lines` was allowed.
    std::vector<double> limits;
    std::mutex lock;

    Tools(fs::path engine, fs::path compiler) : engine(std::move(engine)), compiler(std::move(compiler)) {}

    Environment::RunnerFor runners() {
        return answering([this](const std::string& path, const std::vector<std::string>& args, double timeout,
                                const std::shared_ptr<StopFlag>&) {
            std::lock_guard hold(lock);
            lines.push_back(ScriptedRunner::Call{path, args}.text());
            limits.push_back(timeout);
            if (args == std::vector<std::string>{"--version"}) {
                const bool own = path == compiler.string() && !compilerVersion.empty();
                return ShellResult{(own ? compilerVersion : version) + "\n", "", 0, false};
            }
            if (path == compiler.string()) {
                if (compileStatus == 0) FileIO::writeAtomically(args.back(), compiledFrom(args, 1, args.size() - 1), false);
                return ShellResult{"", "", compileStatus, false};
            }
            const auto loads = std::find(args.begin(), args.end(), "-C");
            const auto at = std::find(args.begin(), args.end(), "--scan-list");
            if (loads != args.end()) {
                handed.push_back("compiled " + FileIO::read(*(loads + 1)).value_or("<unreadable>"));
            } else {
                handed.emplace_back();
                for (auto it = at + 1; it + 1 != args.end(); ++it)
                    handed.back() += (it->rfind("read:", 0) == 0 ? std::string("read") : *it) + " ";
            }
            std::string out;
            const std::string list = FileIO::read(args.back()).value_or("");
            for (auto file : Text::pieces(list, '\n')) out += std::string(ThreatScanner::readRule) + " " + std::string(file) + "\n";
            return ShellResult{out, "", 0, false};
        });
    }
    std::size_t compiles() const {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.rfind(compiler.string() + " -w ", 0) == 0; });
    }
};

class Compiled : public ::testing::Test {
protected:
    FakeHome home;
    Tools tools{home / "bin/yara", home / "bin/yarac"};
    ThreatScanner scanner{tools.engine, home / "rules/threat-rules.yar", {}, std::nullopt};

    void SetUp() override {
        home.text("rules/threat-rules.yar", "rule A { condition: true }\n");
        for (int i = 0; i < 600; ++i) home.text("Downloads/f" + std::to_string(i), "");
        scanner.compiler = tools.compiler;
        scanner.mostFilesPerRun = 100;
    }
    ThreatScan scan() {
        tools.lines.clear();
        tools.limits.clear();
        tools.handed.clear();
        return scanner.scan({home.path("Downloads")}, {}, false, nullptr, Clock::time_point{}, tools.runners());
    }
};

const std::string readRules = std::string("rule ") + ThreatScanner::readRule + " { condition: true }\n";

// Every run of a scan loads the rules the scan compiled; the next scan
// compiles them again, as nothing is kept between scans.
TEST_F(Compiled, AScanCompilesItsRulesOnceForAllItsRuns) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const auto result = scan();
        EXPECT_EQ(result.state, ThreatScan::State::ran);
        EXPECT_EQ(result.read, 600);
        EXPECT_EQ(tools.compiles(), 1u);
        ASSERT_GT(tools.handed.size(), 1u);
        for (const auto& handed : tools.handed)
            EXPECT_EQ(handed, "compiled kelvra=rule A { condition: true }\n;read=" + readRules + ";");
    }
}

// Asking the tools their versions and compiling takes no more than the scan's
// own limit, and a matcher no more than what is left of it and the margin
// by which it ends by itself.
TEST_F(Compiled, MakingTheRulesReadyKeepsTheScansTimeLimit) {
    scanner.timeout = 5;
    scan();
    ASSERT_FALSE(tools.lines.empty());
    for (std::size_t i = 0; i < tools.lines.size(); ++i) {
        SCOPED_TRACE(tools.lines[i]);
        const bool matcher = tools.lines[i].rfind(tools.engine.string() + " -w ", 0) == 0;
        EXPECT_LE(tools.limits[i], matcher ? scanner.timeout + 10 : scanner.timeout);
    }
}

TEST_F(Compiled, TheMatcherCompilesTheRuleFilesWhenNoCompiledRulesCanBeHad) {
    const std::string ruleFiles = "kelvra:" + home.path("rules/threat-rules.yar") + " read ";
    struct Case {
        const char* what;
        std::function<void()> change;
        bool compiles;
    };
    const Case cases[] = {
        {"the compiler fails", [&] { tools.compileStatus = 1; }, true},
        {"the compiler is of another version", [&] { tools.compilerVersion = "3.11.0"; }, false},
        {"no compiler", [&] { scanner.compiler.reset(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        const auto result = scan();
        EXPECT_EQ(result.state, ThreatScan::State::ran);
        EXPECT_EQ(tools.compiles(), c.compiles ? 1u : 0u);
        ASSERT_FALSE(tools.handed.empty());
        for (const auto& handed : tools.handed) EXPECT_EQ(handed, ruleFiles);
        tools.compileStatus = 0;
        tools.compilerVersion.clear();
        scanner.compiler = tools.compiler;
    }
}

// The compiled rules in the scan's own folder hold the rules' strings: a
// scan that reaches that folder does not report them.
TEST(CompiledRulesMatcher, TheRealMatcherFindsWithCompiledRulesAndNeverMatchesThem) {
    if (::access("/usr/bin/yara", X_OK) != 0 || ::access("/usr/bin/yarac", X_OK) != 0)
        GTEST_SKIP() << "yara is not installed";
    FakeHome home;
    home.text("Resources/threat-rules.yar", ruleText);
    home.text("Resources/threat-rules.json", indexJson);
    const std::string planted = home.text("Downloads/bad", "planted-backdoor-marker").string();
    const auto built = ThreatScanner::bundled(std::nullopt, home / "Resources", home / "no-xprotect");
    ASSERT_TRUE(built);
    EXPECT_EQ(built->compiler, fs::path("/usr/bin/yarac"));
    const std::string temporary = home.folder("tmp").string();
    const char* before = std::getenv("TMPDIR");
    const std::string kept = before ? before : "";
    ::setenv("TMPDIR", temporary.c_str(), 1);
    const auto result = built->scan({home.path("Downloads"), temporary}, {}, false, nullptr, Clock::time_point{},
                                    Environment::shellRunners());
    if (before)
        ::setenv("TMPDIR", kept.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(result.state, ThreatScan::State::ran);
    ASSERT_EQ(result.matches.size(), 1u);
    EXPECT_EQ(result.matches[0].path, planted);
}

}  // namespace
