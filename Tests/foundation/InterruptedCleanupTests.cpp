#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "foundation/TrashManager.h"
#include "fixtures/FakeHome.h"
#include "support/HostileTree.h"
#include "support/Unprivileged.h"

namespace fs = std::filesystem;

namespace {

constexpr int batchSize = 300;

// A home with an earlier cleanup that can be undone, and a folder of
// `batchSize` documents for the next one.
class InterruptedCleanupTest : public ::testing::Test {
protected:
    FakeHome fixture;
    fs::path home = fixture.folder("Users/me");
    fs::path data = fixture.folder("data");
    fs::path manifest = data / "last-cleanup.json";
    TrashManager manager{SafetyGuard(home, {}), manifest};
    CleanupBatch earlier;
    std::vector<CleanItem> next;

    void SetUp() override { prepare(); }

    void prepare() {
        std::error_code ec;
        fs::remove_all(home, ec);
        fs::remove_all(data, ec);
        fs::create_directories(home);
        fs::create_directories(data);
        next.clear();
        std::vector<CleanItem> first;
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            fixture.text(std::string("Users/me/Documents/Earlier/") + name, name);
            first.push_back(CleanItem::file(home / "Documents/Earlier" / name));
        }
        ASSERT_EQ(manager.trash(first).moved.size(), 3u);
        earlier = *manager.lastBatch();
        for (int i = 0; i < batchSize; ++i) {
            const std::string name = "doc " + std::to_string(i) + ".txt";
            fixture.text("Users/me/Documents/Next/" + name, name);
            next.push_back(CleanItem::file(home / "Documents/Next" / name));
        }
    }

    std::size_t left(const fs::path& folder) const {
        std::size_t count = 0;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++count;
        return count;
    }

    // Undo gives back exactly the items the manifest lists, with their
    // content, and whatever was moved without being listed is still in the
    // Trash: nothing is lost either way.
    void expectUndoRestoresTheManifest() {
        const std::optional<CleanupBatch> batch = manager.lastBatch();
        ASSERT_TRUE(batch);
        if (*batch != earlier) {
            ASSERT_EQ(batch->records.size(), static_cast<std::size_t>(batchSize));
            for (std::size_t i = 0; i < next.size(); ++i) EXPECT_EQ(batch->records[i].original, next[i].path);
        }
        const std::size_t inTrash = left(home / ".Trash");
        const UndoResult undo = manager.undoLast();
        EXPECT_TRUE(undo.failed.empty());
        EXPECT_EQ(undo.restored, static_cast<int>(batch->records.size()));
        for (const TrashRecord& record : batch->records)
            EXPECT_EQ(FileIO::read(record.original), fs::path(record.original).filename().string());
        EXPECT_EQ(left(home / ".Trash"), inTrash - batch->records.size());
        EXPECT_EQ(left(home / "Documents/Next") + left(home / ".Trash") + left(home / "Documents/Earlier"),
                  static_cast<std::size_t>(batchSize + 3));
        EXPECT_FALSE(fs::exists(manifest));
    }
};

TEST_F(InterruptedCleanupTest, AKilledRunLeavesThePreviousManifestOrTheNewCompleteOne) {
    // Each round kills the run after a different share of the moves; the
    // last one lets it finish.
    for (const int killAfter : {1, 60, 150, 280, batchSize + 1}) {
        SCOPED_TRACE(killAfter);
        prepare();

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            manager.trash(next);
            _exit(0);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool ended = false;
        while (!ended &&
               left(home / "Documents/Next") + static_cast<std::size_t>(killAfter) >
                   static_cast<std::size_t>(batchSize) &&
               std::chrono::steady_clock::now() < deadline) {
            ended = waitpid(child, nullptr, WNOHANG) == child;
            std::this_thread::yield();
        }
        if (!ended) {
            ::kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }

        expectUndoRestoresTheManifest();
    }
}

TEST_F(InterruptedCleanupTest, AManifestThatCannotBeWrittenLosesNoEarlierUndo) {
    struct Case {
        const char* name;
        bool dataWritable;  // else the data folder is read-only for the run
        bool diskFull;      // writes beyond a few bytes fail, as on a full disk
    };
    const Case cases[] = {{"read-only data folder", false, false}, {"full disk", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        handToUnprivileged(home);
        handToUnprivileged(data);
        if (!c.dataWritable) ::chmod(data.c_str(), 0555);

        const int status = runUnprivileged([&] {
            if (c.diskFull) {
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{16, 16};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            const TrashOutcome outcome = manager.trash(next);
            return outcome.moved.size() == static_cast<std::size_t>(batchSize);
        });
        ::chmod(data.c_str(), 0755);
        ASSERT_EQ(status, 0);

        EXPECT_EQ(left(home / "Documents/Next"), 0u);
        EXPECT_EQ(manager.lastBatch(), earlier);
        expectUndoRestoresTheManifest();
    }
}

}  // namespace
