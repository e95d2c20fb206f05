/*
 * Exercises ActivityLog, which keeps a JSON array of ActivityEntry records in one file, newest
 * first and capped at two hundred, along with ActivityEntry's kind names and ids. Each test builds
 * a fresh FakeHome, then writes or adds entries and reads back both the raw file and load(). add()
 * returns the list it means to store, and the file is written under a lock file beside it. The
 * lock tests either hold that lock from another process or break it, then check what add()
 * returns, what stays on disk and which names the folder holds.
 */
#include "foundation/ActivityLog.h"

#include <sys/stat.h>

#include <functional>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "foundation/Iso8601.h"
#include "fixtures/FakeHome.h"
#include "support/HeldLock.h"
#include "support/HostileTree.h"
#include "support/Unprivileged.h"
#include "support/EnumRoundTrip.h"

namespace fs = std::filesystem;
using nlohmann::json;
using Kind = ActivityEntry::Kind;

namespace {

// A fixed midnight UTC base plus n days, so tests get distinct dates whose order follows n.
std::chrono::system_clock::time_point day(int n) { return *parseIso8601("2026-01-01T00:00:00Z") + std::chrono::days(n); }

// A stored history of `count` entries, newest first, as the file would hold it.
json history(int count) {
    json entries = json::array();
    // Entry i gets date day(count - i) and count i, so history(3) holds dates day(3), day(2),
    // day(1) with counts 0, 1, 2; each id comes from a freshly constructed ActivityEntry.
    for (int i = 0; i < count; ++i) {
        const ActivityEntry e(day(count - i), Kind::cleanup, i, 100);
        entries.push_back({{"id", e.id}, {"date", iso8601(e.date)}, {"kind", "cleanup"}, {"count", i}, {"bytes", 100}});
    }
    return entries;
}

TEST(ActivityEntry, KindsKeepTheirNamesAndEachEntryGetsItsOwnId) {
    // Every kind must survive name() and then activityKind(); lookup is case-sensitive, so a
    // capitalised name yields nullopt.
    expectNamesRoundTrip<Kind>(activityKind);
    EXPECT_EQ(name(Kind::cleanup), "cleanup");
    EXPECT_EQ(name(Kind::maintenance), "maintenance");
    EXPECT_EQ(activityKind("Cleanup"), std::nullopt);
    // Two entries built from identical arguments still differ, because each construction gets its
    // own id and equality includes it.
    const ActivityEntry a(day(0), Kind::undo, 0, 0), b(day(0), Kind::undo, 0, 0);
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a, b);
}

TEST(ActivityLog, FirstAdditionCreatesTheFolderAndACompactOneEntryFile) {
    FakeHome fixture;
    const ActivityLog log(fixture / "data/Kelvra Vima/activity.json");
    // A file that does not exist yet loads as an empty list rather than failing.
    EXPECT_TRUE(log.load().empty());
    const ActivityEntry entry(*parseIso8601("2026-05-06T07:08:09Z"), Kind::checkup, 0, 0);
    EXPECT_EQ(log.add(entry), std::vector<ActivityEntry>{entry});

    const std::string text = *FileIO::read(log.file);
    // No newline or space anywhere means the array was dumped compactly; the parsed comparison
    // below then checks the field names and the date form down to seconds.
    EXPECT_EQ(text.find_first_of("\n "), std::string::npos);
    EXPECT_EQ(json::parse(text), json::parse(R"([{"id":")" + entry.id +
                                             R"(","date":"2026-05-06T07:08:09Z","kind":"checkup","count":0,"bytes":0}])"));
    EXPECT_EQ(log.load(), std::vector<ActivityEntry>{entry});
}

