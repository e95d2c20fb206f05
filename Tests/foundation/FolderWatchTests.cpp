/*
 * Tests FolderWatch::make, which watches existing folders and hands a handler sorted batches of
 * paths after a latency. Deliveries records each batch under a mutex and lets the test wait,
 * bounded by kPatience, for the first or the n-th one. Many tests make a change that must not be
 * reported, then write a sentinel file, and expect the first batch to hold only the sentinel; this
 * proves the change was dropped, not merely delayed. Other tests cover folders made or remade
 * later, a top-level-only reach, bundles, and releasing the watch from inside or during a handler
 * call.
 */
#include "foundation/FolderWatch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "foundation/Environment.h"
#include "platform/SystemPaths.h"
#include "fixtures/FakeHome.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Paths = std::vector<std::string>;

// Latency in seconds, as the sleeps below read it.
constexpr double kLatency = 0.1;
// Only a guard against a hang: deliveries come after about kLatency.
constexpr auto kPatience = 10s;

// Collects the deliveries of one watch.
class Deliveries {
public:
    // The handler keeps a pointer to this object, so each test declares Deliveries before the
    // watch: the watch is destroyed first and no call can reach a dead collector.
    FolderWatch::Handler handler() {
        return [this](const Paths& paths) {
            std::lock_guard<std::mutex> guard(lock_);
            calls_.push_back(paths);
            arrived_.notify_all();
        };
    }

    // The first delivery, or nothing when none comes.
    Paths first() {
        std::unique_lock<std::mutex> guard(lock_);
        // wait_for also returns when kPatience runs out; the empty result then fails the
        // comparison instead of hanging the test.
        arrived_.wait_for(guard, kPatience, [&] { return !calls_.empty(); });
        return calls_.empty() ? Paths{} : calls_.front();
    }

    // Waits for more than index batches; next(1) is the second delivery.
    Paths next(std::size_t index) {
        std::unique_lock<std::mutex> guard(lock_);
        arrived_.wait_for(guard, kPatience, [&] { return calls_.size() > index; });
        return calls_.size() > index ? calls_[index] : Paths{};
    }

    std::size_t count() {
        std::lock_guard<std::mutex> guard(lock_);
        return calls_.size();
    }

private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<Paths> calls_;
};

void append(const fs::path& file, const char* text) {
    // Append mode changes an existing file's content without making a new file, which is the
    // "changed" case.
    FILE* f = std::fopen(file.c_str(), "a");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
}

// b.plist is written three times yet must appear once; a.plist arrives by rename from outside;
// old.plist existed before the watch; c.plist sits in a folder that existed before the watch. All
// are expected in one batch, in path order: a, b, old, sub/deep/c.
TEST(FolderWatch, ReportsNewChangedAndArrivedFilesOnceAndSorted) {
    FakeHome home;
    home.text("watched/old.plist", "1");
    home.folder("watched/sub/deep");
    home.text("elsewhere/arriving.plist", "1");
    Deliveries deliveries;
    auto watch = FolderWatch::make({home.path("watched")}, kLatency, deliveries.handler());
    ASSERT_NE(watch, nullptr);

    home.text("watched/b.plist", "1");
    append(home / "watched/b.plist", "2");
    append(home / "watched/b.plist", "3");
    append(home / "watched/old.plist", "2");
    fs::rename(home / "elsewhere/arriving.plist", home / "watched/a.plist");
    home.text("watched/sub/deep/c.plist", "1");

    EXPECT_EQ(deliveries.first(), (Paths{home.path("watched/a.plist"), home.path("watched/b.plist"),
                                         home.path("watched/old.plist"), home.path("watched/sub/deep/c.plist")}));
}

