/*
 * Tests TrashManager. Given CleanItems, it deletes caches and logs outright, moves other kinds
 * into the fake home's .Trash, and skips what its SafetyGuard refuses. It writes the moved items
 * into a JSON manifest that lastBatch reads and undoLast acts on. Most tests call trash, then
 * change the manifest or the Trash by hand, then call undoLast and check restored, failed and
 * ignored against what is on disk. Later tests check that undo matches items by identity fields
 * stored in the manifest. They also check that pending-move records, folders swapped for links,
 * and bind mounts never steer removal or restoring onto other files.
 */
#include "foundation/TrashManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "foundation/Iso8601.h"
#include "fixtures/FakeHome.h"
#include "platform/Trash.h"
#include "support/PrivateMounts.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Returns a copy with the keys of more added or overwritten; used to attach identity fields to a
// hand-made record.
json merged(json object, const json& more) {
    object.update(more);
    return object;
}

// Members are initialised in declaration order, so home and manifest exist before manager is built
// from them. The guard gets the home and one applications folder.
class TrashManagerTest : public ::testing::Test {
protected:
    FakeHome fixture;
    fs::path home = fixture.folder("home");
    fs::path manifest = fixture / "data/Kelvra Vima/last-cleanup.json";
    TrashManager manager{SafetyGuard(home, {fixture / "Applications"}), manifest};

    CleanItem item(const char* relative, LeftoverKind kind, std::int64_t bytes) const {
        // Builds an item at home/relative, named after its last component, with the given kind and
        // byte count; the true flag and the empty trailing fields are the same for every item.
        return CleanItem{(home / relative).string(), fs::path(relative).filename(), bytes, kind, true, {}, {}, {}};
    }
    std::string in(const char* relative) const { return (home / relative).string(); }
    // symlink_status, so a link, even a dangling one, counts as present.
    bool present(const char* relative) const { return fs::exists(fs::symlink_status(home / relative)); }
};

TEST_F(TrashManagerTest, DeletesCachesAndLogsTrashesTheRestAndSkipsRefusals) {
    fixture.file("home/Library/Caches/com.app/blob", 8192);
    fixture.file("home/Library/Logs/App/app.log", 100);
    fixture.text("home/Library/Logs/DiagnosticReports/App.ips", "crash");
    fixture.file("home/Library/Application Support/Tool/data", 10);
    fixture.text("home/Documents/old.pdf", "pdf");

    // Caches and logs are removed outright, while crash reports go to the Trash like system and
    // other items. Documents is refused as a top-level folder, and the vanished file is skipped
    // with some reason.
    const TrashOutcome outcome = manager.trash({
        item("Library/Caches/com.app", LeftoverKind::cache, 100),
        item("Library/Logs/DiagnosticReports/App.ips", LeftoverKind::crash, 20),
        item("Library/Logs/App/app.log", LeftoverKind::log, 10),
        item("Documents", LeftoverKind::other, 999),
        item("Library/Application Support/Tool", LeftoverKind::system, 30),
        item("Documents/old.pdf", LeftoverKind::other, 4),
        item("Documents/vanished.txt", LeftoverKind::other, 7),
    });

    const std::string trash = (home / ".Trash").string();
    // Removed records have an empty trash path. Both lists keep input order.
    EXPECT_EQ(outcome.removed, (std::vector<TrashRecord>{{in("Library/Caches/com.app"), "", 100},
                                                         {in("Library/Logs/App/app.log"), "", 10}}));
    // Each moved item lands in .Trash under its own name.
    EXPECT_EQ(outcome.moved, (std::vector<TrashRecord>{{in("Library/Logs/DiagnosticReports/App.ips"), trash + "/App.ips", 20},
                                                       {in("Library/Application Support/Tool"), trash + "/Tool", 30},
                                                       {in("Documents/old.pdf"), trash + "/old.pdf", 4}}));
    ASSERT_EQ(outcome.skipped.size(), 2u);
    EXPECT_EQ(outcome.skipped[0], (SkippedItem{in("Documents"), "top-level folder", Refusal::topLevelFolder}));
    EXPECT_EQ(outcome.skipped[1].path, in("Documents/vanished.txt"));
    EXPECT_FALSE(outcome.skipped[1].reason.empty());
    // bytesMoved counts removed items too: 100 + 10 removed plus 20 + 30 + 4 moved gives 164.
    EXPECT_EQ(outcome.bytesMoved(), 164);

    EXPECT_FALSE(present("Library/Caches/com.app"));
    EXPECT_FALSE(present(".Trash/com.app"));
    EXPECT_TRUE(present("Documents"));
    EXPECT_EQ(FileIO::read(home / ".Trash/old.pdf"), "pdf");
    EXPECT_TRUE(present(".Trash/Tool/data"));

    // The saved batch holds only the moved records; removed items cannot be undone.
    const auto batch = manager.lastBatch();
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->records, outcome.moved);
    EXPECT_LE(std::chrono::system_clock::now() - batch->date, std::chrono::minutes(1));
}

