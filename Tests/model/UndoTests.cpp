/*
 * Covers Undo of the last cleanup and the emptying of every Trash bin, driven through an AppModel
 * over a fake home folder. UndoFixture forces English, writes two text files under Application
 * Support and cleans their folders into the Trash at listed sizes of 300 and 200 bytes. The tests
 * then undo, tamper with the saved batch, hold its lock or empty the bins. Each checks the files
 * on disk, the CleanResult, canUndo and the newest-first activity log. Alerts answer from a
 * scripted list, and a scripted runner answers the command that empties Mail's trash.
 */
#include <unistd.h>

#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "CleaningFixture.h"
#include "base/FileIO.h"
#include "foundation/Localization.h"
#include "foundation/Sizer.h"
#include "foundation/TrashJournal.h"
#include "foundation/JsonFile.h"
#include "support/ForcedLanguage.h"
#include "support/HeldLock.h"

namespace fs = std::filesystem;

namespace {

struct UndoFixture : CleaningFixture {
    ForcedLanguage restore;
    ScriptedRunner runner;
    // Each text file sits one folder below Application Support, and clean() trashes that folder,
    // so the checks after an undo read the file inside it.
    fs::path first = home.text("Users/me/Library/Application Support/Old App/a", "first");
    fs::path second = home.text("Users/me/Library/Application Support/Old Tool/b", "second");
    UndoFixture() { Lang::setForced(std::string("en")); }
    std::unique_ptr<AppModel> model() {
        ModelWiring w = cleaningWiring();
        w.env.runnerFor = runner.maker();
        return std::make_unique<AppModel>(std::move(w));
    }
    // Cleans both folders into the Trash, listed at 300 and 200 bytes.
    void clean(AppModel& model) {
        std::vector<CleanItem> items{CleanItem::file(first.parent_path()), CleanItem::file(second.parent_path())};
        items[0].bytes = 300;
        items[1].bytes = 200;
        QCoro::waitFor(model.requestTrash(items));
        ASSERT_EQ(model.result()->moved, 2);
        // Both went to the Trash: none of it is free yet.
        ASSERT_EQ(model.result()->trashedBytes, 500);
        ASSERT_EQ(model.result()->bytes, 500);
        ASSERT_TRUE(model.canUndo());
    }
    // A missing or unreadable Trash folder reads as an empty list instead of failing the test.
    std::vector<std::string> inTrash() const {
        return FileIO::names(me / ".Trash").value_or(std::vector<std::string>{});
    }
};

TEST(Undo, PutsTheLastCleanupBackAndLogsIt) {
    UndoFixture f;
    auto model = f.model();
    f.clean(*model);
    EXPECT_FALSE(fs::exists(f.first));

    QCoro::waitFor(model->undo());
    EXPECT_EQ(FileIO::read(f.first), "first");
    EXPECT_EQ(FileIO::read(f.second), "second");
    EXPECT_TRUE(f.inTrash().empty());
    EXPECT_EQ(model->result(), (CleanResult{0, 0, {}, 2, 0}));
    EXPECT_FALSE(model->canUndo());
    // The log is newest first: the undo entry sits at index 0, above the cleanup it reversed.
    ASSERT_EQ(model->activity().size(), 2u);
    EXPECT_EQ(model->activity()[0].kind, ActivityEntry::Kind::undo);
    EXPECT_EQ(model->activity()[0].count, 2);
    // The files hold only a few bytes each, so the 500 here is the batch's listed 300 + 200, not a
    // fresh measure of what came back.
    EXPECT_EQ(model->activity()[0].bytes, 500);
    // No sound and no count of its own.
    EXPECT_EQ(f.sounds->played, (std::vector<std::string>{"purr"}));
}

// Scan, tick, clean and undo: what went to the Trash comes back to its
// place; caches, which were deleted outright, stay gone.
TEST(Undo, AScannedTickedAndCleanedInstallerComesBack) {
    UndoFixture f;
    const fs::path installer = f.home.text("Users/me/Downloads/Setup.dmg", "image");
    const fs::path cache = f.home.file("Users/me/Library/Caches/com.a/blob", 4096).parent_path();
    auto model = f.model();
    model->setFda(DiskAccess::Status{true, 0});
    QCoro::waitFor(model->scanCleanup());
    ASSERT_EQ(pathsOf(categoryOf(model->categories(), "installers")->items),
              (std::vector<std::string>{installer.string()}));
    // Installers are the user's to tick.
    EXPECT_FALSE(model->ticked().contains(installer.string()));
    // setTicked takes the whole set, so the current ticks are copied and the installer is added,
    // keeping whatever the scan ticked by itself.
    TextSet ticks = model->ticked();
    ticks.insert(installer.string());
    model->setTicked(ticks);

    QCoro::waitFor(model->requestTrash(model->cleanupSelection()));
    EXPECT_FALSE(fs::exists(installer));
    EXPECT_FALSE(fs::exists(cache));
    // The installer went to the Trash, while the cache folder left no entry there, which is why
    // only the installer can come back.
    EXPECT_EQ(f.inTrash(), (std::vector<std::string>{"Setup.dmg"}));
    EXPECT_TRUE(model->canUndo());
    EXPECT_TRUE(categoryOf(model->categories(), "installers")->items.empty());

    QCoro::waitFor(model->undo());
    EXPECT_EQ(FileIO::read(installer), "image");
    EXPECT_FALSE(fs::exists(cache));
    EXPECT_EQ(model->result()->restored, 1);
    EXPECT_FALSE(model->canUndo());
    // The installer is listed again, unticked; the cache, gone for good, is not.
    EXPECT_EQ(pathsOf(categoryOf(model->categories(), "installers")->items),
              (std::vector<std::string>{installer.string()}));
    EXPECT_FALSE(model->ticked().contains(installer.string()));
    for (const CacheCategory& category : model->categories())
        for (const CleanItem& item : category.items) EXPECT_NE(item.path, cache.string());
}

TEST(Undo, APartialUndoKeepsTheRestUndoableAndLogsTheWholeBatch) {
    UndoFixture f;
    auto model = f.model();
    f.clean(*model);
    const auto batch = model->trash().lastBatch();
    ASSERT_TRUE(batch);
    // One of them was emptied out of the Trash meanwhile.
    for (const TrashRecord& record : batch->records)
        if (record.original == f.second.parent_path().string()) fs::remove_all(record.trashed);

    // The batch still lists the second folder, although its trashed copy is gone.
    QCoro::waitFor(model->undo());
    EXPECT_EQ(FileIO::read(f.first), "first");
    EXPECT_FALSE(fs::exists(f.second));
    // Compared with the full undo's result, one count moves from the fourth value to the fifth:
    // one folder came back and one did not.
    EXPECT_EQ(model->result(), (CleanResult{0, 0, {}, 1, 1}));
    EXPECT_TRUE(model->canUndo());
    EXPECT_EQ(model->activity()[0].kind, ActivityEntry::Kind::undo);
    EXPECT_EQ(model->activity()[0].count, 1);
    // The count is the one folder restored, while the bytes stay at the whole batch's listed 500.
    EXPECT_EQ(model->activity()[0].bytes, 500);
}

TEST(Undo, NothingToUndoShowsNothingRestored) {
    UndoFixture f;
    auto model = f.model();
    // canUndo is forced on with no batch ever saved, so undo finds nothing, reports zeros, turns
    // the flag off and logs no entry.
    model->setCanUndo(true);
    QCoro::waitFor(model->undo());
    EXPECT_EQ(model->result(), (CleanResult{0, 0, {}, 0, 0}));
    EXPECT_FALSE(model->canUndo());
    EXPECT_TRUE(model->activity().empty());
}

// Another copy of the program holds the record of cleanups: Undo waits a
// while, then moves nothing back and says why; once the record is let go,
// it brings the batch back.
TEST(Undo, ARecordHeldByAnotherProcessLeavesTheUndoUnstartedAndSaysWhy) {
    UndoFixture f;
    auto model = f.model();
    f.clean(*model);
    {
        // A second holder keeps the journal's lock until this scope ends, so the undo below runs
        // against it and gives up.
        HeldLock other(TrashJournal::lockOf(f.support() / "last-cleanup.json"));
        ASSERT_TRUE(other);
        QCoro::waitFor(model->undo());
    }
    CleanResult expected{0, 0, {}, 0, 0};
    expected.note = "Another Kelvra Vima process is using the record of the last cleanup. Try again once it is done.";
    EXPECT_EQ(model->result(), expected);
    EXPECT_FALSE(fs::exists(f.first));
    // Both folders are still in the Trash and the batch is still offered, since the failed attempt
    // changed nothing.
    EXPECT_EQ(f.inTrash().size(), 2u);
    EXPECT_TRUE(model->canUndo());
    EXPECT_EQ(model->activity().size(), 1u);

    // The lock was let go at the end of the block above, so the same undo now restores both
    // folders.
    QCoro::waitFor(model->undo());
    EXPECT_EQ(model->result()->restored, 2);
    EXPECT_EQ(FileIO::read(f.first), "first");
}

// A record whose sizes add up past the largest count: Undo still answers,
// and its history entry stops at that count.
TEST(Undo, SizesBeyondTheLargestSumStopAtIt) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    UndoFixture f;
    auto model = f.model();
    f.clean(*model);
    const fs::path manifest = f.support() / "last-cleanup.json";
    nlohmann::json batch;
    ASSERT_TRUE(JsonFile::read(manifest, batch));
    // Each record now claims the largest int64. Adding two of them would pass that limit, and the
    // expected history size is the limit itself.
    for (nlohmann::json& record : batch["records"]) record["bytes"] = most;
    ASSERT_TRUE(JsonFile::write(manifest, batch));