// A clean told both by its own end and by the settling of its record is
// told once.
TEST(ActivityLog, AnEntryAlreadyToldIsNotAddedAgain) {
    FakeHome fixture;
    const ActivityLog log(fixture / "activity.json");
    const ActivityEntry first(day(1), Kind::cleanup, 3, 300), other(day(2), Kind::checkup, 0, 0);
    log.add(first);
    log.add(other);
    // again shares first's id but changes count; add() matches by id, so the stored first keeps
    // count 3 and the order {other, first} is unchanged.
    ActivityEntry again = first;
    again.count = 2;
    const std::vector<ActivityEntry> kept{other, first};
    EXPECT_EQ(log.add(again), kept);
    EXPECT_EQ(log.load(), kept);
}

TEST(ActivityLog, AnUnscoredCheckupReadsBackAsOne) {
    FakeHome fixture;
    const ActivityLog log(fixture / "activity.json");
    ActivityEntry entry(*parseIso8601("2026-05-06T07:08:09Z"), Kind::checkup, 0, 0);
    entry.unscored = true;
    log.add(entry);
    // The flag is stored under its own key, and load() on a fresh ActivityLog for the same file
    // restores it, so equality covers it.
    EXPECT_EQ(json::parse(*FileIO::read(log.file))[0]["unscored"], true);
    EXPECT_EQ(ActivityLog(log.file).load(), std::vector<ActivityEntry>{entry});
}

TEST(ActivityLog, AMaintenanceRunWithTasksThatCouldNotRunReadsBackAsOne) {
    FakeHome fixture;
    const ActivityLog log(fixture / "activity.json");
    ActivityEntry entry(*parseIso8601("2026-05-06T07:08:09Z"), Kind::maintenance, 1, 0);
    entry.notRunHere = 2;
    log.add(entry);
    EXPECT_EQ(json::parse(*FileIO::read(log.file))[0]["notRunHere"], 2);
    EXPECT_EQ(ActivityLog(log.file).load(), std::vector<ActivityEntry>{entry});
}

// A cleanup cut short while it deleted a folder tells how many of its items
// went only in part, beside those in the Trash and the administrator's.
TEST(ActivityLog, ACleanupsSplitReadsBackAsWritten) {
    FakeHome fixture;
    const ActivityLog log(fixture / "activity.json");
    ActivityEntry entry(*parseIso8601("2026-05-06T07:08:09Z"), Kind::cleanup, 5, 5000);
    entry.trashed = 2;
    entry.administrator = 1;
    entry.partly = 1;
    entry.stopped = true;
    log.add(entry);
    // Each counter of the split is stored under its own key; the fresh load below then shows all
    // four come back.
    const json stored = json::parse(*FileIO::read(log.file))[0];
    EXPECT_EQ(stored["trashed"], 2);
    EXPECT_EQ(stored["administrator"], 1);
    EXPECT_EQ(stored["partly"], 1);
    EXPECT_EQ(stored["stopped"], true);
    EXPECT_EQ(ActivityLog(log.file).load(), std::vector<ActivityEntry>{entry});
}

TEST(ActivityLog, KeepsTheNewestTwoHundred) {
    FakeHome fixture;
    const ActivityLog log(fixture / "activity.json");
    // With 199 stored, the addition grows the list to exactly 200 and the oldest stored entry,
    // before[198], is still last; with 200 stored, the oldest, before[199], is dropped and
    // before[198] becomes last.
    for (int stored : {199, 200}) {
        FileIO::writeAtomically(log.file, history(stored).dump());
        const std::vector<ActivityEntry> before = log.load();
        const ActivityEntry entry(day(500), Kind::maintenance, 3, 0);
        const std::vector<ActivityEntry> after = log.add(entry);
        ASSERT_EQ(after.size(), 200u) << stored;
        EXPECT_EQ(after.front(), entry);
        EXPECT_EQ(after.back(), before[198]);
        EXPECT_EQ(log.load(), after);
    }
}

