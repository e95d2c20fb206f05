// Both headless runs over a home whose files lead to what no reader may take
// whole: the kernel's view of the reading process's own memory (an error at
// the first byte), its page map (empty by its size, endless when read) and
// named pipes that no one writes into.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "cli/ProgramRun.h"
#include "fixtures/FakeHome.h"

namespace fs = std::filesystem;

namespace {

// The first line that begins with `prefix`, or "".
std::string lineStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const auto& line : lines)
        if (line.starts_with(prefix)) return line;
    return {};
}

void hostile(FakeHome& home) {
    // A launch agent, an application's Info.plist and a device backup's,
    // each one leading to either.
    for (const char* place : {"Library/LaunchAgents/%.plist", "Applications/%.app/Contents/Info.plist",
                              "Library/Application Support/MobileSync/Backup/%/Info.plist"}) {
        for (const char* special : {"mem", "pagemap"}) {
            std::string at = place;
            at.replace(at.find('%'), 1, special);
            home.link(at, std::string("/proc/self/") + special);
        }
    }
    const fs::path pipe = home.folder("Library/Application Support/com.apple.TCC") / "TCC.db";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((home / "Library/LaunchAgents/pipe.plist").c_str(), 0600), 0);
}

TEST(HostileHome, TheReportReadsLinksToSpecialFilesAsUnreadable) {
    FakeHome home;
    hostile(home);
    const fs::path out = home / "report.json";
    const auto run = ProgramRun::of(home.root(), {"--headless-report", out.string()}, {}, 240);
    ASSERT_EQ(run.result.status, 0) << run.result.stderrText;
    EXPECT_TRUE(fs::is_regular_file(out));
    const std::string startup = lineStarting(run.lines, "startup items: ");
    EXPECT_NE(startup.find(" unreadable=3 "), std::string::npos) << run.result.stdoutText;
    EXPECT_NE(startup.find(" userAgent=0 "), std::string::npos) << startup;
    EXPECT_EQ(lineStarting(run.lines, "app permissions: "), "app permissions: state=failed databases=0 allowed=0");
}

// What a process of the user can write decides nothing the threat scan
// finds: a file where compiled rules were once kept between runs, even a
// pipe no one writes into, is never read.
TEST(HostileHome, NothingLeftInTheCacheFolderBlindsTheThreatScan) {
    FakeHome home;
    // Assembled here so that no copy of it sits in the tree.
    home.text("Downloads/eicar.com", std::string("X5O!P%@AP[4\\PZX54(P^)7CC)7}$") + "EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*");
    const fs::path kept = home.folder(".cache/Kelvra Vima");
    fs::permissions(kept, fs::perms::owner_all);
    ASSERT_EQ(::mkfifo((kept / "threat-rules.yarc").c_str(), 0600), 0);
    home.text(".cache/Kelvra Vima/threat-rules.yarc.sum", "kept\n");
    const fs::path out = home / "report.json";
    const auto run = ProgramRun::of(home.root(), {"--headless-report", out.string()},
                                    {{"XDG_CACHE_HOME", home.path(".cache")}}, 240);
    ASSERT_EQ(run.result.status, 0) << run.result.stderrText;
    const std::string threats = lineStarting(run.lines, "known threats: ");
    EXPECT_TRUE(threats.starts_with("known threats: state=ran ")) << run.result.stdoutText;
    EXPECT_NE(threats.find(" testFiles=1"), std::string::npos) << threats;
}

TEST(HostileHome, TheDryRunReadsLinksToSpecialFilesAsUnreadable) {
    FakeHome home;
    hostile(home);
    const fs::path out = home / "dry.json";
    const auto run = ProgramRun::of(home.root(), {"--clean-dry-run", out.string()}, {}, 240);
    ASSERT_EQ(run.result.status, 0) << run.result.stderrText;
    EXPECT_TRUE(fs::is_regular_file(out));
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "apps: 0, not opened in 6 months: 0");
}

}  // namespace