    QCoro::waitFor(model->undo());
    EXPECT_EQ(model->result()->restored, 2);
    ASSERT_EQ(model->activity().size(), 2u);
    EXPECT_EQ(model->activity()[0].bytes, most);
}

TEST(TrashBins, CancelEmptiesNothing) {
    UndoFixture f;
    const fs::path kept = f.home.file("Users/me/.Trash/kept", 8192);
    // The alert answers with index 1, the second button, Cancel.
    f.alerts->answers = {1};
    auto model = f.model();
    QCoro::waitFor(model->emptyTrashBins());
    ASSERT_EQ(f.alerts->asked.size(), 1u);
    EXPECT_EQ(f.alerts->asked[0].buttons, (std::vector<std::string>{"Empty", "Cancel"}));
    EXPECT_TRUE(fs::exists(kept));
    // A cancelled emptying leaves no result, adds no history and starts no rescan.
    EXPECT_FALSE(model->result());
    EXPECT_TRUE(model->activity().empty());
    EXPECT_FALSE(model->scanning());
}

TEST(TrashBins, EmptyingEveryBinIsLoggedShownAndRescanned) {
    UndoFixture f;
    auto model = f.model();
    f.clean(*model);
    // A second bin, on a volume under Volumes, is named by the user's id; the alert's total must
    // cover it as well as the home Trash.
    const fs::path volumeBin = f.home.folder("Volumes/Photos/.Trashes/" + std::to_string(::getuid()));
    f.home.file("Volumes/Photos/.Trashes/" + std::to_string(::getuid()) + "/picture", 8192);
    // held adds the picture's measured size to the size of each home Trash entry, then is
    // formatted the way the alert's text is expected to show it.
    std::int64_t held = Sizer::size(volumeBin / "picture").bytes;
    for (const std::string& name : f.inTrash()) held += Sizer::size(f.me / ".Trash" / name).bytes;
    const std::string size = Notifier::bytes(held);

    QCoro::waitFor(model->emptyTrashBins());
    ASSERT_EQ(f.alerts->asked.size(), 1u);
    EXPECT_EQ(f.alerts->asked[0],
              (Alert{"Empty the Trash Bins for good?",
                     size + " will be erased and cannot be put back, not even from My Activity.",
                     {"Empty", "Cancel"}}));
    EXPECT_TRUE(f.inTrash().empty());
    EXPECT_TRUE(FileIO::names(volumeBin).value_or(std::vector<std::string>{"?"}).empty());
    ASSERT_TRUE(model->result());
    // The two cleaned folders and the picture: each emptied entry counts.
    EXPECT_EQ(model->result()->moved, 3);
    EXPECT_EQ(model->result()->trashed, 0);
    // More than 8192, because the picture alone is 8192 bytes and the two cleaned folders add to
    // it.
    EXPECT_GT(model->result()->bytes, 8192);
    EXPECT_TRUE(model->result()->skipped.empty());
    // What was trashed is gone for good: nothing left to undo.
    EXPECT_FALSE(model->canUndo());
    EXPECT_EQ(model->activity()[0].kind, ActivityEntry::Kind::cleanup);
    EXPECT_EQ(model->activity()[0].count, 3);
    EXPECT_EQ(model->activity()[0].trashed, 0);
    EXPECT_EQ(model->activity()[0].bytes, model->result()->bytes);

    // Emptying starts a rescan; once it ends, the trash category must list nothing under the home
    // Trash folder.
    awaitScanEnd(*model);
    ASSERT_NE(categoryOf(model->categories(), "trash"), nullptr);
    for (const CleanItem& item : categoryOf(model->categories(), "trash")->items)
        EXPECT_FALSE(item.path.starts_with((f.me / ".Trash").string())) << item.path;
}

