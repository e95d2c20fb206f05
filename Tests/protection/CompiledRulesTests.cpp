#include "protection/CompiledRules.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>

#include "base/FileIO.h"
#include "fixtures/FakeHome.h"
#include "protection/ThreatRuleUpdate.h"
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

// A matcher and its compiler answered by script: both tell `version`, the
// compiler "compiles" by writing the texts it was given, the matcher
// records its arguments. Every command line is recorded.
struct Tools {
    fs::path engine, compiler;
    std::string version = "4.2.3";
    int compileStatus = 0;
    std::string compilerVersion;
    std::vector<std::string> scanArgs;
    std::vector<std::string> lines;
    std::mutex lock;

    Tools(fs::path engine, fs::path compiler) : engine(std::move(engine)), compiler(std::move(compiler)) {}

    Environment::RunnerFor runners() {
        return answering([this](const std::string& path, const std::vector<std::string>& args, double,
                                const std::shared_ptr<StopFlag>&) {
            std::lock_guard hold(lock);
            lines.push_back(ScriptedRunner::Call{path, args}.text());
            if (args == std::vector<std::string>{"--version"}) {
                const bool own = path == compiler.string() && !compilerVersion.empty();
                return ShellResult{(own ? compilerVersion : version) + "\n", "", 0, false};
            }
            if (path == compiler.string()) {
                std::string out;
                for (std::size_t i = 1; i + 1 < args.size(); ++i) {
                    const auto colon = args[i].find(':');
                    out += args[i].substr(0, colon) + "=" + FileIO::read(args[i].substr(colon + 1)).value_or("?") + ";";
                }
                if (compileStatus == 0) FileIO::writeAtomically(args.back(), out, false);
                return ShellResult{"", "", compileStatus, false};
            }
            scanArgs = args;
            return ShellResult{};
        });
    }
    bool compiled() const {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.rfind(compiler.string() + " -w ", 0) == 0; });
    }
};

class Compiled : public ::testing::Test {
protected:
    FakeHome home;
    fs::path cache = home / "Caches/Kelvra Vima";
    std::string target = home.text("Downloads/a", "").string();
    Tools tools{home / "bin/yara", home / "bin/yarac"};
    ThreatScanner scanner{tools.engine, home / "rules/threat-rules.yar", {}, std::nullopt};

    void SetUp() override {
        home.text("rules/threat-rules.yar", "rule A { condition: true }\n");
        scanner.compiler = tools.compiler;
        scanner.cache = cache;
    }
    ThreatScan scan() {
        tools.lines.clear();
        tools.scanArgs.clear();
        return scanner.scan({target}, {}, false, nullptr, Clock::time_point{}, tools.runners());
    }
    // The rules the matcher was handed: the compiled file's content, or the
    // rule files by their namespaces.
    std::string handed() const {
        const auto& args = tools.scanArgs;
        const auto at = std::find(args.begin(), args.end(), "--scan-list");
        if (at == args.end() || args.end() - at < 3) return "<no scan>";
        if (*(at + 1) == "-C") {
            EXPECT_EQ(*(at + 2), (cache / "threat-rules.yarc").string());
            return "compiled " + FileIO::read(*(at + 2)).value_or("<unreadable>");
        }
        std::string out;
        for (auto it = at + 1; it + 1 != args.end(); ++it) out += *it + " ";
        return out;
    }
};