TEST_F(TrashManagerTest, DeletesALinkItselfAndNeverWhatItPointsTo) {
    fixture.file("home/Documents/keep/precious", 4096);
    fixture.link("home/Library/Caches/com.link", home / "Documents/keep");
    fixture.link("home/Library/Caches/com.folder/inner-link", home / "Documents/keep");
    fixture.link("home/Documents/pointer", home / "Documents/keep/precious");

    // A cache link is removed as a link, and a cache folder holding a link is removed without
    // following it. A non-cache link is moved to the Trash as a link.
    const TrashOutcome outcome = manager.trash({item("Library/Caches/com.link", LeftoverKind::cache, 1),
                                                item("Library/Caches/com.folder", LeftoverKind::cache, 1),
                                                item("Documents/pointer", LeftoverKind::other, 1)});
    EXPECT_EQ(outcome.removed.size(), 2u);
    EXPECT_EQ(outcome.moved.size(), 1u);
    EXPECT_TRUE(outcome.skipped.empty());
    EXPECT_FALSE(present("Library/Caches/com.link"));
    EXPECT_FALSE(present("Library/Caches/com.folder"));
    EXPECT_TRUE(fs::is_symlink(home / ".Trash/pointer"));
    EXPECT_TRUE(present("Documents/keep/precious"));
}

TEST_F(TrashManagerTest, ARunThatMovesNothingLeavesThePreviousBatchUndoable) {
    const CleanupBatch earlier{*parseIso8601("2026-01-02T03:04:05Z"), {{in("Documents/a"), in(".Trash/a"), 5}}};
    manager.save(earlier);
    fixture.file("home/Library/Caches/com.app/blob", 10);

    // Neither an empty run nor a run that only removes writes a new batch, so the earlier one
    // stays undoable.
    EXPECT_EQ(manager.trash({}).bytesMoved(), 0);
    EXPECT_EQ(manager.trash({item("Library/Caches/com.app", LeftoverKind::cache, 10)}).removed.size(), 1u);
    EXPECT_EQ(manager.lastBatch(), earlier);
}

TEST_F(TrashManagerTest, ManifestIsCompactJsonWithEveryKey) {
    manager.save({*parseIso8601("2026-01-02T03:04:05Z"), {{"/a", "/t/a", 5}, {"/b", "", 0}}});
    EXPECT_EQ(json::parse(*FileIO::read(manifest)),
              json::parse(R"({"date":"2026-01-02T03:04:05Z","records":[{"original":"/a","trashed":"/t/a","bytes":5},
                              {"original":"/b","trashed":"","bytes":0}]})"));
    // No newline or space anywhere, so the manifest is written compactly.
    EXPECT_EQ(FileIO::read(manifest)->find_first_of("\n "), std::string::npos);

    struct Case {
        const char* text;
    };
    // Each text lacks something or holds a wrong type: no bytes, no date, a date that does not
    // parse, a null trash path, bytes above the signed 64-bit range, bytes as a float, or no JSON
    // at all.
    const Case unreadable[] = {
        {R"({"date":"2026-01-02T03:04:05Z","records":[{"original":"/a","trashed":"/t/a"}]})"},
        {R"({"records":[]})"},
        {R"({"date":"yesterday","records":[]})"},
        {R"({"date":"2026-01-02T03:04:05Z","records":[{"original":"/a","trashed":null,"bytes":1}]})"},
        {R"({"date":"2026-01-02T03:04:05Z","records":[{"original":"/a","trashed":"/t/a","bytes":18446744073709551615}]})"},
        {R"({"date":"2026-01-02T03:04:05Z","records":[{"original":"/a","trashed":"/t/a","bytes":1e20}]})"},
        {"not json"},
    };
    for (const Case& c : unreadable) {
        FileIO::writeAtomically(manifest, c.text);
        EXPECT_EQ(manager.lastBatch(), std::nullopt) << c.text;
        const UndoResult undo = manager.undoLast();
        EXPECT_EQ(undo.restored, 0);
        EXPECT_TRUE(undo.failed.empty());
        // An unreadable manifest is neither acted on nor deleted.
        EXPECT_TRUE(fs::exists(manifest));
    }
}