TEST(TrashBins, EmptyBinsStillAskLogAndShowZeroInDigits) {
    UndoFixture f;
    auto model = f.model();
    QCoro::waitFor(model->emptyTrashBins());
    ASSERT_EQ(f.alerts->asked.size(), 1u);
    EXPECT_TRUE(f.alerts->asked[0].information.starts_with("0 bytes will be erased")) << f.alerts->asked[0].information;
    // Unlike an undo's result, the fourth value here is left empty rather than zero.
    EXPECT_EQ(model->result(), (CleanResult{0, 0, {}, std::nullopt, 0}));
    EXPECT_EQ(model->activity().at(0).count, 0);
    EXPECT_EQ(model->activity().at(0).bytes, 0);
    // Mail, with nothing in its trash, is never asked.
    EXPECT_TRUE(f.runner.lines().empty());
}

TEST(TrashBins, MailsTrashIsEmptiedThroughMailOrListedWhenRefused) {
    for (const bool allowed : {true, false}) {
        UndoFixture f;
        f.home.file("Users/me/Library/Mail/V10/Account/Deleted Messages.mbox/Messages/1.emlx", 8192);
        // The scripted control command exits 0 when allowed and 1 when refused; either way it is
        // run exactly once.
        f.runner.on("osascript", "", allowed ? 0 : 1);
        auto model = f.model();
        QCoro::waitFor(model->emptyTrashBins());
        ASSERT_TRUE(model->result());
        EXPECT_EQ(f.runner.lines().size(), 1u);
        if (allowed) {
            EXPECT_EQ(model->result()->moved, 1);
            EXPECT_GT(model->result()->bytes, 8192);
            EXPECT_TRUE(model->result()->skipped.empty());
        } else {
            // When refused, nothing is freed, and Mail's trash is listed as skipped, with its
            // reason.
            EXPECT_EQ(model->result()->bytes, 0);
            const CleanSkip mail{"Mail's trash (Mail was not allowed to be controlled)", "in use or locked"};
            EXPECT_EQ(model->result()->skipped, (std::vector<CleanSkip>{mail}));
        }
    }
}

// The last cleanup stays undoable while something of it is still in a Trash.
TEST(TrashBins, UndoStaysWhileATrashedItemRemains) {
    UndoFixture f;
    const fs::path elsewhere = f.home.text("Users/me/Elsewhere/kept", "k");
    auto model = f.model();
    // The saved batch's record names a file outside every bin, which emptying cannot reach, so the
    // batch keeps something to bring back.
    model->trash().save(CleanupBatch{std::chrono::system_clock::now(), {{f.first.string(), elsewhere.string(), 5}}});
    QCoro::waitFor(model->emptyTrashBins());
    EXPECT_TRUE(model->canUndo());
}

}  // namespace