TEST(ActivityLog, OneBadEntryMakesTheWholeFileUnreadableAndTheNextAdditionReplacesIt) {
    FakeHome fixture;
    const ActivityLog log(fixture / "activity.json");
    // One valid object is placed before each bad one, so the test shows that a single bad element
    // discards the whole array, not just itself.
    const std::string good = R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","date":"2026-01-01T00:00:00Z","kind":"undo","count":1,"bytes":2})";
    // In order: an unknown kind, no bytes, an id that is not a UUID, a date without a time, bytes
    // of 2^64-1, a count of 2^63 (one past the signed 64-bit maximum), and bytes of 2^64, which
    // fits no 64-bit integer.
    const char* bad[] = {
        R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","date":"2026-01-01T00:00:00Z","kind":"purge","count":1,"bytes":2})",
        R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","date":"2026-01-01T00:00:00Z","kind":"undo","count":1})",
        R"({"id":"not-a-uuid","date":"2026-01-01T00:00:00Z","kind":"undo","count":1,"bytes":2})",
        R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","date":"2026-01-01","kind":"undo","count":1,"bytes":2})",
        // Sizes beyond 64 bits: never read back as negative ones.
        R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","date":"2026-01-01T00:00:00Z","kind":"undo","count":1,"bytes":18446744073709551615})",
        R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","date":"2026-01-01T00:00:00Z","kind":"undo","count":9223372036854775808,"bytes":2})",
        R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","date":"2026-01-01T00:00:00Z","kind":"undo","count":1,"bytes":18446744073709551616})",
    };
    for (const char* entry : bad) {
        FileIO::writeAtomically(log.file, "[" + good + "," + entry + "]");
        EXPECT_TRUE(log.load().empty()) << entry;
    }
    const ActivityEntry entry(day(1), Kind::cloud, 4, 4096);
    // After an unreadable file, add() starts from an empty list and overwrites the file with just
    // the new entry.
    EXPECT_EQ(log.add(entry), std::vector<ActivityEntry>{entry});
    EXPECT_EQ(log.load(), std::vector<ActivityEntry>{entry});
}

TEST(ActivityLog, KeepsTheStoredOrderAndPutsTheNewEntryInFront) {
    FakeHome fixture;
    const ActivityLog log(fixture / "activity.json");
    // Written by hand, oldest first.
    FileIO::writeAtomically(log.file, R"([
        {"id":"00000000-0000-4000-8000-000000000001","date":"2026-01-01T00:00:00Z","kind":"cleanup","count":0,"bytes":0},
        {"id":"00000000-0000-4000-8000-000000000002","date":"2026-03-01T00:00:00Z","kind":"checkup","count":5,"bytes":0}])");
    // load() keeps the order as written, oldest first, without sorting by date; add() only
    // prepends.
    const std::vector<ActivityEntry> stored = log.load();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].id, "00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(stored[0].count, 0);
    const ActivityEntry entry(day(0), Kind::cleanup, 0, 0);
    EXPECT_EQ(log.add(entry), (std::vector<ActivityEntry>{entry, stored[0], stored[1]}));
}