TEST_F(TrashManagerTest, UndoBringsEverythingBackLastFirstAndDeletesTheManifest) {
    fixture.text("home/Documents/project/notes.txt", "n");
    fixture.text("home/Documents/project/keep.txt", "k");
    fixture.text("home/Documents/single.txt", "s");
    // The file goes first, then its folder: undo must bring the folder back first.
    const TrashOutcome outcome = manager.trash({item("Documents/project/notes.txt", LeftoverKind::other, 1),
                                                item("Documents/project", LeftoverKind::other, 2),
                                                item("Documents/single.txt", LeftoverKind::other, 3)});
    ASSERT_EQ(outcome.moved.size(), 3u);
    ASSERT_FALSE(present("Documents/project"));

    // Records are undone last first, so the project folder is back before notes.txt goes into it.
    const UndoResult undo = manager.undoLast();
    EXPECT_EQ(undo.restored, 3);
    EXPECT_TRUE(undo.failed.empty());
    EXPECT_EQ(FileIO::read(home / "Documents/project/notes.txt"), "n");
    EXPECT_EQ(FileIO::read(home / "Documents/project/keep.txt"), "k");
    EXPECT_EQ(FileIO::read(home / "Documents/single.txt"), "s");
    // Once every record is back, the manifest is deleted, and lastBatch has nothing.
    EXPECT_FALSE(fs::exists(manifest));
    EXPECT_EQ(manager.lastBatch(), std::nullopt);
}

TEST_F(TrashManagerTest, UndoNeverOverwritesAndKeepsTheManifestUntilAllIsBack) {
    fixture.text("home/Documents/a.txt", "old a");
    fixture.text("home/Documents/sub/b.txt", "old b");
    manager.trash({item("Documents/a.txt", LeftoverKind::other, 1), item("Documents/sub/b.txt", LeftoverKind::other, 1)});
    fixture.text("home/Documents/a.txt", "new a");
    fs::remove_all(home / "Documents/sub");

    // a.txt is occupied by a newer file, so it fails without being overwritten and stays in the
    // Trash. b.txt comes back even though its folder was removed.
    UndoResult undo = manager.undoLast();
    EXPECT_EQ(undo.restored, 1);
    EXPECT_EQ(undo.failed, std::vector<std::string>{in("Documents/a.txt")});
    EXPECT_EQ(FileIO::read(home / "Documents/a.txt"), "new a");
    EXPECT_EQ(FileIO::read(home / ".Trash/a.txt"), "old a");
    EXPECT_EQ(FileIO::read(home / "Documents/sub/b.txt"), "old b");
    ASSERT_TRUE(manager.lastBatch());
    // Because one record failed, the manifest keeps the whole batch, including the record already
    // restored.
    EXPECT_EQ(manager.lastBatch()->records.size(), 2u);

    fs::remove(home / "Documents/a.txt");
    // A second undo retries every record: a.txt now comes back, and b.txt, already restored, now
    // fails.
    undo = manager.undoLast();
    EXPECT_EQ(undo.restored, 1);
    EXPECT_EQ(undo.failed, std::vector<std::string>{in("Documents/sub/b.txt")});
    EXPECT_EQ(FileIO::read(home / "Documents/a.txt"), "old a");
    EXPECT_TRUE(fs::exists(manifest));
}