TEST(FolderWatch, IgnoresWhatLeavesNothingNewBehind) {
    struct Case {
        const char* name;
        std::function<void(FakeHome&)> act;
    };
    // Each case leaves no new or changed regular file behind: removals, moves out, a file that is
    // gone before delivery, a folder, a symbolic link, or a change to metadata only.
    const Case cases[] = {
        {"file deleted", [](FakeHome& h) { fs::remove(h / "watched/old.plist"); }},
        {"file moved away", [](FakeHome& h) { fs::rename(h / "watched/old.plist", h / "old.plist"); }},
        {"file created and deleted again",
         [](FakeHome& h) {
             h.text("watched/brief.plist", "1");
             fs::remove(h / "watched/brief.plist");
         }},
        {"folder created", [](FakeHome& h) { h.folder("watched/Folder"); }},
        {"link created", [](FakeHome& h) { h.link("watched/link.plist", h / "watched/old.plist"); }},
        {"permissions and times changed",
         [](FakeHome& h) {
             fs::permissions(h / "watched/old.plist", fs::perms::owner_read | fs::perms::owner_write);
             h.touch("watched/old.plist", 1000000000);
             // Giving the file to its own user and group changes no content, only its metadata.
             ASSERT_EQ(::chown(h.path("watched/old.plist").c_str(), ::getuid(), ::getgid()), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHome home;
        home.text("watched/old.plist", "1");
        Deliveries deliveries;
        auto watch = FolderWatch::make({home.path("watched")}, kLatency, deliveries.handler());
        ASSERT_NE(watch, nullptr);

        c.act(home);
        // Whatever batch the change fell into, the first call holds only this.
        home.text("watched/zz-sentinel", "1");
        EXPECT_EQ(deliveries.first(), Paths{home.path("watched/zz-sentinel")});
    }
}

// The nested folders appear after the watch starts; the second file, expected as the second
// delivery, shows that the new folder is watched from then on.
TEST(FolderWatch, FoldersMadeLaterAreWatchedToo) {
    FakeHome home;
    home.folder("watched");
    Deliveries deliveries;
    auto watch = FolderWatch::make({home.path("watched")}, kLatency, deliveries.handler());
    ASSERT_NE(watch, nullptr);

    // Filled at once, before a watch on the new folder can be in place.
    home.text("watched/new/inner/first.plist", "1");
    EXPECT_EQ(deliveries.first(), Paths{home.path("watched/new/inner/first.plist")});

    home.text("watched/new/inner/second.plist", "1");
    EXPECT_EQ(deliveries.next(1), Paths{home.path("watched/new/inner/second.plist")});
}

TEST(FolderWatch, AFolderMadeAgainAtItsPathIsWatchedAgain) {
    struct Case {
        const char* name;
        std::function<void(FakeHome&)> takeAway;
    };
    const Case cases[] = {
        {"removed", [](FakeHome& h) { fs::remove_all(h / "Library/LaunchAgents"); }},
        {"renamed",
         [](FakeHome& h) {
             fs::rename(h / "Library/LaunchAgents", h / "Library/Old");
             // Under its new name the folder is no longer watched.
             h.text("Library/Old/moved.plist", "1");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHome home;
        home.text("Library/LaunchAgents/old.plist", "1");
        Deliveries deliveries;
        auto watch = FolderWatch::make({home.path("Library/LaunchAgents")}, kLatency, deliveries.handler());
        ASSERT_NE(watch, nullptr);

        c.takeAway(home);
        // Filled at once, before a watch on the new folder can be in place.
        home.text("Library/LaunchAgents/com.new.plist", "1");
        EXPECT_EQ(deliveries.first(), Paths{home.path("Library/LaunchAgents/com.new.plist")});
        home.text("Library/LaunchAgents/com.later.plist", "1");
        EXPECT_EQ(deliveries.next(1), Paths{home.path("Library/LaunchAgents/com.later.plist")});
    }
}

TEST(FolderWatch, ApplicationBundlesAreReportedAsFolders) {
    FakeHome home;
    home.folder(".Trash");
    home.text("Applications/Foo.app/Contents/Info.plist", "1");
    Deliveries deliveries;
    // The first delivery must hold both bundles, so this watch waits three latencies. Foo.app
    // arrives by rename with content, Bar.app is created empty, and a plain folder is never
    // reported.
    auto watch = FolderWatch::make({home.path(".Trash")}, 3 * kLatency, deliveries.handler());
    ASSERT_NE(watch, nullptr);

    fs::rename(home / "Applications/Foo.app", home / ".Trash/Foo.app");
    home.folder(".Trash/Bar.app");
    home.folder(".Trash/Folder");

    EXPECT_EQ(deliveries.first(), (Paths{home.path(".Trash/Bar.app"), home.path(".Trash/Foo.app")}));
}

// The Trash may hold a whole thrown-away tree: its watch looks only at what
// arrives in it and leaves it, and never walks below.
TEST(FolderWatch, ATopLevelWatchTellsOnlyWhatChangesDirectlyInside) {
    FakeHome home;
    home.text(".Trash/node_modules/a/b/old.js", "1");
    Deliveries deliveries;
    // With Reach::topLevel a change below the first level goes unreported; a new plain folder is
    // not reported either, even when a file is written inside it.
    auto watch = FolderWatch::make({home.path(".Trash")}, kLatency, deliveries.handler(), FolderWatch::Reach::topLevel);
    ASSERT_NE(watch, nullptr);

    append(home / ".Trash/node_modules/a/b/old.js", "2");
    home.text(".Trash/node_modules/a/new.js", "1");
    home.text(".Trash/Later/inside.txt", "1");
    // Told after all of the above; what was below comes never.
    home.text(".Trash/notes.txt", "1");
    EXPECT_EQ(deliveries.first(), Paths{home.path(".Trash/notes.txt")});
}

TEST(FolderWatch, WatchesOnlyThePathsThatExist) {
    FakeHome home;
    Deliveries deliveries;
    // make returns null when none of the given paths exist, and when the list is empty.
    EXPECT_EQ(FolderWatch::make({home.path("a"), home.path("b")}, kLatency, deliveries.handler()), nullptr);
    EXPECT_EQ(FolderWatch::make({}, kLatency, deliveries.handler()), nullptr);

    home.folder("b");
    // Only b exists, so only b is watched; c never appears, and a, made later, is still not
    // watched.
    auto watch = FolderWatch::make({home.path("a"), home.path("b"), home.path("c")}, kLatency, deliveries.handler());
    ASSERT_NE(watch, nullptr);
    // A path missing at the start stays unwatched when it appears.
    home.text("a/late.plist", "1");
    home.text("b/zz-sentinel", "1");
    EXPECT_EQ(deliveries.first(), Paths{home.path("b/zz-sentinel")});
}

TEST(FolderWatch, OwnerMayLetGoFromInsideTheHandler) {
    FakeHome home;
    home.folder("watched");
    std::mutex lock;
    std::condition_variable released;
    bool done = false;
    int calls = 0;
    std::shared_ptr<FolderWatch> watch;
    watch = FolderWatch::make({home.path("watched")}, kLatency, [&](const Paths&) {
        std::lock_guard<std::mutex> guard(lock);
        ++calls;
        // The handler drops the last owner from inside its own call; the test expects no hang or
        // crash, and no call after that.
        watch.reset();
        done = true;
        released.notify_all();
    });
    ASSERT_NE(watch, nullptr);

    home.text("watched/one.plist", "1");
    {
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(released.wait_for(guard, kPatience, [&] { return done; }));
    }
    home.text("watched/two.plist", "1");
    // Three latencies give a second delivery time to arrive if the watch were still running.
    std::this_thread::sleep_for(std::chrono::duration<double>(3 * kLatency));
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(calls, 1);
}

TEST(FolderWatch, LettingGoWaitsForARunningHandler) {
    FakeHome home;
    home.folder("watched");
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
    // The flags are atomic because the handler writes them on the watch's thread while the test
    // reads them here.
    auto watch = FolderWatch::make({home.path("watched")}, kLatency, [&](const Paths&) {
        entered = true;
        std::this_thread::sleep_for(100ms);
        finished = true;
    });
    ASSERT_NE(watch, nullptr);

    home.text("watched/one.plist", "1");
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    while (!entered && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(entered);
    watch.reset();
    // finished is already true once reset returns, so releasing the watch waited for the 100 ms
    // handler to finish.
    EXPECT_TRUE(finished);
}

TEST(FolderWatch, StartupFoldersComeInTheirOrder) {
    Environment env = Environment::standard();
    env.home = "/Users/someone";
    // The home's LaunchAgents comes first, then the system LaunchAgents and LaunchDaemons.
    EXPECT_EQ(FolderWatch::startupFolders(env),
              (Paths{"/Users/someone/Library/LaunchAgents", "/Library/LaunchAgents", "/Library/LaunchDaemons"}));
    // Setting root moves only the two system folders under it; the home path is used as it stands.
    env.root = "/tmp/fixture";
    EXPECT_EQ(FolderWatch::startupFolders(env),
              (Paths{"/Users/someone/Library/LaunchAgents", "/tmp/fixture/Library/LaunchAgents",
                     "/tmp/fixture/Library/LaunchDaemons"}));
}

}  // namespace
