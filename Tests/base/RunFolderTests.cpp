#include "base/RunFolder.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "base/FileIO.h"
#include "fixtures/FakeHome.h"
#include "support/HeldLock.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> names(const fs::path& folder) {
    auto all = FileIO::names(folder).value_or(std::vector<std::string>{});
    std::sort(all.begin(), all.end());
    return all;
}

TEST(RunFolder, IsPrivateAndGoesWithItsRun) {
    FakeHome base;
    fs::path made;
    {
        auto folder = RunFolder::make("kelvra-vima-test-", base.root());
        ASSERT_TRUE(folder);
        made = folder->path();
        EXPECT_EQ(made.parent_path(), base.root());
        EXPECT_TRUE(made.filename().string().starts_with("kelvra-vima-test-"));
        struct stat st {};
        ASSERT_EQ(::stat(made.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        ASSERT_TRUE(FileIO::writeAtomically(made / "list", "x", false));
        RunFolder moved = std::move(*folder);
        EXPECT_TRUE(fs::exists(made / "list"));
    }
    EXPECT_FALSE(fs::exists(made));
    EXPECT_EQ(names(base.root()), std::vector<std::string>{});
}

// A run killed before it could remove its folder leaves it behind; the next
// run removes it, and never the folder of a run still alive, nor anything
// else.
TEST(RunFolder, TheNextRunRemovesTheFoldersOfRunsThatAreGone) {
    FakeHome base;
    auto alive = RunFolder::make("kelvra-vima-scan-", base.root());
    ASSERT_TRUE(alive);
    // The killed run tells its folder through a pipe once it has made it.
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    const pid_t run = ::fork();
    ASSERT_GE(run, 0);
    if (run == 0) {
        auto folder = RunFolder::make("kelvra-vima-scan-", base.root());
        const std::string path = folder ? folder->path().string() + "\n" : "\n";
        if (::write(told[1], path.data(), path.size()) != static_cast<ssize_t>(path.size())) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ::close(told[1]);
    std::string path;
    for (char c; ::read(told[0], &c, 1) == 1 && c != '\n';) path += c;
    ::close(told[0]);
    const fs::path killed = path;
    ::kill(run, SIGKILL);
    ::waitpid(run, nullptr, 0);
    ASSERT_TRUE(fs::exists(killed));
    base.folder("kelvra-vima-scan-not-a-run-of-ours/keep");
    const fs::path fresh = base.folder(".kelvra-vima-scan-being-made");

    const auto next = RunFolder::make("kelvra-vima-scan-", base.root());
    ASSERT_TRUE(next);
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(alive->path()));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(next->path()));
    // A folder that nothing holds is a run's that is gone, whatever its name says.
    EXPECT_FALSE(fs::exists(base / "kelvra-vima-scan-not-a-run-of-ours"));
}

// As a run starts it removes what runs that are gone left of any of the
// program's uses, whatever it will use itself; a folder a live run holds
// and a folder of another name stay.
TEST(RunFolder, AStartRemovesTheFoldersOfEveryUseWhoseRunIsGone) {
    FakeHome base;
    std::vector<fs::path> gone, alive;
    std::vector<std::unique_ptr<HeldLock>> holders;
    for (std::string_view prefix : RunFolder::programPrefixes) {
        SCOPED_TRACE(prefix);
        const fs::path dead = base.folder(std::string(prefix) + "dead");
        base.file(std::string(prefix) + "dead/copy", 1 << 20);
        HeldLock ended(dead);
        ASSERT_TRUE(ended);
        ended.release();
        gone.push_back(dead);
        const fs::path live = base.folder(std::string(prefix) + "live");
        holders.push_back(std::make_unique<HeldLock>(live));
        ASSERT_TRUE(*holders.back());
        alive.push_back(live);
    }
    alive.push_back(base.folder("kelvra-vima-test-other"));
    alive.push_back(base.folder("kelvra-vima-demo.abc123"));

    RunFolder::sweepEarlierRuns(base.root());
    for (const fs::path& folder : gone) EXPECT_FALSE(fs::exists(folder)) << folder;
    for (const fs::path& folder : alive) EXPECT_TRUE(fs::exists(folder)) << folder;
}

}  // namespace