// After a cleanup the user takes its item out of the Trash and trashes
// another of the same name: undo leaves that one where the user put it, and
// reports the item as no longer in the Trash.
TEST_F(TrashManagerTest, UndoRestoresOnlyTheItemThatWentToTheTrash) {
    struct Case {
        const char* name;
        bool folder;
        bool reused;  // the same number given to a later folder: only its birth (or change) time differs
    };
    // Plain cases move the cleaned item out to the Desktop and trash a new item of the same name
    // in its place. The reused case keeps the item but shifts one stored time by one.
    const Case cases[] = {{"Foo.txt", false, false}, {"Foo", true, false}, {"Bar", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        const auto make = [&](const std::string& relative, const char* content) {
            if (c.folder) fixture.folder("home/" + relative);
            fixture.text("home/" + relative + (c.folder ? "/inside.txt" : ""), content);
        };
        const auto contentOf = [&](const fs::path& at) { return FileIO::read(c.folder ? at / "inside.txt" : at); };
        make("Documents/Cleaned/" + name, "cleaned");
        const TrashOutcome outcome =
            manager.trash({item(("Documents/Cleaned/" + name).c_str(), LeftoverKind::other, 1)});
        ASSERT_EQ(outcome.moved.size(), 1u);
        const fs::path trashed = outcome.moved[0].trashed;
        ASSERT_EQ(trashed, home / ".Trash" / name);
        if (c.reused) {
            json document = json::parse(*FileIO::read(manifest));
            json& record = document["records"][0];
            // Whichever of the two times the manifest stores is shifted, so the recorded identity
            // differs from the item's while its number still matches.
            const char* time = record.contains("born") ? "born" : "changed";
            record[time] = record[time].get<std::int64_t>() - 1;
            FileIO::writeAtomically(manifest, document.dump());
        } else {
            fs::rename(trashed, fixture.folder("home/Desktop") / name);
            make("Documents/Mine/" + name, "mine");
            ASSERT_TRUE(Trash::moveToTrash(home / "Documents/Mine" / name, home).ok());
        }

        const UndoResult undo = manager.undoLast();
        EXPECT_EQ(undo.restored, 0);
        EXPECT_EQ(undo.failed, std::vector<std::string>{in(("Documents/Cleaned/" + name).c_str())});
        EXPECT_FALSE(present(("Documents/Cleaned/" + name).c_str()));
        // Either way, the item in the Trash is left untouched.
        EXPECT_EQ(contentOf(trashed), c.reused ? "cleaned" : "mine");
        fs::remove_all(home / ".Trash");
    }
}

// The number of a file emptied out of the Trash is handed to the user's own
// file, trashed later under the same name; and a look into a trashed folder
// leaves a note in it. Undo tells the first from the cleaned item and still
// knows the second.
TEST_F(TrashManagerTest, UndoKnowsItsItemByWhatNeitherReuseNorALookInsideChanges) {
    struct Case {
        const char* name;
        bool folder;
        bool reused;  // else the folder is looked into in the Trash
        bool restored;
    };
    // The first two cases put a new item in the Trash under the cleaned name, with the manifest's
    // device and inode set to the new item's. The third only adds a file inside the trashed
    // folder, as a view of it would, and must still be restored.
    const Case cases[] = {
        {"report.txt", false, true, false},
        {"Project", true, true, false},
        {"Photos", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string relative = std::string("Documents/Cleaned/") + c.name;
        if (c.folder) fixture.text("home/" + relative + "/inside.txt", "cleaned");
        else fixture.text("home/" + relative, "cleaned");
        ASSERT_EQ(manager.trash({item(relative.c_str(), LeftoverKind::other, 1)}).moved.size(), 1u);
        const fs::path trashed = home / ".Trash" / c.name;
        if (c.reused) {
            // The user's own item now stands there, and by chance got the number.
            fs::remove_all(trashed);
            if (c.folder) fixture.text(std::string("home/.Trash/") + c.name + "/mine.txt", "mine");
            else fixture.text(std::string("home/.Trash/") + c.name, "mine");
            struct stat mine {};
            ASSERT_EQ(::lstat(trashed.c_str(), &mine), 0);
            json document = json::parse(*FileIO::read(manifest));
            document["records"][0]["device"] = static_cast<std::uint64_t>(mine.st_dev);
            document["records"][0]["inode"] = static_cast<std::uint64_t>(mine.st_ino);
            FileIO::writeAtomically(manifest, document.dump());
        } else {
            fixture.text(std::string("home/.Trash/") + c.name + "/.DS_Store", "view");
        }

        const UndoResult undo = manager.undoLast();
        EXPECT_EQ(undo.restored, c.restored ? 1 : 0);
        EXPECT_EQ(present(relative.c_str()), c.restored);
        if (!c.restored) {
            EXPECT_EQ(undo.failed, std::vector<std::string>{in(relative.c_str())});
            EXPECT_TRUE(fs::exists(trashed));
        }
        // Everything is cleared so the next case starts with no Trash, no documents and no
        // manifest.
        fs::remove_all(home / ".Trash");
        fs::remove_all(home / "Documents");
        fs::remove(manifest);
    }
}

// An undo record the program did not write in full is never acted on: an
// item the user trashed in Finder does not move into a launch agents folder.
TEST_F(TrashManagerTest, UndoIgnoresRecordsNotMadeInFull) {
    fixture.text("home/.Trash/agent.plist", "the user's own");
    fixture.text("home/Documents/keep.txt", "k");
    fixture.text("home/.Trash/keep.txt", "trashed by the user");
    struct stat own {};
    ASSERT_EQ(::lstat((home / ".Trash/agent.plist").c_str(), &own), 0);
    // The identity of the user's own Trash file, merged into hand-made records so that, apart from
    // the one named flaw, they look complete.
    const json identity{{"device", static_cast<std::uint64_t>(own.st_dev)},
                        {"inode", static_cast<std::uint64_t>(own.st_ino)}};
    struct Case {
        const char* name;
        json record;
    };
    // The records lack an identity, give a Trash name unlike the original's, restore to a place
    // outside the home, or name a trash path outside the Trash. Each must end up in ignored with
    // nothing moved.
    const Case cases[] = {
        {"no identity",
         {{"original", in("Library/LaunchAgents/agent.plist")}, {"trashed", in(".Trash/agent.plist")}, {"bytes", 1}}},
        {"another name in the Trash",
         merged({{"original", in("Library/LaunchAgents/evil.plist")}, {"trashed", in(".Trash/agent.plist")}, {"bytes", 1}},
                identity)},
        {"a place outside the home folder",
         merged({{"original", (fixture / "elsewhere/agent.plist").string()},
                 {"trashed", in(".Trash/agent.plist")},
                 {"bytes", 1}},
                identity)},
        {"not in the Trash",
         merged({{"original", in("Library/LaunchAgents/keep.txt")}, {"trashed", in("Documents/keep.txt")}, {"bytes", 1}},
                identity)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileIO::writeAtomically(manifest,
                                json{{"date", "2026-01-02T03:04:05Z"}, {"records", json::array({c.record})}}.dump());
        const UndoResult undo = manager.undoLast();
        EXPECT_EQ(undo.restored, 0);
        EXPECT_EQ(undo.ignored, std::vector<std::string>{c.record["original"].get<std::string>()});
        EXPECT_EQ(FileIO::read(home / ".Trash/agent.plist"), "the user's own");
        EXPECT_EQ(FileIO::read(home / "Documents/keep.txt"), "k");
        // No destination folder may be created for an ignored record either.
        EXPECT_FALSE(present("Library/LaunchAgents"));
        EXPECT_FALSE(fs::exists(fixture / "elsewhere"));
    }
}

// What an earlier version wrote while a move across file systems was under
// way, forged: the next cleanup finishes or takes back only what has a twin,
// byte for byte, at the other place, and so never deletes the user's files.
TEST_F(TrashManagerTest, ForgedRecordsOfAMoveUnderWayDeleteNothingOfTheUsers) {
    const fs::path precious = fixture.text("home/Documents/precious.txt", "years of work");
    const fs::path kept = fixture.text("home/.Trash/Kept/photo.jpg", "a photo the user keeps").parent_path();
    // Same size and time as the precious file, other bytes.
    const fs::path decoy = fixture.text("home/.Trash/precious.txt", "years of junk");
    struct timespec times[2] {};
    struct stat original {};
    ASSERT_EQ(::lstat(precious.c_str(), &original), 0);
    times[0] = original.st_atim;
    times[1] = original.st_mtim;
    ASSERT_EQ(::utimensat(AT_FDCWD, decoy.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    // Returns the device and inode of path under the given key names; the lstat result is not
    // checked.
    const auto ids = [](const fs::path& path, const char* device, const char* inode) {
        struct stat st {};
        ::lstat(path.c_str(), &st);
        return json{{device, static_cast<std::uint64_t>(st.st_dev)}, {inode, static_cast<std::uint64_t>(st.st_ino)}};
    };
    struct Case {
        const char* name;
        json record;
    };
    // The records claim a finished copy, a copy under way and a finished restore, each pointing at
    // the user's files.
    const Case cases[] = {
        {"a finished copy of the precious file",
         merged({{"original", precious.string()}, {"trashed", decoy.string()}, {"bytes", 1}, {"state", "copied"}},
                ids(precious, "sourceDevice", "sourceInode"))},
        {"a copy being made as the kept folder",
         merged({{"original", in("Documents/Kept")},
                 {"trashed", kept.string()},
                 {"bytes", 1},
                 {"state", "copying"},
                 {"partial", kept.string()}},
                ids(kept, "copyDevice", "copyInode"))},
        {"the kept folder coming back over the precious file",
         merged(merged({{"original", precious.string()}, {"trashed", kept.string()}, {"bytes", 1}, {"state", "restored"}},
                       ids(kept, "sourceDevice", "sourceInode")),
                ids(precious, "copyDevice", "copyInode"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileIO::writeAtomically(manifest,
                                json{{"date", "2026-01-02T03:04:05Z"}, {"records", json::array({c.record})}}.dump());
        // A trash run with no items still deals with the pending-move records in the manifest; the
        // checks below show it touched none of the three user files.
        manager.trash({});
        EXPECT_EQ(FileIO::read(precious), "years of work");
        EXPECT_EQ(FileIO::read(kept / "photo.jpg"), "a photo the user keeps");
        EXPECT_EQ(FileIO::read(decoy), "years of junk");
    }
}

TEST_F(TrashManagerTest, UndoFailsRecordsWithoutATrashLocationAndDeletesAnEmptyBatch) {
    fixture.text("home/Documents/c.txt", "c");
    ASSERT_EQ(manager.trash({item("Documents/c.txt", LeftoverKind::other, 1)}).moved.size(), 1u);
    json document = json::parse(*FileIO::read(manifest));
    json& records = document["records"];
    // Inserted at the front, so undo, working last first, reaches c.txt first. It then tries
    // b.txt, whose identity is made up, and then a.txt, which has no Trash location; both fail in
    // that order.
    records.insert(records.begin(), json{{"original", in("Documents/b.txt")}, {"trashed", in(".Trash/b.txt")},
                                         {"bytes", 1}, {"device", 1u}, {"inode", 1u}});
    records.insert(records.begin(), json{{"original", in("Documents/a.txt")}, {"trashed", ""}, {"bytes", 1}});
    FileIO::writeAtomically(manifest, document.dump());
    UndoResult undo = manager.undoLast();
    EXPECT_EQ(undo.restored, 1);
    EXPECT_EQ(undo.failed, (std::vector<std::string>{in("Documents/b.txt"), in("Documents/a.txt")}));
    EXPECT_EQ(FileIO::read(home / "Documents/c.txt"), "c");

    // A saved batch with no records: undo restores nothing and simply deletes the manifest.
    manager.save({std::chrono::system_clock::now(), {}});
    undo = manager.undoLast();
    EXPECT_EQ(undo.restored, 0);
    EXPECT_TRUE(undo.failed.empty());
    EXPECT_FALSE(fs::exists(manifest));
}

TEST_F(TrashManagerTest, AFolderSwappedForALinkMidwayNeverLeadsTheCleanupElsewhere) {
    const fs::path holder = home / "Library/Caches/com.x";
    const fs::path aside = home / "Library/Caches/com.x aside";
    const fs::path decoy = fixture.folder("home/Documents/Decoy");
    fixture.text("home/Documents/Decoy/item/keep.txt", "keep");
    fixture.text("home/Documents/Decoy/file.txt", "keep");
    fixture.folder("home/Library/Caches/com.x");

    // The holder is a link to the decoy only while the swapper holds the
    // lock, which it leaves alone while the next round is being set up.
    std::mutex swapping;
    std::atomic<bool> stop{false}, settingUp{false};
    // Under the lock the holder is briefly a link to the decoy, then a real folder again.
    // settingUp makes the swapper yield, so the main thread can win the lock between rounds.
    std::thread swapper([&] {
        while (!stop) {
            if (settingUp) {
                std::this_thread::yield();
                continue;
            }
            std::lock_guard lock(swapping);
            ::rename(holder.c_str(), aside.c_str());
            ::symlink(decoy.c_str(), holder.c_str());
            std::this_thread::yield();
            ::unlink(holder.c_str());
            ::rename(aside.c_str(), holder.c_str());
        }
    });
    for (int round = 0; round < 400; ++round) {
        {
            settingUp = true;
            // While the lock is held the holder is a real folder, so the items are recreated
            // inside it and not in the decoy.
            std::lock_guard lock(swapping);
            settingUp = false;
            if (!present("Library/Caches/com.x/item")) fixture.text("home/Library/Caches/com.x/item/junk", "j");
            if (!present("Library/Caches/com.x/file.txt")) fixture.text("home/Library/Caches/com.x/file.txt", "f");
        }
        // Called without the lock, so each round races the swapper; removal must never reach the
        // decoy through the link.
        manager.trash({item("Library/Caches/com.x/item", LeftoverKind::cache, 1),
                       item("Library/Caches/com.x/file.txt", LeftoverKind::other, 1)});
    }
    stop = true;
    swapper.join();

    EXPECT_EQ(FileIO::read(decoy / "item/keep.txt"), "keep");
    EXPECT_EQ(FileIO::read(decoy / "file.txt"), "keep");
    // The decoy keeps exactly item and file.txt, and item keeps only keep.txt.
    EXPECT_EQ(FileIO::names(decoy).value_or(std::vector<std::string>{}).size(), 2u);
    EXPECT_EQ(FileIO::names(decoy / "item").value_or(std::vector<std::string>{}).size(), 1u);
}

TEST_F(TrashManagerTest, UndoNeverRestoresThroughALinkInPlaceOfAFolder) {
    fixture.text("home/Documents/project/notes.txt", "n");
    fixture.folder("home/Documents/Decoy");
    ASSERT_EQ(manager.trash({item("Documents/project/notes.txt", LeftoverKind::other, 1)}).moved.size(), 1u);
    fs::remove_all(home / "Documents/project");
    // The parent folder is now a link to the decoy, so restoring into it would put the file
    // elsewhere.
    fixture.link("home/Documents/project", home / "Documents/Decoy");

    const UndoResult undo = manager.undoLast();
    EXPECT_EQ(undo.restored, 0);
    EXPECT_EQ(undo.failed, std::vector<std::string>{in("Documents/project/notes.txt")});
    EXPECT_TRUE(fs::is_empty(home / "Documents/Decoy"));
    // The refusal leaves the decoy empty and the file still in the Trash.
    EXPECT_EQ(FileIO::read(home / ".Trash/notes.txt"), "n");
}

TEST_F(TrashManagerTest, RemovalNeverCrossesIntoAnotherFileSystem) {
    fixture.text("home/Documents/report.txt", "precious");
    fixture.folder("home/Library/Caches/com.mounted");
    fixture.text("home/Library/Caches/com.holder/junk.bin", "junk");
    fixture.folder("home/Library/Caches/com.holder/inner");
    const fs::path documents = home / "Documents";

    // The lambda's status is returned, and cannotMount marks that the mounts could not be made.
    // Failures are printed to stderr and folded into the returned bool, since gtest assertions are
    // not used inside.
    const int status = privateMountsStatus([&] {
        if (!bindMount(documents, home / "Library/Caches/com.mounted") ||
            !bindMount(documents, home / "Library/Caches/com.holder/inner"))
            _exit(cannotMount);
        // One item is itself a mount point and the other holds one; neither may be removed whole.
        const TrashOutcome outcome = manager.trash({item("Library/Caches/com.mounted", LeftoverKind::cache, 1),
                                                    item("Library/Caches/com.holder", LeftoverKind::cache, 1)});
        bool ok = true;
        auto expect = [&](bool holds, const char* what) {
            if (!holds) std::fprintf(stderr, "not so: %s\n", what);
            ok = ok && holds;
        };
        expect(FileIO::read(documents / "report.txt") == "precious", "Documents kept its report");
        expect(outcome.removed.empty(), "no item counted as removed");
        expect(outcome.skipped.size() == 2, "both items reported as not removed whole");
        return ok;
    });
    if (status == cannotMount) GTEST_SKIP() << "no private mount namespace can be made here";
    EXPECT_EQ(status, 0);
    // Checked again outside the private mounts, where the report must still be there.
    EXPECT_EQ(FileIO::read(documents / "report.txt"), "precious");
}

TEST(AppDataDirectory, IsKelvraVimaInsideApplicationSupport) {
    FakeHome fixture;
    const char* previous = std::getenv("XDG_DATA_HOME");
    const std::string saved = previous ? previous : "";
    // Points the data folder at the fixture; the previous value is restored below so other tests
    // are unaffected.
    setenv("XDG_DATA_HOME", fixture.root().c_str(), 1);
    EXPECT_EQ(appDataDirectory(), fixture / "Kelvra Vima");
    // The call only returns the path; it does not create the folder.
    EXPECT_FALSE(fs::exists(fixture / "Kelvra Vima"));
    if (previous)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

}  // namespace
