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
// compiler "compiles" by writing the texts it was given, the matcher finds
// in a sample what its rules hold and names each file of a scan's list as
// read. Every command line is recorded, and so is what each scan was
// handed: the compiled file's content, or the rule files by their
// namespaces.
struct Tools {
    fs::path engine, compiler;
    std::string version = "4.2.3";
    int compileStatus = 0;
    std::string compilerVersion;
    std::string handed = "<no scan>";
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
                if (compileStatus == 0) FileIO::writeAtomically(args.back(), compiledFrom(args, 1, args.size() - 1), false);
                return ShellResult{"", "", compileStatus, false};
            }
            const auto loads = std::find(args.begin(), args.end(), "-C");
            const bool compiled = loads != args.end();
            const auto at = std::find(args.begin(), args.end(), "--scan-list");
            if (at == args.end()) {
                // The rule files come after the options, the sample last.
                const auto first = std::find_if(args.begin(), args.end(),
                                                [](const std::string& arg) { return arg.find(':') != std::string::npos; });
                const std::string found = compiled ? FileIO::read(*(loads + 1)).value_or("<unreadable>")
                                                   : compiledFrom(args, first - args.begin(), args.size() - 1);
                return ShellResult{found + " " + args.back() + "\n", "", 0, false};
            }
            if (compiled) {
                handed = "compiled " + FileIO::read(*(loads + 1)).value_or("<unreadable>");
            } else {
                handed.clear();
                for (auto it = at + 1; it + 1 != args.end(); ++it)
                    handed += (it->rfind("read:", 0) == 0 ? std::string("read") : *it) + " ";
            }
            std::string out;
            const std::string list = FileIO::read(args.back()).value_or("");
            for (auto file : Text::pieces(list, '\n')) out += std::string(ThreatScanner::readRule) + " " + std::string(file) + "\n";
            return ShellResult{out, "", 0, false};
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
        tools.handed = "<no scan>";
        return scanner.scan({target}, {}, false, nullptr, Clock::time_point{}, tools.runners());
    }
};

const std::string readRules = std::string("rule ") + ThreatScanner::readRule + " { condition: true }\n";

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
        // Replaced, record and all, by a set that finds less than the rule
        // text: the check before use finds it out.
        {"compiled file replaced and its record rewritten",
         [&] {
             const std::string weaker = "kelvra=rule A { condition: false }\n;";
             const std::string key = FileIO::read(cache / "threat-rules.yarc.sum").value_or("").substr(0, 64);
             home.text("Caches/Kelvra Vima/threat-rules.yarc", weaker);
             home.text("Caches/Kelvra Vima/threat-rules.yarc.sum", key + "\n" + ThreatRuleUpdate::sha256(weaker) + "\n");
         },
         true, second},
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
        EXPECT_EQ(tools.handed, "compiled kelvra=" + step.rules + ";read=" + readRules + ";");
        struct stat st {};
        ASSERT_EQ(::stat(cache.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // Nothing but the compiled file and its record is left behind.
        EXPECT_EQ(FileIO::names(cache)->size(), 2u);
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
        EXPECT_EQ(tools.handed, ruleFiles);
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

    // The kept set replaced by one whose only rule never matches, its record
    // rewritten to name it: every scan would say it ran and found nothing.
    home.text("weak.yar", "rule Planted_Backdoor { condition: false }\n");
    ASSERT_EQ(Shell::exec("/usr/bin/yarac", {"-w", "kelvra:" + home.path("weak.yar"), (cache / "threat-rules.yarc").string()},
                          120, nullptr).status, 0);
    const auto weak = FileIO::read(cache / "threat-rules.yarc");
    const auto record = FileIO::read(cache / "threat-rules.yarc.sum");
    ASSERT_TRUE(weak && record);
    home.text("Caches/Kelvra Vima/threat-rules.yarc.sum", record->substr(0, 65) + ThreatRuleUpdate::sha256(*weak) + "\n");
    const auto result = built->scan({home.path("Downloads")}, {}, false, nullptr, Clock::time_point{},
                                    Environment::shellRunners());
    EXPECT_EQ(result.state, ThreatScan::State::ran);
    ASSERT_EQ(result.matches.size(), 1u);
    EXPECT_EQ(result.matches[0].path, planted);
    EXPECT_NE(FileIO::read(cache / "threat-rules.yarc"), weak);
}

}  // namespace
