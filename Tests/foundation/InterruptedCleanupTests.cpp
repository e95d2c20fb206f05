#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <span>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/FileLock.h"
#include "base/SafeTree.h"
#include "foundation/TrashJournal.h"
#include "foundation/Sizer.h"
#include "foundation/TrashManager.h"
#include "fixtures/FakeHome.h"
#include "platform/FileIdentity.h"
#include "support/HeldLock.h"
#include "support/JournalFile.h"
#include "support/HostileTree.h"
#include "support/PrivateMounts.h"
#include "support/Unprivileged.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int batchSize = 300;

// The names under which what stood at `file` of the data folder was kept aside.
std::vector<std::string> keptAside(const fs::path& data, const std::string& file = "last-cleanup.journal") {
    std::vector<std::string> kept;
    for (const std::string& name : FileIO::names(data).value_or(std::vector<std::string>{}))
        if (name.starts_with(file + ".unreadable-")) kept.push_back(name);
    return kept;
}

// A home with an earlier cleanup that can be undone, and a folder of
// documents for the next one (`batchSize`, or as many as a test asks for).
class InterruptedCleanupTest : public ::testing::Test {
protected:
    FakeHome fixture;
    fs::path home = fixture.folder("Users/me");
    fs::path data = fixture.folder("data");
    fs::path manifest = data / "last-cleanup.json";
    TrashManager manager{SafetyGuard(home, {}), manifest, ActivityLog(data / "activity.json")};
    CleanupBatch earlier;
    std::vector<CleanItem> next;

    void SetUp() override { prepare(); }

