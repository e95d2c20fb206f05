/*
 * Checks how the activity history becomes text and tiles: ActivityText turns entries into totals,
 * durations, a sentence for each entry and the row Undo belongs to, and ActivityPresenter turns
 * the same text into tile and history rows for an AppModel. The pure cases are tables, run in
 * English and, where a Korean string is given, again in Korean under a ForcedLanguage scope. The
 * presenter tests attach to a model first and then change its activity, so they check that the
 * rows follow the model. The cleaning tests move real files inside a fixture home and wait on
 * QCoro tasks or signals before reading back.
 */
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "base/FileIO.h"
#include "foundation/Localization.h"
#include "CleaningFixture.h"
#include "model/ModelFixture.h"
#include "screens/activity/ActivityPresenter.h"
#include "screens/activity/ActivityText.h"
#include "support/ForcedLanguage.h"

namespace fs = std::filesystem;

namespace {

using Kind = ActivityEntry::Kind;

// Every entry is dated at the clock's epoch, so its date never decides a case. The id is set only
// when one is given.
ActivityEntry entry(Kind kind, std::int64_t count, std::int64_t bytes, std::string id = {}) {
    ActivityEntry e(std::chrono::system_clock::time_point{}, kind, count, bytes);
    if (!id.empty()) e.id = std::move(id);
    return e;
}

// A cleanup entry with how many of its items went to the Trash.
ActivityEntry cleanup(std::int64_t count, std::int64_t bytes, std::optional<std::int64_t> trashed) {
    // The trashed value is kept as given, including nullopt, which the sentences treat as an entry
    // that records no split.
    ActivityEntry e = entry(Kind::cleanup, count, bytes);
    e.trashed = trashed;
    return e;
}

ActivityEntry unscored() {
    // A checkup with no score. It still counts as a scan in the totals.
    ActivityEntry e = entry(Kind::checkup, 0, 0);
    e.unscored = true;
    return e;
}

}  // namespace

// The largest int64, which the totals and rows must reach without wrapping round.
constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();

TEST(ActivityTotals, MinutesBytesAndCheckupsOverTheWholeHistory) {
    struct Case {
        std::vector<ActivityEntry> activity;
        ActivityText::Totals totals;
    };
    // Going by the cases, a Totals reads as minutes saved, bytes cleaned, cloud bytes freed and
    // checkups. A single scored checkup gives 15 minutes and one scan, and an unscored one adds
    // another 15.
    const Case cases[] = {
        {{}, {0, 0, 0, 0}},
        {{entry(Kind::checkup, 87, 0)}, {15, 0, 0, 1}},
        {{entry(Kind::cleanup, 3, 100), entry(Kind::cleanup, 1, 0), entry(Kind::cleanup, 2, 50),
          entry(Kind::checkup, 70, 0), entry(Kind::checkup, 20, 0), entry(Kind::maintenance, 4, 0)},
         {80, 150, 0, 2}},
        {{entry(Kind::undo, 2, 40), entry(Kind::cleanup, 2, 100), entry(Kind::cloud, 5, 7000)}, {10, 60, 7000, 0}},
        // A checkup without a score still ran its threat scan.
        {{unscored(), entry(Kind::checkup, 87, 0)}, {30, 0, 0, 2}},
        // An undo that counts a batch larger than what the history kept.
        {{entry(Kind::undo, 2, 300), entry(Kind::cleanup, 2, 100)}, {10, 0, 0, 0}},
        // A history file may claim anything: the totals stop at the largest count.
        {{entry(Kind::cleanup, 1, kMost), entry(Kind::cleanup, 1, 2), entry(Kind::maintenance, kMost, 0),
          entry(Kind::cloud, 1, kMost), entry(Kind::cloud, 1, kMost)},
         {kMost, kMost, kMost, 0}},
    };
    // The cases read from newest to oldest, the order the history keeps.
    for (const Case& c : cases) EXPECT_EQ(ActivityText::totals(c.activity), c.totals);
}