// Another copy of the program that keeps the history does not hold up an
// addition for good: after a while the file is left as it was, and the
// caller still has the list to show.
// The same when the process that holds it holds it in a file its user may
// not open, as a run under sudo leaves it: the lock is still respected.
TEST(ActivityLog, AHistoryHeldByAnotherProcessIsLeftAsItWas) {
    // Runs twice: once with a plainly held lock, and, only when the tests run as root, once with
    // the lock file handed to root with mode 0600 while the addition runs unprivileged.
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "held in a root's file of mode 0600" : "held");
        if (closed && ::geteuid() != 0) continue;
        FakeHome fixture;
        ActivityLog log(fixture / "activity.json");
        const ActivityEntry first(day(1), Kind::checkup, 0, 0), second(day(2), Kind::cleanup, 1, 100);
        log.add(first);
        const std::string before = *FileIO::read(log.file);
        handToUnprivileged(fixture.root());
        HeldLock other(fixture / "activity.lock");
        ASSERT_TRUE(other);
        if (closed) {
            ::lchown((fixture / "activity.lock").c_str(), 0, 0);
            ::chmod((fixture / "activity.lock").c_str(), 0600);
        }
        // A short wait keeps the test fast; add() gives up on the held lock once it passes.
        log.lockWait = std::chrono::milliseconds(50);

        // Even when nothing is written, add() returns the list {second, first} for the caller to
        // show.
        const auto adds = [&] { return log.add(second) == std::vector<ActivityEntry>{second, first}; };
        // This parses as closed ? runUnprivileged(adds) : (adds() ? 0 : 1), so both branches give
        // 0 on success.
        EXPECT_EQ(closed ? runUnprivileged(adds) : adds() ? 0 : 1, 0);
        EXPECT_EQ(FileIO::read(log.file), before);
        // Only the history and the lock file remain, so giving up leaves no temporary file or
        // set-aside lock behind.
        EXPECT_EQ(FileIO::names(fixture.root()).value_or(std::vector<std::string>{}).size(), 2u);

        // Once the lock is free, the same addition is written, which shows that the lock alone
        // blocked the earlier write.
        other.release();
        log.add(second);
        EXPECT_EQ(log.load(), (std::vector<ActivityEntry>{second, first}));
    }
}

// A lock that can never serve (no plain file, or one its user may not
// open, left by a run under sudo) would leave every addition unguarded for
// good: it is kept aside, and the history is written under a fresh lock.
TEST(ActivityLog, ALockThatCanNeverServeIsKeptAside) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool byRoot;
    };
    // Made once the folder is the plain user's, as that user's own.
    const auto plainFile = [](const fs::path& l) {
        // An empty regular file handed to the unprivileged user, so the chmod or chown that
        // follows is the only reason it cannot serve.
        ASSERT_TRUE(FileIO::writeAtomically(l, ""));
        handToUnprivileged(l);
    };
    // The cases are a link pointing at itself, a folder, the user's own file with no permissions,
    // and a root-owned 0600 file; the last runs only as root.
    const Case cases[] = {
        {"a link to itself", [](const fs::path& l) { fs::create_symlink(l.filename(), l); }, false},
        {"a folder", [](const fs::path& l) { fs::create_directories(l / "inside"); }, false},
        {"a file of mode 000",
         [&](const fs::path& l) {
             plainFile(l);
             ::chmod(l.c_str(), 0);
         },
         false},
        {"a root's file of mode 0600",
         [&](const fs::path& l) {
             plainFile(l);
             ::lchown(l.c_str(), 0, 0);
             ::chmod(l.c_str(), 0600);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.byRoot && ::geteuid() != 0) continue;
        FakeHome fixture;
        ActivityLog log(fixture / "activity.json");
        const fs::path lock = fixture / "activity.lock";
        const ActivityEntry first(day(1), Kind::checkup, 0, 0), second(day(2), Kind::cleanup, 1, 100);
        log.add(first);
        // The first addition created the lock file; removing it lets each case put its own broken
        // thing at that path.
        fs::remove(lock);
        handToUnprivileged(fixture.root());
        c.make(lock);
        EXPECT_EQ(runUnprivileged([&] { return log.add(second) == std::vector<ActivityEntry>{second, first}; }), 0);
        EXPECT_EQ(log.load(), (std::vector<ActivityEntry>{second, first}));
        std::vector<std::string> kept;
        // Exactly one name with the unreadable- prefix shows the broken lock was renamed aside
        // rather than deleted or left in place.
        for (const std::string& name : FileIO::names(fixture.root()).value_or(std::vector<std::string>{}))
            if (name.starts_with("activity.lock.unreadable-")) kept.push_back(name);
        EXPECT_EQ(kept.size(), 1u);
        // symlink_status does not follow links, so this shows that even the self-link case was
        // replaced by a real regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
    }
}

}  // namespace