    void prepare(int documents = batchSize) {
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
        for (int i = 0; i < documents; ++i) {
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

    // Undo gives back exactly the items the manifest lists: the earlier
    // batch, or the first `moved` of the next one (each as it reached the
    // Trash); whatever was moved without being listed is still in the
    // Trash: nothing is lost either way.
    void expectUndoRestoresTheManifest(std::optional<std::size_t> moved = std::nullopt) {
        const std::optional<CleanupBatch> batch = manager.lastBatch();
        ASSERT_TRUE(batch);
        if (*batch != earlier) {
            ASSERT_EQ(batch->records.size(), moved.value_or(next.size()));
            for (std::size_t i = 0; i < batch->records.size(); ++i) EXPECT_EQ(batch->records[i].original, next[i].path);
        }
        const std::size_t inTrash = left(home / ".Trash");
        const UndoResult undo = manager.undoLast();
        EXPECT_TRUE(undo.failed.empty());
        EXPECT_EQ(undo.restored, static_cast<int>(batch->records.size()));
        for (const TrashRecord& record : batch->records)
            EXPECT_EQ(FileIO::read(record.original), fs::path(record.original).filename().string());
        EXPECT_EQ(left(home / ".Trash"), inTrash - batch->records.size());
        EXPECT_EQ(left(home / "Documents/Next") + left(home / ".Trash") + left(home / "Documents/Earlier"),
                  next.size() + 3);
        EXPECT_FALSE(fs::exists(manifest));
    }

    std::size_t moved() { return next.size() - left(home / "Documents/Next"); }
};

// A clean killed at any point: every document is at its place or in the
// Trash and in the batch, which is the earlier one until the first item has
// gone; the history tells the clean, cut short, once it is settled.
TEST_F(InterruptedCleanupTest, AKilledRunLeavesEveryItemAtItsPlaceOrListedAndToldInTheHistory) {
    // Each round kills the run after a different share of the moves; the
    // last one lets it finish.
    for (const int killAfter : {1, 60, 150, 280, batchSize + 1}) {
        SCOPED_TRACE(killAfter);
        prepare();
        std::error_code ec;
        fs::remove(data / "activity.json", ec);
        const std::string entry = newUuid();

        // The run tells each item it has settled; it is killed as soon as
        // the chosen number is told, wherever it has got to by then.
        int tell[2];
        ASSERT_EQ(::pipe2(tell, O_CLOEXEC), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(tell[0]);
            TrashManager::Clean clean = manager.begin(entry);
            TrashOutcome outcome;
            clean.trash(next, outcome, [&](double, std::string_view) {
                const char item = 'i';
                (void)!::write(tell[1], &item, 1);
            });
            clean.end(false);
            _exit(0);
        }
        ::close(tell[1]);
        int settled = 0;
        char item;
        while (settled < killAfter && ::read(tell[0], &item, 1) == 1) ++settled;
        ::close(tell[0]);
        // Short of the number, the run has ended by itself.
        if (settled == killAfter) ::kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // On a loaded machine the run may reach its end before the kill, or
        // end its record and be killed on its way out.
        const std::optional<std::vector<json>> lines = TrashJournal::read(TrashJournal::of(manifest));
        const bool finished = WIFEXITED(status) || (lines && lines->back().value("op", "") == "end");
        if (killAfter > batchSize) {
            EXPECT_TRUE(finished);
        }

        const std::size_t gone = moved();
        const std::optional<ActivityEntry> told = manager.recover().told;
        EXPECT_EQ(told.has_value(), gone > 0);
        const std::vector<ActivityEntry> history = manager.history->load();
        if (gone > 0) {
            ASSERT_EQ(history.size(), 1u);
            EXPECT_EQ(history[0].id, entry);
            EXPECT_EQ(history[0].kind, ActivityEntry::Kind::cleanup);
            EXPECT_EQ(history[0].count, static_cast<std::int64_t>(gone));
            EXPECT_EQ(history[0].trashed, static_cast<std::int64_t>(gone));
            EXPECT_EQ(history[0].stopped, !finished);
        }
        // Told once, however often it is settled.
        EXPECT_FALSE(manager.recover().told);
        EXPECT_EQ(manager.history->load().size(), history.size());
        expectUndoRestoresTheManifest(gone);
    }
}

TEST_F(InterruptedCleanupTest, ACleanWhoseRecordCannotBeWrittenMovesOnlyWhatItRecorded) {
    struct Case {
        const char* name;
        bool dataWritable;  // else the data folder is read-only for the run
        long fileLimit;     // writes past this many bytes fail, as on a full disk; 0 for none
        bool some;          // some items are recorded before the disk is full
    };
    const Case cases[] = {
        {"read-only data folder", false, 0, false},
        {"full disk", true, 16, false},
        {"disk full on the way", true, 6000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        handToUnprivileged(home);
        handToUnprivileged(data);
        if (!c.dataWritable) ::chmod(data.c_str(), 0555);

        const int status = runUnprivileged([&] {
            if (c.fileLimit > 0) {
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{static_cast<rlim_t>(c.fileLimit), static_cast<rlim_t>(c.fileLimit)};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            const TrashOutcome outcome = manager.trash(next);
            // What was not moved is listed, saying why.
            const std::size_t refused = std::count_if(outcome.skipped.begin(), outcome.skipped.end(), [](const auto& s) {
                return s.reason.starts_with("Not cleaned: the record of this cleanup could not be written");
            });
            return outcome.moved.size() + refused == static_cast<std::size_t>(batchSize) &&
                   outcome.moved.empty() != c.some;
        });
        ::chmod(data.c_str(), 0755);
        ASSERT_EQ(status, 0);

        if (!c.some) {
            EXPECT_EQ(left(home / "Documents/Next"), static_cast<std::size_t>(batchSize));
            EXPECT_EQ(manager.lastBatch(), earlier);
        }
        expectUndoRestoresTheManifest(moved());
    }
}

// Deleting caches is what frees a full disk: with no record to be had, the
// caches still go (nothing of them could be undone anyway) and the history
// is told of them, while nothing is moved to the Trash without its record.
TEST_F(InterruptedCleanupTest, CachesGoEvenWhenTheRecordCannotBeWritten) {
    std::vector<CleanItem> items = next;
    for (int i = 0; i < 3; ++i) {
        const fs::path cache = fixture.file("Users/me/Library/Caches/app/" + std::to_string(i), 1000);
        CleanItem item = CleanItem::file(cache);
        item.kind = LeftoverKind::cache;
        item.bytes = 1000;
        items.insert(items.begin() + i * 100, item);
    }
    handToUnprivileged(home);
    handToUnprivileged(data);
    ::chmod(data.c_str(), 0555);
    const int status = runUnprivileged([&] {
        TrashManager::Clean clean = manager.begin(newUuid());
        TrashOutcome outcome;
        clean.trash(items, outcome);
        clean.end(false);
        const std::optional<ActivityEntry> told = clean.summary();
        return outcome.removed.size() == 3 && outcome.moved.empty() &&
               outcome.skipped.size() == static_cast<std::size_t>(batchSize) && told && told->count == 3 &&
               told->bytes == 3000 && told->trashed == 0;
    });
    ::chmod(data.c_str(), 0755);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(left(home / "Library/Caches/app"), 0u);
    EXPECT_EQ(left(home / "Documents/Next"), static_cast<std::size_t>(batchSize));
    EXPECT_EQ(manager.lastBatch(), earlier);
}

// The journal of a clean cut short that cannot be read for now (here: no
// file can be opened) is the only record of what went to the Trash: it
// stays, no clean begins over it and says why, and once it can be read it is
// settled as any other.
TEST_F(InterruptedCleanupTest, AJournalThatCannotBeReadStaysUntilItCanBeSettled) {
    const std::string entry = newUuid();
    const std::vector<CleanItem> some(next.begin(), next.begin() + 10);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TrashManager::Clean clean = manager.begin(entry);
        TrashOutcome outcome;
        clean.trash(some, outcome);
        // Ends as a killed run would: the journal is left as it is.
        _exit(outcome.moved.size() == some.size() ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(status, 0);
    const fs::path journal = TrashJournal::of(manifest);
    ASSERT_TRUE(fs::exists(journal));

    handToUnprivileged(home);
    handToUnprivileged(data);
    // Named before the child runs short of files: the sanitizer's first look
    // at the error category would need a file of its own.
    const std::string tooMany = FileIO::describeError(EMFILE);
    status = runUnprivileged([&] {
        // Room for one more open file, the lock's.
        const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(lowest);
        const rlimit limit{static_cast<rlim_t>(lowest + 1), static_cast<rlim_t>(lowest + 1)};
        if (lowest < 0 || ::setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
        const Recovery recovery = manager.recover();
        TrashManager::Clean clean = manager.begin(newUuid());
        TrashOutcome outcome;
        clean.trash(some, outcome);
        return !recovery.told && !recovery.keptAside &&
               recovery.blocked == RecordBlock{RecordBlock::Kind::unreadable, EMFILE} &&
               clean.refused() ==
                   "Not cleaned: the record of an earlier cleanup cannot be read for now (" + tooMany + ")." &&
               outcome.moved.empty() && outcome.skipped.size() == some.size() && fs::exists(journal) &&
               keptAside(data).empty();
    });
    EXPECT_EQ(status, 0);

    const std::optional<ActivityEntry> told = manager.recover().told;
    ASSERT_TRUE(told);
    EXPECT_EQ(told->id, entry);
    EXPECT_EQ(told->count, 10);
    expectUndoRestoresTheManifest(10);
}

// The identity of what stands at `path`, as the journal keeps it.
json identityOf(const fs::path& path) {
    SafeTree::Entry entry;
    FileIdentity id;
    if (SafeTree::reach(path, entry) != 0 || FileIdentities::of(entry.folder.fd, entry.name, id) != 0) return {};
    return TrashJournal::encode(id);
}

// Another copy of the program holds the record: a clean, an undo and the
// settling of an earlier journal each wait a while, then leave everything
// as it was and say why; once it is let go, all goes on.
TEST_F(InterruptedCleanupTest, ARecordHeldByAnotherProcessLeavesCleanUndoAndSettlingUnstarted) {
    const fs::path cache = fixture.file("Users/me/Library/Caches/app/blob", 4096);
    CleanItem cacheItem = CleanItem::file(cache.parent_path());
    cacheItem.kind = LeftoverKind::cache;
    const std::vector<CleanItem> some{next[0], next[1], cacheItem};
    HeldLock other(TrashJournal::lockOf(manifest));
    ASSERT_TRUE(other);
    manager.lockWait = std::chrono::milliseconds(50);
    const RecordBlock busy{RecordBlock::Kind::busy, EWOULDBLOCK};

    TrashManager::Clean clean = manager.begin(newUuid());
    EXPECT_EQ(clean.blocked(), busy);
    TrashOutcome outcome;
    clean.trash(some, outcome);
    clean.end(false);
    EXPECT_FALSE(clean.summary());
    EXPECT_TRUE(outcome.moved.empty());
    EXPECT_TRUE(outcome.removed.empty());
    ASSERT_EQ(outcome.skipped.size(), some.size());
    for (const SkippedItem& skipped : outcome.skipped)
        EXPECT_EQ(skipped.reason,
                  "Not cleaned: another Kelvra Vima process is using the record of the last cleanup.");
    EXPECT_TRUE(fs::exists(cache));
    EXPECT_EQ(left(home / "Documents/Next"), static_cast<std::size_t>(batchSize));

    const UndoResult undo = manager.undoLast();
    EXPECT_EQ(undo.blocked, busy);
    EXPECT_EQ(undo.restored, 0);
    EXPECT_TRUE(undo.failed.empty());
    EXPECT_EQ(left(home / ".Trash"), 3u);
    EXPECT_EQ(manager.recover().blocked, busy);
    EXPECT_EQ(manager.lastBatch(), earlier);

    other.release();
    expectUndoRestoresTheManifest();
}

// A journal this program could never have written (no plain file, larger
// than any it writes, not readable by its user, or whose first line is no
// header) is kept aside under another name, never deleted, and cleaning
// goes on; the earlier batch stays the one to undo.
TEST_F(InterruptedCleanupTest, AJournalThatCanNeverBeSettledIsKeptAsideAndCleaningGoesOn) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool unprivileged;
    };
    const Case cases[] = {
        {"a pipe", [](const fs::path& j) { ASSERT_EQ(::mkfifo(j.c_str(), 0600), 0); }, false},
        {"a folder", [](const fs::path& j) { fs::create_directories(j / "inside"); }, false},
        {"a link", [](const fs::path& j) { fs::create_symlink("elsewhere", j); }, false},
        {"a 2 GB file",
         [](const fs::path& j) {
             const int fd = ::open(j.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::ftruncate(fd, off_t{2} << 30), 0);
             ::close(fd);
         },
         false},
        {"a first line that is no header", [](const fs::path& j) { FileIO::writeAtomically(j, "[1,2]\n{}\n"); },
         false},
        {"a file its user may not read",
         [](const fs::path& j) {
             FileIO::writeAtomically(j, "{}\n");
             ::chmod(j.c_str(), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        const fs::path journal = TrashJournal::of(manifest);
        c.make(journal);
        handToUnprivileged(home);
        handToUnprivileged(data);
        const std::vector<CleanItem> some(next.begin(), next.begin() + 5);
        const auto cleans = [&] {
            TrashOutcome outcome;
            std::optional<fs::path> aside;
            {
                TrashManager::Clean clean = manager.begin(newUuid());
                clean.trash(some, outcome);
                clean.end(false);
                aside = clean.keptAside();
            }
            const std::vector<std::string> kept = keptAside(data);
            // Said once: the next settling finds nothing to keep aside.
            return outcome.moved.size() == some.size() && kept.size() == 1 && aside == data / kept[0] &&
                   !manager.recover().keptAside;
        };
        if (c.unprivileged) {
            EXPECT_EQ(runUnprivileged(cleans), 0);
        } else {
            EXPECT_TRUE(cleans());
        }
        const std::vector<std::string> kept = keptAside(data);
        ASSERT_EQ(kept.size(), 1u);
        struct stat st {};
        EXPECT_EQ(::lstat((data / kept[0]).c_str(), &st), 0);
        EXPECT_EQ(left(home / "Documents/Next"), static_cast<std::size_t>(batchSize - 5));
        expectUndoRestoresTheManifest(5);
        std::error_code ec;
        fs::remove_all(data / kept[0], ec);
    }
}

// A file made by the root of this system and left with `mode`, as a run
// under sudo leaves the files it made in its user's folders.
void leaveToRoot(const fs::path& file, mode_t mode) {
    ASSERT_EQ(::lchown(file.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
}

// A lock that is no plain file (a link, a folder, a pipe), or a plain file
// its user may not open (of mode 000, or left by a run under sudo), can
// never serve as this program's lock: the first clean, undo or start that
// meets it keeps it aside under another name, says so once, and goes on
// with a fresh lock; later cleans and undos go on as ever.
TEST_F(InterruptedCleanupTest, ALockThatIsNoPlainFileIsKeptAsideAndCleaningGoesOn) {
    struct Kind {
        const char* name;
        std::function<void(const fs::path&)> make;
        mode_t type;
        // Made once the folders are the plain user's; met only by that user.
        bool closedToUser = false;
        bool byRoot = false;
    };
    const auto plainFile = [](const fs::path& l) { ASSERT_TRUE(FileIO::writeAtomically(l, "")); };
    const Kind kinds[] = {
        {"a link to a file", [&](const fs::path& l) { fs::create_symlink(fixture.text("data/target", "kept"), l); },
         S_IFLNK},
        {"a dangling link", [](const fs::path& l) { fs::create_symlink("missing", l); }, S_IFLNK},
        {"a link to itself", [](const fs::path& l) { fs::create_symlink(l.filename(), l); }, S_IFLNK},
        {"a folder", [](const fs::path& l) { fs::create_directories(l / "inside"); }, S_IFDIR},
        {"a pipe", [](const fs::path& l) { ASSERT_EQ(::mkfifo(l.c_str(), 0600), 0); }, S_IFIFO},
        {"a file of mode 000",
         [&](const fs::path& l) {
             plainFile(l);
             handToUnprivileged(l);
             ::chmod(l.c_str(), 0);
         },
         S_IFREG, true},
        {"a root's file of mode 0644",
         [&](const fs::path& l) {
             plainFile(l);
             leaveToRoot(l, 0644);
         },
         S_IFREG, true, true},
        {"a root's file of mode 0600",
         [&](const fs::path& l) {
             plainFile(l);
             leaveToRoot(l, 0600);
         },
         S_IFREG, true, true},
    };
    enum class First { clean, undo, start };
    struct Run {
        First first;
        bool unprivileged;
    };
    const Run runs[] = {{First::clean, false}, {First::clean, true}, {First::undo, false}, {First::start, false}};
    const Run plainUserRuns[] = {{First::clean, true}, {First::undo, true}, {First::start, true}};
    const fs::path lock = TrashJournal::lockOf(manifest);
    for (const Kind& kind : kinds) {
        if (kind.byRoot && ::geteuid() != 0) continue;
        for (const Run& run : kind.closedToUser ? std::span<const Run>(plainUserRuns) : std::span<const Run>(runs)) {
            SCOPED_TRACE(std::string(kind.name) + ", first " +
                         (run.first == First::clean ? "a clean" : run.first == First::undo ? "an undo" : "a start") +
                         (run.unprivileged ? ", as a plain user" : ""));
            // Enough documents to see which moved: the rounds are many.
            prepare(10);
            fs::remove(lock);
            if (!kind.closedToUser) kind.make(lock);
            std::vector<CleanItem> items(next.begin(), next.begin() + 5);
            for (int i = 0; i < 2; ++i) {
                CleanItem cache = CleanItem::file(fixture.file("Users/me/Library/Caches/app/" + std::to_string(i), 100));
                cache.kind = LeftoverKind::cache;
                items.push_back(cache);
            }
            const auto first = [&] {
                std::optional<fs::path> aside;
                bool done = false;
                if (run.first == First::clean) {
                    TrashManager::Clean clean = manager.begin(newUuid());
                    TrashOutcome outcome;
                    clean.trash(items, outcome);
                    clean.end(false);
                    aside = clean.keptAside();
                    done = outcome.moved.size() == 5 && outcome.removed.size() == 2 && outcome.skipped.empty();
                } else if (run.first == First::undo) {
                    const UndoResult undo = manager.undoLast();
                    aside = undo.keptAside;
                    done = undo.restored == 3 && undo.failed.empty() && !undo.blocked;
                } else {
                    const Recovery recovery = manager.recover();
                    aside = recovery.keptAside;
                    done = !recovery.blocked;
                }
                const std::vector<std::string> kept = keptAside(data, "last-cleanup.lock");
                // Said once: the next settling finds nothing to keep aside.
                return done && kept.size() == 1 && aside == data / kept[0] && !manager.recover().keptAside;
            };
            if (run.unprivileged) {
                handToUnprivileged(home);
                handToUnprivileged(data);
                if (kind.closedToUser) kind.make(lock);
                EXPECT_EQ(runUnprivileged(first), 0);
            } else {
                EXPECT_TRUE(first());
            }
            const std::vector<std::string> kept = keptAside(data, "last-cleanup.lock");
            ASSERT_EQ(kept.size(), 1u);
            struct stat st {};
            ASSERT_EQ(::lstat((data / kept[0]).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & S_IFMT, kind.type);
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
            if (fs::exists(data / "target")) {
                EXPECT_EQ(FileIO::read(data / "target"), "kept");
            }
            if (run.first == First::clean) {
                EXPECT_EQ(left(home / "Library/Caches/app"), 0u);
            } else {
                const TrashOutcome outcome = manager.trash(items);
                EXPECT_EQ(outcome.moved.size(), 5u);
                EXPECT_EQ(outcome.removed.size(), 2u);
                EXPECT_FALSE(outcome.keptAside);
            }
            expectUndoRestoresTheManifest(5);
            std::error_code ec;
            fs::remove_all(data / kept[0], ec);
        }
    }
}

// A folder in the manifest's place, which no write replaces, would keep the
// journal from ever being settled: the settling that writes the batch keeps
// it aside, once, and the batch can be undone.
TEST_F(InterruptedCleanupTest, AManifestThatIsAFolderIsKeptAsideAndTheBatchWritten) {
    fs::remove(manifest);
    fs::create_directories(manifest / "inside");
    const std::vector<CleanItem> some(next.begin(), next.begin() + 5);
    {
        TrashManager::Clean clean = manager.begin(newUuid());
        TrashOutcome outcome;
        clean.trash(some, outcome);
        clean.end(false);
        EXPECT_EQ(outcome.moved.size(), some.size());
    }
    const Recovery recovery = manager.recover();
    const std::vector<std::string> kept = keptAside(data, "last-cleanup.json");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(recovery.keptAside, data / kept[0]);
    EXPECT_FALSE(recovery.blocked);
    EXPECT_TRUE(fs::is_directory(data / kept[0] / "inside"));
    EXPECT_FALSE(manager.recover().keptAside);
    expectUndoRestoresTheManifest(some.size());
}

// A lock that truly cannot be had (another process holds it, or what stands
// in its place cannot be kept aside) leaves every item where it is, caches
// included: a clean that says it did not clean removed nothing.
TEST_F(InterruptedCleanupTest, ALockThatCannotBeHadLeavesEveryItemInPlace) {
    enum class Lock {
        held,
        // Held by another process in a file its user may not open.
        heldClosed,
        // A folder in its place, in a data folder its user may not change.
        folder,
    };
    struct Case {
        const char* name;
        Lock lock;
        std::string reason;
    };
    const std::string busy = "Not cleaned: another Kelvra Vima process is using the record of the last cleanup.";
    const Case cases[] = {
        {"held by another process", Lock::held, busy},
        {"held by a root's process in a file of mode 0600", Lock::heldClosed, busy},
        {"a folder that cannot be kept aside", Lock::folder,
         "Not cleaned: the record of this cleanup could not be written (" + FileIO::describeError(EACCES) + ")."},
    };
    const fs::path lock = TrashJournal::lockOf(manifest);
    manager.lockWait = std::chrono::milliseconds(50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(10);
        std::vector<CleanItem> items(next.begin(), next.begin() + 5);
        std::vector<fs::path> caches;
        for (int i = 0; i < 3; ++i) {
            caches.push_back(fixture.file("Users/me/Library/Caches/app/" + std::to_string(i), 100));
            CleanItem cache = CleanItem::file(caches.back());
            cache.kind = i == 2 ? LeftoverKind::log : LeftoverKind::cache;
            items.insert(items.begin() + 2 * i, cache);
        }
        const auto cleans = [&] {
            TrashManager::Clean clean = manager.begin(newUuid());
            TrashOutcome outcome;
            clean.trash(items, outcome);
            clean.end(false);
            bool said = outcome.skipped.size() == items.size();
            for (const SkippedItem& skipped : outcome.skipped) said = said && skipped.reason == c.reason;
            return said && outcome.moved.empty() && outcome.removed.empty() && !clean.summary();
        };
        std::optional<HeldLock> other;
        if (c.lock == Lock::held) {
            other.emplace(lock);
            ASSERT_TRUE(*other);
            EXPECT_TRUE(cleans());
        } else if (c.lock == Lock::heldClosed) {
            if (::geteuid() != 0) continue;
            handToUnprivileged(home);
            handToUnprivileged(data);
            fs::remove(lock);
            other.emplace(lock);
            ASSERT_TRUE(*other);
            leaveToRoot(lock, 0600);
            // Nor does an undo or a start take it from its holder.
            EXPECT_EQ(runUnprivileged([&] {
                          const RecordBlock busy{RecordBlock::Kind::busy, EWOULDBLOCK};
                          const UndoResult undo = manager.undoLast();
                          return cleans() && undo.blocked == busy && undo.restored == 0 &&
                                 manager.recover().blocked == busy;
                      }),
                      0);
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
            EXPECT_TRUE(keptAside(data, "last-cleanup.lock").empty());
            EXPECT_EQ(left(home / ".Trash"), 3u);
        } else {
            fs::remove(lock);
            fs::create_directories(lock / "inside");
            handToUnprivileged(home);
            handToUnprivileged(data);
            ::chmod(data.c_str(), 0555);
            EXPECT_EQ(runUnprivileged(cleans), 0);
            ::chmod(data.c_str(), 0755);
            EXPECT_TRUE(fs::is_directory(lock / "inside"));
            EXPECT_TRUE(keptAside(data, "last-cleanup.lock").empty());
        }
        for (const fs::path& cache : caches) EXPECT_TRUE(fs::exists(cache));
        EXPECT_EQ(left(home / "Documents/Next"), next.size());
        other.reset();
        EXPECT_EQ(manager.lastBatch(), earlier);
    }
}

// Byte counts that add up past the largest number a count holds stop at it.
TEST_F(InterruptedCleanupTest, ByteCountsBeyondTheLargestSumStopAtIt) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    const std::string entry = newUuid();
    ASSERT_TRUE(writeJournal(manifest, cleanHeader(entry),
                 {{{"op", "removed"}, {"original", "/gone/a"}, {"trashed", ""}, {"bytes", most - 1}},
                  {{"op", "removed"}, {"original", "/gone/b"}, {"trashed", ""}, {"bytes", 3}},
                  {{"op", "end"}, {"stopped", false}}}));
    const std::optional<ActivityEntry> told = manager.recover().told;
    ASSERT_TRUE(told);
    EXPECT_EQ(told->count, 2);
    EXPECT_EQ(told->bytes, most);

    manager.save({std::chrono::system_clock::now(),
                  {{(home / "Documents/x").string(), (home / ".Trash/x").string(), most},
                   {(home / "Documents/y").string(), (home / ".Trash/y").string(), most}}});
    const UndoResult undo = manager.undoLast();
    EXPECT_EQ(undo.restored, 0);
    EXPECT_EQ(undo.failed.size(), 2u);
}

// The program ended while it deleted a folder of caches: the next settling
// tells the folder as partly removed, with the bytes that went.
TEST_F(InterruptedCleanupTest, AFolderWhoseDeletionWasCutShortIsToldAsPartlyRemoved) {
    std::vector<fs::path> files;
    for (int i = 0; i < 40; ++i)
        files.push_back(fixture.file("Users/me/Library/Caches/com.apple.Safari/f" + std::to_string(i), 8192));
    const fs::path folder = files[0].parent_path();
    const std::int64_t before = Sizer::size(folder).bytes;
    const std::string entry = newUuid();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TrashManager::Clean clean = manager.begin(entry);
        if (!clean.removing(folder.string(), before)) _exit(1);
        // Ended as by a kill, a part of the folder gone.
        for (int i = 0; i < 15; ++i) ::unlink(files[static_cast<std::size_t>(i)].c_str());
        _exit(0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(status, 0);
    const std::int64_t after = Sizer::size(folder).bytes;
    ASSERT_LT(after, before);

    const std::optional<ActivityEntry> told = manager.recover().told;
    ASSERT_TRUE(told);
    EXPECT_EQ(told->id, entry);
    EXPECT_EQ(told->count, 1);
    EXPECT_EQ(told->partly, 1);
    EXPECT_EQ(told->bytes, before - after);
    EXPECT_EQ(told->trashed, 0);
    EXPECT_TRUE(told->stopped);
    EXPECT_EQ(manager.history->load().size(), 1u);
}

// A kill during a copy to the Trash (or back from it) of a folder holding
// read-only folders leaves the copy under its hidden name: the next
// settling opens it up and takes it back whole, the source left alone.
TEST_F(InterruptedCleanupTest, ACopyWithReadOnlyFoldersLeftByAKillIsTakenBack) {
    struct Case {
        const char* name;
        bool back;     // an undo's copy beside the item's place, else a clean's in the Trash
        bool arrived;  // the copy was renamed into place before the kill
    };
    const Case cases[] = {
        {"a clean's copy under way", false, false},
        {"a clean's copy arrived whole", false, true},
        {"an undo's copy under way", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        const fs::path project = home / "Documents/project";
        const fs::path trashed = home / ".Trash/project";
        const fs::path source = c.back ? trashed : project;
        fixture.text(fs::relative(source / "notes.txt", fixture.root()).string(), "notes");
        fixture.text(fs::relative(source / "locked/deep/kept.txt", fixture.root()).string(), "kept");
        const fs::path copyFolder = c.back ? project.parent_path() : home / ".Trash";
        const fs::path partial = copyFolder / (".moving-" + newUuid());
        const fs::path copy = c.arrived ? trashed : partial;
        fs::create_directories(copy / "locked/deep");
        FileIO::writeAtomically(copy / "notes.txt", "notes");
        FileIO::writeAtomically(copy / "locked/deep/kept.txt", "kept");
        // As the copy leaves them: each folder made whole gets its source's
        // mode, the one still being filled keeps the copy's own.
        for (const fs::path& each : {source / "locked/deep", source / "locked", copy / "locked/deep", copy / "locked"})
            ::chmod(each.c_str(), 0555);
        const json line{{"op", c.back ? "copyingBack" : "copying"}, {"original", project.string()},
                        {"trashed", trashed.string()}, {"bytes", 10}, {"partial", partial.string()},
                        {"copy", identityOf(copy)}};
        json header = cleanHeader(newUuid());
        if (c.back) header["kind"] = "undo";
        ASSERT_TRUE(writeJournal(manifest, header, {line}));
        handToUnprivileged(home);
        handToUnprivileged(data);

        EXPECT_EQ(runUnprivileged([&] {
                      manager.recover();
                      return !FileIO::entryExists(copy);
                  }),
                  0);
        EXPECT_FALSE(FileIO::entryExists(copy));
        EXPECT_EQ(FileIO::read(source / "locked/deep/kept.txt"), "kept");
        EXPECT_EQ(FileIO::read(source / "notes.txt"), "notes");
        for (const fs::path& each : {source / "locked/deep", source / "locked"}) {
            struct stat st {};
            EXPECT_EQ(::stat(each.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0555u);
            ::chmod(each.c_str(), 0755);
        }
    }
}

constexpr int folderSize = 200;

std::string contentOf(int i) { return "file " + std::to_string(i); }

// A clean ended once the copy of a folder on another file system was whole
// in the Trash and recorded so, before its source went; the source holds
// read-only folders, which its user cannot empty. The next start keeps each
// file once: what stayed at its place leaves the Trash (all of the copy
// when the source stayed whole, and the move is told as never made), and
// what had gone stays in the Trash, in the batch, for Undo to join back.
TEST_F(InterruptedCleanupTest, ACopyWholeInTheTrashBesideWhatStayedOfItsSourceIsKeptOnce) {
    if (!permissionsApply() && ::geteuid() != 0) GTEST_SKIP() << "permissions do not apply here";
    struct Case {
        const char* name;
        bool partGone;  // a file of the folder had gone before the end
    };
    const Case cases[] = {{"the source whole", false}, {"a part of the source gone", true}};
    constexpr int folders = 3, files = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        std::error_code ec;
        fs::remove(data / "activity.json", ec);
        const fs::path project = home / "Documents/project";
        const fs::path trashed = home / ".Trash/project";
        std::vector<fs::path> lockedFolders;
        for (const fs::path& root : {project, trashed}) {
            for (int d = 0; d < folders; ++d) {
                const fs::path folder = root / ("locked " + std::to_string(d));
                for (int i = 0; i < files; ++i)
                    fixture.text(fs::relative(folder / ("f" + std::to_string(i)), fixture.root()).string(),
                                 contentOf(d * files + i));
                lockedFolders.push_back(folder);
            }
        }
        if (c.partGone) fixture.text(fs::relative(trashed / "notes.txt", fixture.root()).string(), "notes");
        for (const fs::path& folder : lockedFolders) ::chmod(folder.c_str(), 0555);
        const std::string entry = newUuid();
        const json copied{{"op", "copied"},          {"original", project.string()}, {"trashed", trashed.string()},
                          {"bytes", 4096},           {"copy", identityOf(trashed)},  {"source", identityOf(project)}};
        ASSERT_TRUE(writeJournal(manifest, cleanHeader(entry), {copied}));
        handToUnprivileged(home);
        handToUnprivileged(data);

        EXPECT_EQ(runUnprivileged([&] { return manager.recover().told.has_value() == c.partGone; }), 0);
        for (int d = 0; d < folders; ++d) {
            const fs::path folder = project / ("locked " + std::to_string(d));
            for (int i = 0; i < files; ++i)
                EXPECT_EQ(FileIO::read(folder / ("f" + std::to_string(i))), contentOf(d * files + i));
            struct stat st {};
            EXPECT_EQ(::stat(folder.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0555u);
        }
        const std::vector<ActivityEntry> history = manager.history->load();
        if (!c.partGone) {
            EXPECT_FALSE(FileIO::entryExists(trashed));
            EXPECT_TRUE(history.empty());
            EXPECT_EQ(manager.lastBatch(), earlier);
            expectUndoRestoresTheManifest();
            for (const fs::path& folder : lockedFolders) ::chmod(folder.c_str(), 0755);
            continue;
        }
        EXPECT_FALSE(FileIO::entryExists(project / "notes.txt"));
        EXPECT_EQ(FileIO::names(trashed), std::vector<std::string>{"notes.txt"});
        ASSERT_EQ(history.size(), 1u);
        EXPECT_EQ(history[0].id, entry);
        EXPECT_EQ(history[0].count, 1);
        EXPECT_EQ(history[0].trashed, 1);
        EXPECT_TRUE(history[0].stopped);
        const std::optional<CleanupBatch> batch = manager.lastBatch();
        ASSERT_TRUE(batch);
        EXPECT_EQ(batch->records, (std::vector<TrashRecord>{{project.string(), trashed.string(), 4096}}));

        EXPECT_EQ(runUnprivileged([&] {
                      const UndoResult undo = manager.undoLast();
                      return undo.restored == 1 && undo.failed.empty();
                  }),
                  0);
        EXPECT_EQ(FileIO::read(project / "notes.txt"), "notes");
        EXPECT_FALSE(FileIO::entryExists(trashed));
        EXPECT_EQ(manager.lastBatch(), std::nullopt);
        for (const fs::path& folder : lockedFolders)
            if (fs::exists(folder)) ::chmod(folder.c_str(), 0755);
    }
}


// A clean ended once the copy of a folder was whole in the Trash and
// recorded so, before all of its source went; what stands at the item's
// place since holds the copy's own files, not twins of them: a hard link of
// each (the same file under another name), or the copy itself mounted over
// the item's place or inside it. Neither the start nor Undo takes them for
// what stayed of the item: every file of the copy is still in the Trash.
TEST_F(InterruptedCleanupTest, ATwinThatIsTheTrashCopyItselfNeverCounts) {
    enum class Twin { hardLinks, mountOverThePlace, mountInside };
    struct Case {
        const char* name;
        Twin twin;
    };
    const Case cases[] = {
        {"a hard link of each file of the copy at the item's place", Twin::hardLinks},
        {"the copy mounted over the item's place", Twin::mountOverThePlace},
        {"the copy's folder mounted inside the item", Twin::mountInside},
    };
    constexpr int files = 40;
    const fs::path project = home / "Documents/project";
    const fs::path trashed = home / ".Trash/project";
    const auto copyWhole = [&] {
        for (int i = 0; i < files; ++i)
            if (FileIO::read(trashed / "sub" / ("f" + std::to_string(i))) != contentOf(i)) return false;
        return true;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        for (int i = 0; i < files; ++i)
            fixture.text(fs::relative(trashed / "sub" / ("f" + std::to_string(i)), fixture.root()).string(),
                         contentOf(i));
        fixture.text(fs::relative(trashed / "a.txt", fixture.root()).string(), "a");
        // What stayed of the source: a file the copy holds the same, and the
        // folder whose files had gone.
        fixture.text(fs::relative(project / "a.txt", fixture.root()).string(), "a");
        fs::create_directories(project / "sub");
        const json copied{{"op", "copied"},          {"original", project.string()}, {"trashed", trashed.string()},
                          {"bytes", 4096},           {"copy", identityOf(trashed)},  {"source", identityOf(project)}};
        ASSERT_TRUE(writeJournal(manifest, cleanHeader(newUuid()), {copied}));
        // The start, then Undo, which leaves the record: the copy stayed.
        const auto startAndUndo = [&] {
            manager.recover();
            const UndoResult undo = manager.undoLast();
            return undo.restored == 0 && undo.failed == std::vector<std::string>{project.string()} && copyWhole();
        };
        if (c.twin == Twin::hardLinks) {
            for (int i = 0; i < files; ++i) {
                const std::string name = "f" + std::to_string(i);
                ASSERT_EQ(::link((trashed / "sub" / name).c_str(), (project / "sub" / name).c_str()), 0);
            }
            handToUnprivileged(home);
            handToUnprivileged(data);
            // Read-only, as folders of the item that stay are.
            ::chmod((project / "sub").c_str(), 0555);
            EXPECT_EQ(runUnprivileged(startAndUndo), 0);
            ::chmod((project / "sub").c_str(), 0755);
            EXPECT_EQ(FileIO::names(project / "sub").value_or(std::vector<std::string>{}).size(),
                      static_cast<std::size_t>(files));
        } else {
            const bool over = c.twin == Twin::mountOverThePlace;
            const int status = privateMountsStatus([&] {
                return bindMount(over ? trashed : trashed / "sub", over ? project : project / "sub") &&
                       startAndUndo();
            });
            if (status == cannotMount) GTEST_SKIP() << "bind mounts cannot be made here: " << c.name;
            EXPECT_EQ(status, 0);
        }
        EXPECT_TRUE(copyWhole());
        EXPECT_TRUE(FileIO::read(project / "a.txt") == "a" || FileIO::read(trashed / "a.txt") == "a");
    }
}

// All files of the moved folder, each with its content.
bool whole(const fs::path& folder) {
    if (FileIO::names(folder).value_or(std::vector<std::string>{}).size() != static_cast<std::size_t>(folderSize))
        return false;
    for (int i = 0; i < folderSize; ++i)
        if (FileIO::read(folder / ("f" + std::to_string(i) + ".txt")) != contentOf(i)) return false;
    return true;
}

enum class KillAt { made, copying, arrival, sourceRemoval, never };

// Follows the child's system calls and kills it at the chosen point of its
// move: as soon as the folder of its copy is made, half-way through copying
// the files, right after the copy is renamed into place, or half-way through
// removing the source. The child stops
// itself first so that none of its calls is missed. False when the child
// cannot be followed here. Without `kill` the child is left stopped there,
// still followed.
bool killAt(KillAt at, pid_t child, bool kill = true) {
    int status = 0;
    // Reported stopped even when the child could not ask to be followed.
    if (waitpid(child, &status, WUNTRACED) != child || !WIFSTOPPED(status)) return false;
    if (ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) return false;
    int sendfiles = 0, noReplaceRenames = 0, unlinks = 0;
    bool made = false;
    int signal = 0;
    while (ptrace(PTRACE_SYSCALL, child, nullptr, signal) == 0 && waitpid(child, &status, 0) == child) {
        if (WIFEXITED(status) || WIFSIGNALED(status)) return true;
        signal = 0;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0 || info.op != PTRACE_SYSCALL_INFO_ENTRY)
            continue;
        const auto call = static_cast<long>(info.entry.nr);
        // The first no-replace rename finds the other file system; the
        // second brings the finished copy into place: stop at the call after.
        if (noReplaceRenames == 2 && at == KillAt::arrival) break;
        if (made && at == KillAt::made) break;
        if (call == SYS_mkdirat) made = true;
        if (call == SYS_renameat2 && (info.entry.args[4] & RENAME_NOREPLACE)) ++noReplaceRenames;
        if (call == SYS_sendfile && ++sendfiles == folderSize / 2 && at == KillAt::copying) break;
        if (call == SYS_unlinkat && ++unlinks == folderSize / 2 && at == KillAt::sourceRemoval) break;
    }
    if (!kill) return true;
    ::kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return true;
}

TEST(InterruptedMoveTest, AKillAnywhereInAMoveAcrossFileSystemsLeavesTheFolderWholeInOnePlace) {
    if (!separateShm()) GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    struct Case {
        const char* name;
        bool undoKilled;  // else the cleanup is
        KillAt at;
        bool undoNext;  // else a new cleanup comes next
    };
    const Case cases[] = {
        {"cleanup killed as its copy is begun, then undo", false, KillAt::made, true},
        {"cleanup killed as its copy is begun, then a cleanup", false, KillAt::made, false},
        {"cleanup killed while copying, then undo", false, KillAt::copying, true},
        {"cleanup killed while copying, then a cleanup", false, KillAt::copying, false},
        {"cleanup killed on arrival in the Trash, then undo", false, KillAt::arrival, true},
        {"cleanup killed while removing the source, then undo", false, KillAt::sourceRemoval, true},
        {"cleanup killed while removing the source, then a cleanup", false, KillAt::sourceRemoval, false},
        {"cleanup never killed", false, KillAt::never, true},
        {"undo killed as its copy back is begun, then undo", true, KillAt::made, true},
        {"undo killed while copying back, then undo", true, KillAt::copying, true},
        {"undo killed on arrival back, then undo", true, KillAt::arrival, true},
        {"undo killed while removing from the Trash, then undo", true, KillAt::sourceRemoval, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHome fixture;
        const fs::path home = fixture.folder("Users/me");
        const fs::path trash = fixture.folder("Users/me/.Trash");
        FakeHome other("/dev/shm");
        for (int i = 0; i < folderSize; ++i) other.text("project/f" + std::to_string(i) + ".txt", contentOf(i));
        const fs::path project = other / "project";
        TrashManager manager{SafetyGuard(home, {}), fixture / "data/last-cleanup.json"};
        manager.guardrail.extraRoots = {other.root()};
        // An earlier batch, to be undone as long as this run has moved nothing.
        const CleanupBatch earlier{std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)),
                                   {{(home / "Documents/old.txt").string(), (trash / "old.txt").string(), 1}}};
        manager.save(earlier);

        const std::vector<CleanItem> items{{project.string(), "project", 1, LeftoverKind::other, true, {}, {}, {}}};
        if (c.undoKilled) {
            ASSERT_EQ(manager.trash(items).moved.size(), 1u);
        }

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
            raise(SIGSTOP);
            if (c.undoKilled)
                manager.undoLast();
            else
                manager.trash(items);
            _exit(0);
        }
        if (!killAt(c.at, child)) {
            ::kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            GTEST_SKIP() << "the system calls of a child process cannot be followed here";
        }

        // Whole at its place, or whole in the Trash and listed for undo.
        auto listedInTrash = [&] {
            const std::optional<CleanupBatch> batch = manager.lastBatch();
            return batch && std::any_of(batch->records.begin(), batch->records.end(), [&](const TrashRecord& r) {
                       return r.original == project.string() && whole(r.trashed);
                   });
        };
        EXPECT_TRUE(whole(project) || listedInTrash());

        if (!c.undoNext) {
            manager.trash({});
            EXPECT_NE(whole(project), listedInTrash());
            if (whole(project)) {
                EXPECT_EQ(manager.lastBatch(), earlier);
            }
            EXPECT_EQ(FileIO::names(trash)->size(), listedInTrash() ? 1u : 0u);
        }
        manager.undoLast();
        EXPECT_TRUE(whole(project));
        // Nothing of any copy is left behind, in the Trash or beside the folder.
        EXPECT_EQ(FileIO::names(trash)->size(), 0u);
        EXPECT_EQ(FileIO::names(other.root()), std::vector<std::string>{"project"});
    }
}

// While one clean moves a folder to another file system, the record is
// locked: nothing else (another window, an undo, the next clean) settles it
// as a move cut short and takes the copy that just arrived.
TEST(InterruptedMoveTest, TheRecordIsLockedAcrossAMoveSoNoOneTakesItsCopy) {
    if (!separateShm()) GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    FakeHome fixture;
    const fs::path home = fixture.folder("Users/me");
    fixture.folder("Users/me/.Trash");
    FakeHome other("/dev/shm");
    for (int i = 0; i < folderSize; ++i) other.text("project/f" + std::to_string(i) + ".txt", contentOf(i));
    const fs::path project = other / "project";
    const fs::path manifest = fixture / "data/last-cleanup.json";
    TrashManager manager{SafetyGuard(home, {}), manifest};
    manager.guardrail.extraRoots = {other.root()};
    const std::vector<CleanItem> items{{project.string(), "project", 1, LeftoverKind::other, true, {}, {}, {}}};

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        _exit(manager.trash(items).moved.size() == 1 ? 0 : 1);
    }
    if (!killAt(KillAt::arrival, child, false)) {
        ::kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        GTEST_SKIP() << "the system calls of a child process cannot be followed here";
    }
    // The copy has arrived in the Trash; the source is still whole.
    EXPECT_TRUE(whole(home / ".Trash/project"));
    EXPECT_FALSE(FileLock::take(TrashJournal::lockOf(manifest), FileLock::Wait::no));
    manager.recover(FileLock::Wait::no);
    EXPECT_TRUE(whole(home / ".Trash/project"));

    ptrace(PTRACE_DETACH, child, nullptr, nullptr);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(fs::exists(project));
    const std::optional<CleanupBatch> batch = manager.lastBatch();
    ASSERT_TRUE(batch);
    ASSERT_EQ(batch->records.size(), 1u);
    EXPECT_TRUE(whole(batch->records[0].trashed));
    EXPECT_TRUE(FileLock::take(TrashJournal::lockOf(manifest), FileLock::Wait::no));
}

// A folder carried to another file system whose source cannot be removed
// whole: with part of it removed, the copy is in the batch and Undo joins it
// with what stayed, replacing nothing; with nothing of it removed, the copy
// is taken back and the earlier batch stays the one to undo.
TEST(InterruptedMoveTest, AnItemThatCouldNotLeaveWholeIsJoinedBackOrTakenBack) {
    if (!separateShm()) GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    if (!permissionsApply() && ::geteuid() != 0) GTEST_SKIP() << "permissions do not apply here";
    struct Case {
        const char* name;
        bool partlyRemovable;  // else nothing of the folder can be removed
    };
    const Case cases[] = {{"a locked part stays", true}, {"nothing can be removed", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHome fixture;
        const fs::path home = fixture.folder("Users/me");
        fixture.folder("Users/me/.Trash");
        const fs::path data = fixture.folder("data");
        FakeHome other("/dev/shm");
        other.text("project/notes.txt", "notes");
        other.text("project/locked/kept.txt", "kept");
        const fs::path project = other / "project";
        TrashManager manager{SafetyGuard(home, {}), data / "last-cleanup.json"};
        manager.guardrail.extraRoots = {other.root()};
        const CleanupBatch earlier{std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)),
                                   {{(home / "Documents/old.txt").string(), (home / ".Trash/old.txt").string(), 1}}};
        manager.save(earlier);
        handToUnprivileged(home);
        handToUnprivileged(data);
        handToUnprivileged(other.root());
        ::chmod((project / "locked").c_str(), 0555);
        if (!c.partlyRemovable) ::chmod(project.c_str(), 0555);

        const int cleaned = runUnprivileged([&] {
            const TrashOutcome outcome = manager.trash({{project.string(), "project", 1, LeftoverKind::other, true,
                                                         {}, {}, {}}});
            return outcome.moved.empty() && outcome.partly.size() == (c.partlyRemovable ? 1u : 0u) &&
                   outcome.skipped.size() == 1;
        });
        EXPECT_EQ(cleaned, 0);
        EXPECT_EQ(FileIO::read(project / "locked/kept.txt"), "kept");
        if (!c.partlyRemovable) {
            EXPECT_EQ(FileIO::read(project / "notes.txt"), "notes");
            EXPECT_TRUE(FileIO::names(home / ".Trash")->empty());
            EXPECT_EQ(manager.lastBatch(), earlier);
            ::chmod(project.c_str(), 0755);
            ::chmod((project / "locked").c_str(), 0755);
            continue;
        }
        EXPECT_FALSE(fs::exists(project / "notes.txt"));
        EXPECT_EQ(FileIO::read(home / ".Trash/project/notes.txt"), "notes");

        const UndoResult undo = manager.undoLast();
        EXPECT_EQ(undo.restored, 1);
        EXPECT_TRUE(undo.failed.empty());
        EXPECT_EQ(FileIO::read(project / "notes.txt"), "notes");
        EXPECT_EQ(FileIO::read(project / "locked/kept.txt"), "kept");
        EXPECT_TRUE(FileIO::names(home / ".Trash")->empty());
        EXPECT_EQ(manager.lastBatch(), std::nullopt);
        ::chmod((project / "locked").c_str(), 0755);
    }
}

// After a clean across file systems that left read-only folders at the
// item's place, the rest of the item is only in the Trash. A mirror of the
// Trash mounted over the item's folder (the Trash folder itself, or an
// overlay of it whose files show a device of their own) shows those files at
// the item's place too, but they are no second copy: Undo removes nothing
// from the Trash and says the item was not restored; once the mirror is
// gone, Undo brings it back.
TEST(InterruptedMoveTest, AMirrorOfTheTrashOverTheItemsFolderIsNoSecondCopy) {
    if (!separateShm()) GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to mount";
    enum class Mirror { bind, overlay };
    struct Case {
        const char* name;
        Mirror mirror;
    };
    const Case cases[] = {{"the Trash bound over the item's folder", Mirror::bind},
                          {"an overlay of the Trash over the item's folder", Mirror::overlay}};
    constexpr int files = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHome fixture;
        const fs::path home = fixture.folder("Users/me");
        const fs::path trash = fixture.folder("Users/me/.Trash");
        const fs::path data = fixture.folder("data");
        const fs::path empty = fixture.folder("empty");
        FakeHome other("/dev/shm");
        for (int i = 0; i < files; ++i) other.text("project/gone/f" + std::to_string(i), contentOf(i));
        other.text("project/locked/kept.txt", "kept");
        const fs::path project = other / "project";
        TrashManager manager{SafetyGuard(home, {}), data / "last-cleanup.json"};
        manager.guardrail.extraRoots = {other.root()};
        handToUnprivileged(home);
        handToUnprivileged(data);
        handToUnprivileged(other.root());
        ::chmod((project / "locked").c_str(), 0555);
        EXPECT_EQ(runUnprivileged([&] {
                      return manager.trash({{project.string(), "project", 1, LeftoverKind::other, true, {}, {}, {}}})
                                 .partly.size() == 1;
                  }),
                  0);
        const auto onlyInTrash = [&] {
            for (int i = 0; i < files; ++i)
                if (FileIO::read(trash / "project/gone" / ("f" + std::to_string(i))) != contentOf(i)) return false;
            return !fs::exists(project / "gone");
        };
        ASSERT_TRUE(onlyInTrash());

        const int status = privateMountsStatus([&] {
            const bool mounted =
                c.mirror == Mirror::bind ? bindMount(trash, other.root()) : mirrorMount(trash, other.root(), empty);
            if (!mounted) ::_exit(cannotMount);
            const UndoResult undo = manager.undoLast();
            return undo.restored == 0 && undo.failed == std::vector<std::string>{project.string()};
        });
        if (status == cannotMount) GTEST_SKIP() << "cannot mount here: " << c.name;
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(onlyInTrash());

        const UndoResult undo = manager.undoLast();
        EXPECT_EQ(undo.restored, 1);
        EXPECT_TRUE(undo.failed.empty());
        for (int i = 0; i < files; ++i)
            EXPECT_EQ(FileIO::read(project / "gone" / ("f" + std::to_string(i))), contentOf(i));
        EXPECT_EQ(FileIO::read(project / "locked/kept.txt"), "kept");
        EXPECT_TRUE(FileIO::names(trash)->empty());
        ::chmod((project / "locked").c_str(), 0755);
    }
}

TEST(InterruptedMoveTest, AMoveAcrossFileSystemsThatCannotBeRecordedLeavesTheItemInPlace) {
    if (!separateShm()) GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    FakeHome fixture;
    const fs::path home = fixture.folder("Users/me");
    // A file where the data folder should be: no manifest can be written.
    fixture.text("data", "not a folder");
    FakeHome other("/dev/shm");
    for (int i = 0; i < folderSize; ++i) other.text("project/f" + std::to_string(i) + ".txt", contentOf(i));
    TrashManager manager{SafetyGuard(home, {}), fixture / "data/last-cleanup.json"};
    manager.guardrail.extraRoots = {other.root()};

    const TrashOutcome outcome =
        manager.trash({{(other / "project").string(), "project", 1, LeftoverKind::other, true, {}, {}, {}}});
    EXPECT_TRUE(outcome.moved.empty());
    EXPECT_EQ(outcome.skipped.size(), 1u);
    EXPECT_TRUE(whole(other / "project"));
    EXPECT_TRUE(FileIO::names(home / ".Trash").value_or(std::vector<std::string>{}).empty());
}

}  // namespace