TEST_F(Compiled, KeptOnceRebuiltWhenStaleAndForgottenWhenAnUpdateTakesPlace) {
    const std::string first = "rule A { condition: true }\n", second = "rule B { condition: true }\n";
    struct Step {
        const char* what;
        std::function<void()> change;
        bool compiles;
        std::string rules;
    };
    const Step steps[] = {
        {"first scan", [] {}, true, first},
        {"second scan", [] {}, false, first},
        {"rule text changed", [&] { home.text("rules/threat-rules.yar", second); }, true, second},
        {"compiled file truncated", [&] { ::truncate((cache / "threat-rules.yarc").c_str(), 4); }, true, second},
        {"record damaged", [&] { home.text("Caches/Kelvra Vima/threat-rules.yarc.sum", "x\n"); }, true, second},
        {"record missing", [&] { fs::remove(cache / "threat-rules.yarc.sum"); }, true, second},
        {"compiled file a link",
         [&] {
             fs::rename(cache / "threat-rules.yarc", home / "elsewhere");
             fs::create_symlink(home / "elsewhere", cache / "threat-rules.yarc");
         },
         true, second},
        {"matcher of another version", [&] { tools.version = "4.5.0"; }, true, second},
        {"same rules stored by an update",
         [&] {
             ThreatRuleUpdate::StoreOptions options;
             options.check = [](const fs::path&) { return true; };
             options.compiledCache = cache;
             ASSERT_TRUE(ThreatRuleUpdate::store({"2", second, R"({"rules": []})"}, home / "rules", options));
             EXPECT_FALSE(fs::exists(cache / "threat-rules.yarc"));
         },
         true, second},
        {"after the update", [] {}, false, second},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const auto result = scan();
        EXPECT_EQ(result.state, ThreatScan::State::ran);
        EXPECT_EQ(tools.compiled(), step.compiles);
        EXPECT_EQ(handed(), "compiled kelvra=" + step.rules + ";");
        struct stat st {};
        ASSERT_EQ(::stat(cache.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // Nothing but the compiled file and its record is left behind.
        EXPECT_EQ(FileIO::names(cache)->size(), 2u);
    }
}

TEST_F(Compiled, TheMatcherCompilesTheRuleFilesWhenNoCompiledRulesCanBeHad) {
    const std::string ruleFiles = "kelvra:" + home.path("rules/threat-rules.yar") + " ";
    struct Case {
        const char* what;
        std::function<void()> change;
        bool compiles;
    };
    const Case cases[] = {
        {"the compiler fails", [&] { tools.compileStatus = 1; }, true},
        {"the compiler is of another version", [&] { tools.compilerVersion = "3.11.0"; }, false},
        {"others may write in the cache folder",
         [&] {
             fs::create_directories(cache);
             ::chmod(cache.c_str(), 0777);
         },
         false},
        {"the cache folder is a file", [&] { home.text("Caches/Kelvra Vima", ""); }, false},
        {"no compiler", [&] { scanner.compiler.reset(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        const auto result = scan();
        EXPECT_EQ(result.state, ThreatScan::State::ran);
        EXPECT_EQ(tools.compiled(), c.compiles);
        EXPECT_EQ(handed(), ruleFiles);
        EXPECT_FALSE(fs::exists(cache / "threat-rules.yarc"));
        fs::remove_all(cache);
        tools.compileStatus = 0;
        tools.compilerVersion.clear();
        scanner.compiler = tools.compiler;
    }
}

TEST(CompiledRulesMatcher, TheRealMatcherFindsWithKeptRulesAndNeverMatchesThem) {
    if (::access("/usr/bin/yara", X_OK) != 0 || ::access("/usr/bin/yarac", X_OK) != 0)
        GTEST_SKIP() << "yara is not installed";
    FakeHome home;
    home.text("Resources/threat-rules.yar", ruleText);
    home.text("Resources/threat-rules.json", indexJson);
    const std::string planted = home.text("Downloads/bad", "planted-backdoor-marker").string();
    const fs::path cache = home / "Caches/Kelvra Vima";
    const auto built = ThreatScanner::bundled(std::nullopt, home / "Resources", home / "no-xprotect", cache);
    ASSERT_TRUE(built);
    EXPECT_EQ(built->compiler, fs::path("/usr/bin/yarac"));
    ino_t made = 0;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const auto result = built->scan({home.path("Downloads"), cache.string()}, {}, false, nullptr,
                                        Clock::time_point{}, Environment::shellRunners());
        EXPECT_EQ(result.state, ThreatScan::State::ran);
        ASSERT_EQ(result.matches.size(), 1u);
        EXPECT_EQ(result.matches[0].path, planted);
        struct stat st {};
        ASSERT_EQ(::stat((cache / "threat-rules.yarc").c_str(), &st), 0);
        // The second scan loads the file the first one made.
        if (round == 1) {
            EXPECT_EQ(st.st_ino, made);
        }
        made = st.st_ino;
    }
}

}  // namespace
