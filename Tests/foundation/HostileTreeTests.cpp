/*
 * Tests TrashManager and Sizer against a home folder whose path holds a quote and spaces. The
 * cases are links swapped in after a scan, hostile and non-UTF-8 names, an undo manifest edited to
 * point outside the Trash, loops and hard links, items that vanished or grew, a tree that changes
 * during sizing, a very deep chain on a small stack, and folders the running user cannot read.
 * Most tests snapshot Documents with treeSnapshot before a cleanup and compare it afterwards. In
 * these tests, cache and log items come back in removed, other items in moved, and undoLast
 * restores only the moved ones from the manifest.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <thread>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "foundation/Sizer.h"
#include "foundation/TrashManager.h"
#include "fixtures/FakeHome.h"
#include "support/HostileTree.h"
#include "support/Unprivileged.h"

namespace fs = std::filesystem;

namespace {

// A home folder whose own path holds a quote and spaces, so that every path
// the engine builds from it carries them too.
class HostileTreeTest : public ::testing::Test {
protected:
    FakeHome fixture;
    fs::path home = fixture.folder("Users/o'brien home");
    fs::path manifest = fixture / "data/last-cleanup.json";
    // The manifest lives outside the home folder, under the fixture's data folder.
    TrashManager manager{SafetyGuard(home, {}), manifest};

    std::string in(std::string_view relative) const { return (home / relative).string(); }
    CleanItem item(std::string_view relative, LeftoverKind kind) const {
        // The 1 in the third field is the size that a removed record reports later, as measured at
        // scan time, whatever the item holds by then.
        return CleanItem{in(relative), fs::path(relative).filename().string(), 1, kind, true, {}, {}, {}};
    }
    // symlink_status counts a link as present even when its target is gone.
    bool present(std::string_view relative) const { return fs::exists(fs::symlink_status(home / relative)); }
    fs::path put(std::string_view relative, std::string_view content) {
        return fixture.text("Users/o'brien home/" + std::string(relative), content);
    }
    void linkAt(std::string_view relative, const fs::path& target) {
        fixture.link("Users/o'brien home/" + std::string(relative), target);
    }

    // Documents as a user keeps them; no cleanup may change it.
    void fillDocuments() {
        put("Documents/thesis.txt", "years of work");
        put("Documents/Work/blob", "work blob");
        put("Documents/Work/state.plist", "work state");
        put("Documents/blob", "top blob");
        put("Documents/com.app/blob", "named like a cache");
        put("Documents/Caches/com.app/blob", "deeper");
    }
};

TEST_F(HostileTreeTest, ALinkSwappedInAfterTheScanLeavesDocumentsUntouched) {
    struct Case {
        const char* name;
        const char* swapped;  // replaced by a link after the scan
        const char* target;   // inside the home folder
        std::vector<std::pair<const char*, LeftoverKind>> items;
        std::vector<const char*> goneAfterwards;  // links removed as themselves
    };
    const Case cases[] = {
        {"the item itself, to Documents",
         "Library/Caches/com.app",
         "Documents",
         {{"Library/Caches/com.app", LeftoverKind::cache}},
         {}},
        {"the item itself, to a folder in Documents",
         "Library/Caches/com.app",
         "Documents/Work",
         {{"Library/Caches/com.app", LeftoverKind::cache}},
         {"Library/Caches/com.app"}},
        {"a trashed item itself, to a folder in Documents",
         "Library/Application Support/Tool",
         "Documents/Work",
         {{"Library/Application Support/Tool", LeftoverKind::appSupport}},
         {"Library/Application Support/Tool"}},
        {"the item's folder",
         "Library/Caches/com.app",
         "Documents/Work",
         {{"Library/Caches/com.app/blob", LeftoverKind::cache},
          {"Library/Caches/com.app/state.plist", LeftoverKind::other}},
         {}},
        {"the cache folder",
         "Library/Caches",
         "Documents",
         {{"Library/Caches/com.app", LeftoverKind::cache},
          {"Library/Caches/blob", LeftoverKind::log},
          {"Library/Caches/com.app/blob", LeftoverKind::other}},
         {}},
        {"the Library folder",
         "Library",
         "Documents",
         {{"Library/Caches/com.app", LeftoverKind::cache}, {"Library/Caches/com.app/blob", LeftoverKind::crash}},
         {}},
        {"a relative link up and back",
         "Library/Caches/com.app",
         "../../Documents/Work",
         {{"Library/Caches/com.app/blob", LeftoverKind::cache}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh home, so links and moves from the case before cannot leak
        // in.
        fs::remove_all(home);
        fs::create_directories(home);
        fillDocuments();
        put("Library/Caches/com.app/blob", "cache blob");
        put("Library/Caches/com.app/state.plist", "cache state");
        put("Library/Caches/blob", "cache top");
        put("Library/Application Support/Tool/blob", "tool");

        // What the scan found...
        std::vector<CleanItem> items;
        for (const auto& [relative, kind] : c.items) items.push_back(item(relative, kind));
        // ...before something put a link in its place.
        fs::rename(home / c.swapped, fixture / "aside");
        // A target that begins with ".." stays relative, so the link resolves from its own folder;
        // every other target is made absolute under the home folder.
        linkAt(c.swapped, std::string_view(c.target).starts_with("..") ? fs::path(c.target) : home / c.target);
        const std::string documents = treeSnapshot(home / "Documents");

        const TrashOutcome outcome = manager.trash(items);

        EXPECT_EQ(treeSnapshot(home / "Documents"), documents);
        // Only the listed links are removed or moved; every other item in the case is skipped.
        EXPECT_EQ(outcome.moved.size() + outcome.removed.size(), c.goneAfterwards.size());
        for (const char* relative : c.goneAfterwards) EXPECT_FALSE(present(relative)) << relative;
        // What went to the Trash is the link, not what it pointed to.
        for (const TrashRecord& record : outcome.moved) EXPECT_TRUE(fs::is_symlink(record.trashed)) << record.trashed;
        // Clears the moved-aside original before the next case renames into the same place.
        fs::remove_all(fixture / "aside");
    }
}

TEST_F(HostileTreeTest, HostileNamesGoExactlyAndComeBackExactly) {
    fillDocuments();
    std::vector<CleanItem> items;
    for (const std::string& name : hostileNames()) {
        put("Library/Caches/" + name + "/data", name);
        put("Documents/Old/" + name, name);
        items.push_back(item("Library/Caches/" + name, LeftoverKind::cache));
        items.push_back(item("Documents/Old/" + name, LeftoverKind::other));
    }
    // Neighbours that a split or unquoted name would hit.
    for (const char* decoy : {"it", "s", "semi", "colon", "pwned", "new", "line", "outer", "space", "here", "*"}) {
        put(std::string("Library/Caches/") + decoy, "decoy");
        put(std::string("Documents/Old/") + decoy, "decoy");
    }
    const std::string documentsBefore = treeSnapshot(home / "Documents");

    const TrashOutcome outcome = manager.trash(items);
    EXPECT_TRUE(outcome.skipped.empty());
    EXPECT_EQ(outcome.removed.size(), hostileNames().size());
    EXPECT_EQ(outcome.moved.size(), hostileNames().size());
    for (const std::string& name : hostileNames()) {
        EXPECT_FALSE(present("Library/Caches/" + name)) << name;
        EXPECT_FALSE(present("Documents/Old/" + name)) << name;
    }
    std::size_t decoys = 0;
    for (const auto& entry : fs::directory_iterator(home / "Library/Caches"))
        decoys += FileIO::read(entry.path()) == "decoy";
    // 11 is the length of the decoy list, so every decoy in Library/Caches is still there and
    // still reads "decoy".
    EXPECT_EQ(decoys, 11u);

    const UndoResult undo = manager.undoLast();
    // Only the moved Documents items come back; the removed cache folders stay gone, and Documents
    // matches its first snapshot again.
    EXPECT_EQ(undo.restored, static_cast<int>(hostileNames().size()));
    EXPECT_TRUE(undo.failed.empty());
    EXPECT_EQ(treeSnapshot(home / "Documents"), documentsBefore);
}

// The record holds a name that is not UTF-8 by its bytes, so such a file
// goes to the Trash and comes back like any other.
TEST_F(HostileTreeTest, ANameThatIsNotUtf8GoesToTheTrashAndComesBack) {
    put("Documents/Old/" + notUtf8Name, "odd");
    put("Documents/Old/plain.txt", "plain");
    put("Library/Caches/" + notUtf8Name + "/data", "cache");
    const CleanupBatch earlier{std::chrono::system_clock::now(), {{in("Documents/a"), in(".Trash/a"), 5}}};
    // An earlier batch is saved first, so the check below shows that lastBatch is the batch of the
    // newest cleanup, not the older one.
    manager.save(earlier);

    const TrashOutcome outcome = manager.trash({item("Documents/Old/" + notUtf8Name, LeftoverKind::other),
                                                item("Documents/Old/plain.txt", LeftoverKind::other),
                                                item("Library/Caches/" + notUtf8Name, LeftoverKind::cache)});

    EXPECT_TRUE(outcome.skipped.empty());
    EXPECT_EQ(outcome.removed.size(), 1u);
    EXPECT_FALSE(present("Library/Caches/" + notUtf8Name));
    ASSERT_EQ(outcome.moved.size(), 2u);
    // moved follows item order, so the non-UTF-8 item comes first.
    EXPECT_EQ(outcome.moved[0].original, in("Documents/Old/" + notUtf8Name));
    const auto batch = manager.lastBatch();
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->records, outcome.moved);
    EXPECT_EQ(manager.undoLast().restored, 2);
    EXPECT_EQ(FileIO::read(home / "Documents/Old" / notUtf8Name), "odd");
    EXPECT_EQ(FileIO::read(home / "Documents/Old/plain.txt"), "plain");
}

TEST_F(HostileTreeTest, AnUndoManifestPointingOutsideTheTrashMovesNothing) {
    fillDocuments();
    put("Documents/Old/real.txt", "from the trash");
    put("Elsewhere/in-trash.txt", "not trashed");
    // One real record is made first; this leaves a manifest to edit and one entry that undo may
    // honour.
    ASSERT_EQ(manager.trash({item("Documents/Old/real.txt", LeftoverKind::other)}).moved.size(), 1u);
    // Removed so that the snapshot leaves out the folder the undo will bring back; the undo must
    // remake it to restore real.txt.
    fs::remove_all(home / "Documents/Old");
    const std::string documents = treeSnapshot(home / "Documents");
    // Each written record is refused: its trashed path is a Documents file, a folder outside the
    // Trash, a path that climbs out through "..", the Trash as ".Trash/.", or the Trash itself.
    const CleanupBatch hostile{std::chrono::system_clock::now(),
                               {{in(".Trash/thesis.txt"), in("Documents/thesis.txt"), 1},
                                {in("Moved/Work"), in("Documents/Work"), 1},
                                {in("Documents/Work/again.txt"), in(".Trash/../Elsewhere/in-trash.txt"), 1},
                                {in("Documents/Work/dot"), in(".Trash/."), 1},
                                {in("Documents/Work/trash"), in(".Trash"), 1}}};
    // The one record made by the cleanup first, then the written ones.
    nlohmann::json document = nlohmann::json::parse(*FileIO::read(manifest));
    for (const TrashRecord& r : hostile.records)
        document["records"].push_back({{"original", r.original}, {"trashed", r.trashed}, {"bytes", r.bytes}});
    FileIO::writeAtomically(manifest, document.dump());

    const UndoResult undo = manager.undoLast();
    EXPECT_EQ(undo.restored, 1);
    // One restore and five failures: the real record comes back and every written one is refused.
    EXPECT_EQ(undo.failed.size(), 5u);
    EXPECT_EQ(FileIO::read(home / "Documents/Old/real.txt"), "from the trash");
    fs::remove_all(home / "Documents/Old");
    EXPECT_EQ(treeSnapshot(home / "Documents"), documents);
    EXPECT_EQ(FileIO::read(home / "Elsewhere/in-trash.txt"), "not trashed");
    // The records naming the Trash itself left it where it was.
    EXPECT_TRUE(fs::is_directory(home / ".Trash"));

    // Nor out of a Trash that has become a link.
    put(".Trash/real.txt", "from the trash");
    manager.save({std::chrono::system_clock::now(), {{in("Documents/Old/real.txt"), in(".Trash/thesis.txt"), 1}}});
    fs::rename(home / ".Trash", home / "Trash aside");
    // The Trash becomes a link to Documents, so the saved record's trashed path resolves to
    // Documents/thesis.txt and must not be moved.
    fs::create_directory_symlink(home / "Documents", home / ".Trash");
    EXPECT_EQ(manager.undoLast().restored, 0);
    // fs::remove on a link removes only the link, not Documents.
    fs::remove(home / ".Trash");
    EXPECT_EQ(treeSnapshot(home / "Documents"), documents);
}

TEST_F(HostileTreeTest, LoopsHardLinksAndTwiceReachedFoldersTouchOnlyWhatWasTicked) {
    fillDocuments();
    put("Library/Caches/com.loop/data", "x");
    // Links to itself, to its parent, to /, a two-link cycle and a link to the home folder: a walk
    // that followed them would never end or would leave the item.
    linkAt("Library/Caches/com.loop/self", ".");
    linkAt("Library/Caches/com.loop/up", "..");
    linkAt("Library/Caches/com.loop/root", "/");
    linkAt("Library/Caches/com.loop/a", "b");
    linkAt("Library/Caches/com.loop/b", "a");
    linkAt("Library/Caches/com.loop/home", home);
    fixture.folder("Users/o'brien home/Library/Caches/com.hard");
    // Hard links share content with Documents files, so removing or moving the link must leave the
    // Documents name and its content in place.
    ASSERT_EQ(::link((home / "Documents/thesis.txt").c_str(), (home / "Library/Caches/com.hard/copy").c_str()), 0);
    fixture.folder("Users/o'brien home/Library/Logs");
    ASSERT_EQ(::link((home / "Documents/Work/blob").c_str(), (home / "Library/Logs/linked.log").c_str()), 0);
    put("Downloads/old/report.pdf", "report");
    ASSERT_EQ(::link((home / "Documents/blob").c_str(), (home / "Downloads/old/hard.txt").c_str()), 0);
    put("Library/Caches/com.twice/data", "twice");
    // alias reaches com.twice by a second name; the item list below also names com.twice twice
    // more and report.pdf twice.
    linkAt("Library/Caches/alias", "com.twice");

    // Sizing a loop ends, and a link counts as itself.
    const SizeResult loop = Sizer::size(home / "Library/Caches/com.loop");
    EXPECT_FALSE(loop.unreadable);
    // A size under 1 MiB shows the walk neither followed the links nor counted the home folder or
    // the root.
    EXPECT_LT(loop.bytes, 1 << 20);

    const std::string documents = treeSnapshot(home / "Documents");
    const TrashOutcome outcome = manager.trash({
        item("Library/Caches/com.loop", LeftoverKind::cache),
        item("Library/Caches/com.hard", LeftoverKind::cache),
        item("Library/Logs/linked.log", LeftoverKind::log),
        item("Downloads/old/hard.txt", LeftoverKind::other),
        item("Library/Caches/alias", LeftoverKind::cache),
        item("Library/Caches/com.twice", LeftoverKind::cache),
        item("Library/Caches/./com.twice", LeftoverKind::cache),
        item("Library/Caches/com.twice", LeftoverKind::other),
        item("Downloads/old/../old/report.pdf", LeftoverKind::other),
        item("Downloads/old/report.pdf", LeftoverKind::other),
    });

    EXPECT_EQ(treeSnapshot(home / "Documents"), documents);
    // Of the ten items, five are removed (com.loop, com.hard, linked.log, alias, com.twice) and
    // two are moved (hard.txt and one spelling of report.pdf). The two repeats of com.twice and
    // the second report.pdf are skipped.
    EXPECT_EQ(outcome.removed.size(), 5u);
    EXPECT_EQ(outcome.moved.size(), 2u);
    EXPECT_EQ(outcome.skipped.size(), 3u);
    EXPECT_EQ(outcome.bytesMoved(), 7);
    EXPECT_TRUE(fs::is_empty(home / "Library/Caches"));
    EXPECT_TRUE(fs::is_empty(home / "Downloads/old"));
    // The moved hard link still holds Documents/blob's content, "top blob", while the snapshot
    // shows Documents unchanged.
    EXPECT_EQ(FileIO::read(home / ".Trash/hard.txt"), "top blob");
    EXPECT_EQ(FileIO::read(home / ".Trash/report.pdf"), "report");
}

TEST_F(HostileTreeTest, AnItemThatVanishedOrGrewAfterTheScanIsHandledAlone) {
    fillDocuments();
    put("Library/Caches/com.gone/data", "x");
    put("Library/Caches/com.grown/data", "x");
    put("Documents/Old/gone.txt", "x");
    const std::vector<CleanItem> items = {item("Library/Caches/com.gone", LeftoverKind::cache),
                                          item("Library/Caches/com.grown", LeftoverKind::cache),
                                          item("Documents/Old/gone.txt", LeftoverKind::other)};
    // Both removals and the growth happen after the items were built, as they would between a scan
    // and a cleanup.
    fs::remove_all(home / "Library/Caches/com.gone");
    fs::remove(home / "Documents/Old/gone.txt");
    fixture.file("Users/o'brien home/Library/Caches/com.grown/more", 1 << 20);
    const std::string documents = treeSnapshot(home / "Documents");

    const TrashOutcome outcome = manager.trash(items);
    ASSERT_EQ(outcome.removed.size(), 1u);
    EXPECT_EQ(outcome.removed[0].original, in("Library/Caches/com.grown"));
    EXPECT_EQ(outcome.removed[0].bytes, 1);  // as measured when the user saw it
    ASSERT_EQ(outcome.skipped.size(), 2u);
    // The first skipped item is com.gone, in item order; its reason is the system's text for a
    // missing file.
    EXPECT_EQ(outcome.skipped[0].reason, "No such file or directory");
    EXPECT_EQ(treeSnapshot(home / "Documents"), documents);
    // Nothing was moved, so no manifest was written.
    EXPECT_FALSE(fs::exists(manifest));
}

TEST_F(HostileTreeTest, SizingWhileFilesComeAndGoNeverFailsNorLoops) {
    const fs::path churn = fixture.folder("Users/o'brien home/Library/Caches/com.churn");
    std::atomic<bool> done = false;
    // The thread keeps making, filling and removing seven numbered folders while the sizing loop
    // runs; the error_code overloads keep it from throwing when it races itself.
    std::thread changer([&] {
        for (int round = 0; !done; ++round) {
            const fs::path folder = churn / std::to_string(round % 7);
            std::error_code ec;
            fs::create_directories(folder / "deep", ec);
            std::ofstream(folder / "deep/file") << std::string(static_cast<std::size_t>(round % 5000), 'x');
            if (round % 3 == 0) fs::remove_all(churn / std::to_string((round + 3) % 7), ec);
        }
    });
    for (int i = 0; i < 200; ++i) {
        const SizeResult size = Sizer::size(churn);
        // Sizing may count any state of the churn, but it must end each time without a negative
        // size.
        EXPECT_GE(size.bytes, 0);
    }
    done = true;
    changer.join();
    EXPECT_EQ(manager.trash({item("Library/Caches/com.churn", LeftoverKind::cache)}).removed.size(), 1u);
    EXPECT_FALSE(present("Library/Caches/com.churn"));
}

TEST_F(HostileTreeTest, AFarTooDeepTreeCrashesNeitherSizingNorRemoval) {
    const fs::path deep = home / "Library/Caches/com.deep";
    // A 5000-level chain of d folders, deep enough that naive recursion on a small stack would
    // overflow.
    makeDeepChain(deep, 5000);
    put("Library/Caches/com.next/data", "next");
    // The checks run inside onSmallStack and come back as its status; 0 is expected. Sizing stops
    // short and marks the result unreadable, the deep item is skipped whole, and the next item is
    // still removed.
    const int status = onSmallStack([&] {
        const SizeResult size = Sizer::size(deep);
        const TrashOutcome outcome = manager.trash({item("Library/Caches/com.deep", LeftoverKind::cache),
                                                    item("Library/Caches/com.next", LeftoverKind::cache)});
        return size.unreadable && size.bytes > 0 && outcome.skipped.size() == 1 &&
               outcome.skipped[0].path == in("Library/Caches/com.deep") && outcome.removed.size() == 1;
    });
    EXPECT_EQ(status, 0);
    // The chain is left in place, and removeDeepChain clears it afterwards.
    EXPECT_TRUE(fs::is_directory(deep / "d/d/d"));
    EXPECT_FALSE(present("Library/Caches/com.next"));
    removeDeepChain(deep);
}

TEST_F(HostileTreeTest, UnreadableFoldersAreSkippedAndKeptWhole) {
    fillDocuments();
    put("Library/Caches/com.locked/inner/data", "locked");
    put("Library/Caches/com.open/data", "open");
    put("Documents/Private/secret.txt", "secret");
    // The unprivileged user needs to own the home folder and the manifest's folder so that only
    // the two locked folders below can stop it.
    handToUnprivileged(home);
    // Where the cleanup's record is written.
    handToUnprivileged(fixture.folder("data"));
    const std::string documents = treeSnapshot(home / "Documents");
    ::chmod((home / "Library/Caches/com.locked").c_str(), 0);
    ::chmod((home / "Documents/Private").c_str(), 0);

    // runUnprivileged gives back only a status, so the outcome is written as text to a file that
    // user can write, and read back here.
    const fs::path answers = fixture.folder("out") / "answers";
    handToUnprivileged(fixture / "out");
    int status = runUnprivileged([&] {
        const SizeResult size = Sizer::size(home / "Library/Caches");
        const TrashOutcome outcome = manager.trash({item("Library/Caches/com.locked", LeftoverKind::cache),
                                                    item("Library/Caches/com.locked/inner", LeftoverKind::cache),
                                                    item("Documents/Private/secret.txt", LeftoverKind::other),
                                                    item("Documents/Private", LeftoverKind::other),
                                                    item("Library/Caches/com.open", LeftoverKind::cache)});
        std::string text = size.unreadable ? "unreadable\n" : "readable\n";
        for (const SkippedItem& skipped : outcome.skipped) text += skipped.path + ": " + skipped.reason + "\n";
        for (const TrashRecord& record : outcome.removed) text += "removed " + record.original + "\n";
        for (const TrashRecord& record : outcome.moved) text += "moved " + record.original + "\n";
        return FileIO::writeAtomically(answers, text, false);
    });
    ::chmod((home / "Library/Caches/com.locked").c_str(), 0755);
    ::chmod((home / "Documents/Private").c_str(), 0755);
    ASSERT_EQ(status, 0);
    const std::string denied = ": Permission denied\n";
    // Sizing marks Library/Caches unreadable, each of the four items at or below a locked folder
    // is skipped with "Permission denied" in item order, and only com.open is removed.
    EXPECT_EQ(FileIO::read(answers), "unreadable\n" + in("Library/Caches/com.locked") + denied +
                                         in("Library/Caches/com.locked/inner") + denied +
                                         in("Documents/Private/secret.txt") + denied + in("Documents/Private") +
                                         denied + "removed " + in("Library/Caches/com.open") + "\n");
    EXPECT_EQ(treeSnapshot(home / "Documents"), documents);
    // The locked folder was kept whole, with its inner file and content unchanged.
    EXPECT_EQ(FileIO::read(home / "Library/Caches/com.locked/inner/data"), "locked");
}

}  // namespace