TEST(ActivityTotals, TimeSavedInMinutesThenHours) {
    struct Case {
        std::int64_t minutes;
        const char* english;
        const char* korean;
    };
    // Under an hour the time shows as minutes only. From 60 minutes up it is hours and the rest in
    // minutes, so 605 becomes 10 h and 5 min.
    const Case cases[] = {
        {0, "0 min", "0분"},     {15, "15 min", "15분"},          {59, "59 min", "59분"},
        {60, "1 h 0 min", "1시간 0분"}, {80, "1 h 20 min", "1시간 20분"}, {605, "10 h 5 min", "10시간 5분"},
    };
    // The English scope closes before the Korean one opens, so the two forced languages never
    // overlap.
    for (const Case& c : cases) {
        {
            ForcedLanguage en("en");
            EXPECT_EQ(ActivityText::time(c.minutes), c.english);
        }
        ForcedLanguage ko("ko");
        EXPECT_EQ(ActivityText::time(c.minutes), c.korean);
    }
}

TEST(ActivitySentences, OneSentencePerKindWithItsNumbers) {
    struct Case {
        ActivityEntry entry;
        const char* english;
        const char* korean;
    };
    // The trashed count sets the verb: all items gives Moved, zero gives Removed for good, and a
    // share gives the split, so 5 items with 2 trashed give 2 moved and 3 removed. Sizes use
    // decimal units, so 5,000 bytes reads as 5 KB.
    const Case cases[] = {
        {entry(Kind::checkup, 87, 0), "Checkup finished with a score of 87 (Good).", "점검을 마쳤습니다. 점수 87(좋음)."},
        {entry(Kind::checkup, 0, 0), "Checkup finished with a score of 0 (Critical).", nullptr},
        {unscored(), "Checkup finished: the threat scan ran, and no setting could be scored on this Mac.",
         "점검을 마쳤습니다. 위협 검사를 했고, 이 맥에서는 점수를 매길 수 있는 설정이 없었습니다."},
        {cleanup(1, 0, 1), "Moved 1 item (0 bytes) to the Trash.", "1개 항목(0바이트)을 휴지통으로 옮겼습니다."},
        {cleanup(3, 1'500'000, 3), "Moved 3 items (1.5 MB) to the Trash.", nullptr},
        // Caches and logs go for good: the history says so.
        {cleanup(144, 2'400'000'000, 0), "Removed 144 items (2.4 GB) for good.",
         "144개 항목(2.4 GB)을 완전히 지웠습니다."},
        {cleanup(1, 10, 0), "Removed 1 item (10 bytes) for good.", nullptr},
        {cleanup(5, 5000, 2), "Cleaned 5 items (5 KB): 2 moved to the Trash, 3 removed for good.",
         "5개 항목(5 KB)을 정리했습니다. 2개는 휴지통으로 옮기고 3개는 완전히 지웠습니다."},
        // What the administrator moved, and a cleanup cut short, are told after.
        {[] {
             // Two of the three moved items went with the administrator's rights, which adds a
             // sentence saying they cannot be undone.
             ActivityEntry e = cleanup(3, 300, 1);
             e.administrator = 2;
             return e;
         }(),
         "Moved 3 items (300 bytes) to the Trash. 2 of them went with the administrator's rights and cannot be "
         "undone.",
         nullptr},
        {[] {
             ActivityEntry e = cleanup(2, 20, 2);
             e.stopped = true;
             return e;
         }(),
         "Moved 2 items (20 bytes) to the Trash. It was stopped before the end.",
         "2개 항목(20바이트)을 휴지통으로 옮겼습니다. 끝나기 전에 멈췄습니다."},
        // A folder whose deletion the end of the program cut short.
        {[] {
             ActivityEntry e = cleanup(3, 3000, 0);
             e.partly = 1;
             e.stopped = true;
             return e;
         }(),
         "Removed 3 items (3 KB) for good. 1 of them was removed only in part: the program ended while deleting it. "
         "It was stopped before the end.",
         "3개 항목(3 KB)을 완전히 지웠습니다. 그중 1개는 지우는 도중 프로그램이 끝나 일부만 지웠습니다. 끝나기 전에 "
         "멈췄습니다."},
        // An entry written before the split was kept claims neither.
        {cleanup(3, 300, std::nullopt), "Cleaned 3 items (300 bytes).", "3개 항목(300바이트)을 정리했습니다."},
        {entry(Kind::undo, 2, 500), "Put 2 items (500 bytes) back where they were.", nullptr},
        {entry(Kind::maintenance, 4, 0), "Ran 4 maintenance tasks.", "유지보수 작업 4개를 실행했습니다."},
        // Tasks this system has no prompt for are told, with why.
        {[] {
             ActivityEntry e = entry(Kind::maintenance, 0, 0);
             e.notRunHere = 3;
             return e;
         }(),
         "3 maintenance tasks could not run: there is no administrator prompt on this system.",
         "이 시스템에는 관리자 확인 창이 없어 유지보수 작업 3개를 실행하지 못했습니다."},
        {[] {
             ActivityEntry e = entry(Kind::maintenance, 1, 0);
             e.notRunHere = 1;
             return e;
         }(),
         "Ran 1 maintenance task. 1 more could not run: there is no administrator prompt on this system.",
         "유지보수 작업 1개를 실행했습니다. 이 시스템에는 관리자 확인 창이 없어 1개는 실행하지 못했습니다."},
        {entry(Kind::cloud, 5, 2'000'000'000), "Removed the local copies of 5 cloud files (2 GB).", nullptr},
    };
    // A case with a null Korean string is checked in English only.
    for (const Case& c : cases) {
        {
            ForcedLanguage en("en");
            EXPECT_EQ(ActivityText::sentence(c.entry), c.english);
        }
        if (c.korean) {
            ForcedLanguage ko("ko");
            EXPECT_EQ(ActivityText::sentence(c.entry), c.korean);
        }
    }
}

TEST(ActivityUndo, OnlyTheRowOfTheBatchUndoWouldTakeBack) {
    const ActivityEntry bins = entry(Kind::cleanup, 1, 900, "BINS");
    const ActivityEntry clean = entry(Kind::cleanup, 2, 100, "CLEAN");
    const ActivityEntry older = entry(Kind::cleanup, 4, 100, "OLDER");
    const ActivityEntry undone = entry(Kind::undo, 2, 100, "UNDO");
    const ActivityEntry checkup = entry(Kind::checkup, 90, 0, "CHECK");
    struct Case {
        std::vector<ActivityEntry> activity;
        bool canUndo;
        std::optional<std::string> batch;
        std::optional<std::string> row;
    };
    // undoable returns the id of the cleanup row that the given batch would take back. It returns
    // nothing when undo is not possible, when there is no batch, when the batch is not a cleanup,
    // or when an undo row is newer than the batch. Non-cleanup rows above it, such as a checkup,
    // do not stop it.
    const Case cases[] = {
        {{clean, older}, true, "CLEAN", "CLEAN"},
        {{clean, older}, false, "CLEAN", std::nullopt},
        {{checkup, clean, older}, true, "CLEAN", "CLEAN"},
        {{undone, clean, older}, true, "CLEAN", std::nullopt},
        {{undone, clean, older}, true, "OLDER", std::nullopt},
        // Emptying the bins made no batch: Undo stays with the one it takes back.
        {{bins, clean}, true, "CLEAN", "CLEAN"},
        {{bins, clean}, true, std::nullopt, std::nullopt},
        {{clean, older}, true, "OLDER", "OLDER"},
        {{checkup}, true, "CHECK", std::nullopt},
    };
    // The id of the first row labels a failing case.
    for (const Case& c : cases)
        EXPECT_EQ(ActivityText::undoable(c.activity, c.canUndo, c.batch), c.row) << c.activity.front().id;
}

TEST(ActivityPresenter, EmptyUntilTheModelHasHistory) {
    ForcedLanguage en("en");
    ModelFixture m;
    auto model = m.make();
    ActivityPresenter presenter;
    // Attached before any history exists, so this also tests that the presenter picks up a later
    // setActivity.
    presenter.setModel(model.get());
    EXPECT_TRUE(presenter.empty());
    EXPECT_FALSE(presenter.hasResult());
    model->setActivity({entry(Kind::checkup, 87, 0)});
    EXPECT_FALSE(presenter.empty());
    // There are four tiles in a fixed order: bytes cleaned, cloud bytes, malware scans and time
    // saved.
    const auto& tiles = presenter.tiles()->rows();
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ(tiles[0], (TotalTile{"hard-drive", "0 bytes", "Cleaned on this Mac"}));
    EXPECT_EQ(tiles[1], (TotalTile{"cloud", "0 bytes", "Freed from the cloud"}));
    EXPECT_EQ(tiles[2], (TotalTile{"shield-check", "1", "Malware scans"}));
    EXPECT_EQ(tiles[3], (TotalTile{"clock", "15 min", "Time saved"}));
    ASSERT_EQ(presenter.history()->count(), 1);
    EXPECT_EQ(presenter.history()->rows()[0].sentence, "Checkup finished with a score of 87 (Good).");
    EXPECT_EQ(presenter.history()->rows()[0].icon, "shield-check");
    // The day is checked only for being non-empty, since every fixture entry is dated at the
    // epoch.
    EXPECT_FALSE(presenter.history()->rows()[0].day.empty());
}

// A history file may claim counts whose sum passes the largest count: the
// row and the totals stop there rather than wrap round.
TEST(ActivityPresenter, AHistoryWhoseCountsAddPastTheLargestStopsThere) {
    ForcedLanguage en("en");
    ModelFixture m;
    // Each count 9223372036854775807 is the largest int64, and trashed goes past the item count.
    ASSERT_TRUE(FileIO::writeAtomically(m.support() / "activity.json",
                        R"([{"id": "6F1C2A34-5B6D-4E7F-8A9B-0C1D2E3F4A5B", "date": "2026-03-01T10:00:00Z",
                            "kind": "cleanup", "count": 3, "bytes": 9223372036854775807,
                            "trashed": 9223372036854775807, "administrator": 1},
                           {"id": "7A2B3C4D-5E6F-4A8B-9C0D-1E2F3A4B5C6D", "date": "2026-02-01T10:00:00Z",
                            "kind": "cleanup", "count": 1, "bytes": 100}])"));
    auto model = m.make();
    // The history as the model reads it when it starts.
    model->setActivity(model->activityLog().load());
    ActivityPresenter presenter;
    presenter.setModel(model.get());
    ASSERT_EQ(presenter.history()->count(), 2);
    // 9,223,372,036,854,775,807 bytes over 10^15 is 9,223.37, so the size reads 9223.4 PB. The
    // trashed count past the item count still reads as all three items moved.
    EXPECT_EQ(presenter.history()->rows()[0].sentence,
              "Moved 3 items (9223.4 PB) to the Trash. 1 of them went with the administrator's rights and cannot be "
              "undone.");
    EXPECT_EQ(presenter.tiles()->rows()[0], (TotalTile{"hard-drive", "9223.4 PB", "Cleaned on this Mac"}));
    EXPECT_EQ(presenter.tiles()->rows()[3], (TotalTile{"clock", "20 min", "Time saved"}));
}

TEST(ActivityPresenter, ScanThisMacGoesToSmartVima) {
    ModelFixture m;
    auto model = m.make();
    // The model starts on another place, so the check below shows a real move to the overview.
    model->go(Place::activity);
    ActivityPresenter presenter;
    presenter.setModel(model.get());
    presenter.scanThisMac();
    EXPECT_EQ(model->place(), Place::overview);
}

TEST(ActivityPresenter, UndoSitsOnTheCleanupItWouldTakeBackAndGoesWithTheUndo) {
    ForcedLanguage en("en");
    CleaningFixture f;
    ScriptedRunner runner;
    ModelWiring w = f.cleaningWiring();
    // The scripted runner is handed to the model's environment before the model is built from this
    // wiring.
    w.env.runnerFor = runner.maker();
    AppModel model(std::move(w));
    ActivityPresenter presenter;
    presenter.setModel(&model);
    const auto file = f.home.text("Users/me/Library/Application Support/Old App/a", "old");
    CleanItem item = CleanItem::file(file.parent_path());
    item.bytes = 300;
    // Trashing a folder makes a batch, so its row offers Undo and the result reports one item
    // moved.
    QCoro::waitFor(model.requestTrash({item}));
    ASSERT_EQ(presenter.history()->count(), 1);
    EXPECT_TRUE(presenter.history()->rows()[0].undo);
    EXPECT_TRUE(presenter.hasResult());
    EXPECT_EQ(presenter.result().value("moved").toInt(), 1);

    // A newer cleanup that made no batch (the bins emptied, say) while the
    // older batch can still come back: Undo stays on the older row.
    Activity activity = model.activity();
    // The newer row is set only in memory and never written to the history file.
    activity.insert(activity.begin(), entry(Kind::cleanup, 1, 4000, "NEWER"));
    model.setActivity(activity);
    ASSERT_EQ(presenter.history()->count(), 2);
    EXPECT_FALSE(presenter.history()->rows()[0].undo);
    EXPECT_TRUE(presenter.history()->rows()[1].undo);

    presenter.undo();
    // The files come back off the main thread; the outcome arrives as the result.
    QCoro::waitFor(qCoro(&model, &AppModel::resultChanged));
    EXPECT_TRUE(fs::exists(file));
    // The history is read back from its file, which never held the newer row.
    ASSERT_EQ(presenter.history()->count(), 2);
    EXPECT_EQ(presenter.history()->rows()[0].icon, "undo-2");
    // Once its batch has been taken back, no row offers Undo.
    for (const auto& row : presenter.history()->rows()) EXPECT_FALSE(row.undo) << row.sentence;
    EXPECT_EQ(presenter.footnote(), "This list is kept on this Mac only.");
}

// The note under the history promises Undo only while a row offers it, and
// the result card offers it by the same rule.
TEST(ActivityPresenter, TheFootnoteAndTheCardPromiseUndoOnlyWhenTheLastCleanupCanComeBack) {
    ForcedLanguage en("en");
    CleaningFixture f;
    AppModel model(f.cleaningWiring());
    ActivityPresenter presenter;
    presenter.setModel(&model);
    const std::string promise =
        "This list is kept on this Mac only. The last cleanup can be undone until the Trash is emptied.";

    const auto file = f.home.text("Users/me/Documents/old.txt", "old");
    // A plain document is moved to the Trash, so this cleanup makes a batch that can be undone.
    QCoro::waitFor(model.requestTrash({CleanItem::file(file)}));
    EXPECT_EQ(presenter.footnote().toStdString(), promise);
    EXPECT_FALSE(presenter.resultBatch().isEmpty());
    // The result card's batch and the last batch are the same, so the card offers Undo.
    EXPECT_EQ(presenter.resultBatch(), presenter.lastBatch());

    // A cache removed for good: nothing of this clean can come back, and the
    // older batch's Undo stays on its own row, not on this card.
    const auto cache = f.home.file("Users/me/Library/Caches/com.app/blob", 100).parent_path();
    CleanItem junk = CleanItem::file(cache);
    // Marking the item as a cache makes it removed for good instead of trashed.
    junk.kind = LeftoverKind::cache;
    junk.bytes = 100;
    QCoro::waitFor(model.requestTrash({junk}));
    // Undo is still possible because the earlier batch is still in the Trash.
    EXPECT_TRUE(model.canUndo());
    EXPECT_NE(presenter.resultBatch(), presenter.lastBatch());
    EXPECT_EQ(presenter.history()->rows()[0].sentence, "Removed 1 item (100 bytes) for good.");
    EXPECT_TRUE(presenter.history()->rows()[1].undo);
    EXPECT_EQ(presenter.footnote().toStdString(), promise);

    // Once the older batch is taken back, nothing is left to undo, and the footnote drops its
    // promise.
    QCoro::waitFor(model.undo());
    EXPECT_EQ(presenter.footnote(), "This list is kept on this Mac only.");
}
