#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Localization.h"
#include "CleaningFixture.h"
#include "model/ModelFixture.h"
#include "screens/activity/ActivityPresenter.h"
#include "screens/activity/ActivityText.h"
#include "support/ForcedLanguage.h"

namespace fs = std::filesystem;

namespace {

using Kind = ActivityEntry::Kind;

ActivityEntry entry(Kind kind, std::int64_t count, std::int64_t bytes, std::string id = {}) {
    ActivityEntry e(std::chrono::system_clock::time_point{}, kind, count, bytes);
    if (!id.empty()) e.id = std::move(id);
    return e;
}

}  // namespace

TEST(ActivityTotals, MinutesBytesAndCheckupsOverTheWholeHistory) {
    struct Case {
        std::vector<ActivityEntry> activity;
        ActivityText::Totals totals;
    };
    const Case cases[] = {
        {{}, {0, 0, 0, 0}},
        {{entry(Kind::checkup, 87, 0)}, {15, 0, 0, 1}},
        {{entry(Kind::cleanup, 3, 100), entry(Kind::cleanup, 1, 0), entry(Kind::cleanup, 2, 50),
          entry(Kind::checkup, 70, 0), entry(Kind::checkup, 20, 0), entry(Kind::maintenance, 4, 0)},
         {80, 150, 0, 2}},
        {{entry(Kind::undo, 2, 40), entry(Kind::cleanup, 2, 100), entry(Kind::cloud, 5, 7000)}, {10, 60, 7000, 0}},
        // An undo that counts a batch larger than what the history kept.
        {{entry(Kind::undo, 2, 300), entry(Kind::cleanup, 2, 100)}, {10, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(ActivityText::totals(c.activity), c.totals);
}

TEST(ActivityTotals, TimeSavedInMinutesThenHours) {
    struct Case {
        std::int64_t minutes;
        const char* english;
        const char* korean;
    };
    const Case cases[] = {
        {0, "0 min", "0분"},     {15, "15 min", "15분"},          {59, "59 min", "59분"},
        {60, "1 h 0 min", "1시간 0분"}, {80, "1 h 20 min", "1시간 20분"}, {605, "10 h 5 min", "10시간 5분"},
    };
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
    const Case cases[] = {
        {entry(Kind::checkup, 87, 0), "Checkup finished with a score of 87 (Good).", "점검을 마쳤습니다. 점수 87(좋음)."},
        {entry(Kind::checkup, 0, 0), "Checkup finished with a score of 0 (Critical).", nullptr},
        {entry(Kind::cleanup, 1, 0), "Moved 1 item (0 bytes) to the Trash.", "1개 항목(0바이트)을 휴지통으로 옮겼습니다."},
        {entry(Kind::cleanup, 3, 1'500'000), "Moved 3 items (1.5 MB) to the Trash.", nullptr},
        {entry(Kind::undo, 2, 500), "Put 2 items (500 bytes) back where they were.", nullptr},
        {entry(Kind::maintenance, 4, 0), "Ran 4 maintenance tasks.", "유지보수 작업 4개를 실행했습니다."},
        {entry(Kind::cloud, 5, 2'000'000'000), "Removed the local copies of 5 cloud files (2 GB).", nullptr},
    };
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
    for (const Case& c : cases)
        EXPECT_EQ(ActivityText::undoable(c.activity, c.canUndo, c.batch), c.row) << c.activity.front().id;
}

TEST(ActivityPresenter, EmptyUntilTheModelHasHistory) {
    ForcedLanguage en("en");
    ModelFixture m;
    auto model = m.make();
    ActivityPresenter presenter;
    presenter.setModel(model.get());
    EXPECT_TRUE(presenter.empty());
    EXPECT_FALSE(presenter.hasResult());
    model->setActivity({entry(Kind::checkup, 87, 0)});
    EXPECT_FALSE(presenter.empty());
    const auto& tiles = presenter.tiles()->tiles();
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ(tiles[0], (TileList::Tile{"hard-drive", "0 bytes", "Cleaned on this Mac"}));
    EXPECT_EQ(tiles[1], (TileList::Tile{"cloud", "0 bytes", "Freed from the cloud"}));
    EXPECT_EQ(tiles[2], (TileList::Tile{"shield-check", "1", "Malware scans"}));
    EXPECT_EQ(tiles[3], (TileList::Tile{"clock", "15 min", "Time saved"}));
    ASSERT_EQ(presenter.history()->count(), 1);
    EXPECT_EQ(presenter.history()->rows()[0].sentence, "Checkup finished with a score of 87 (Good).");
    EXPECT_EQ(presenter.history()->rows()[0].icon, "shield-check");
    EXPECT_FALSE(presenter.history()->rows()[0].day.empty());
}

TEST(ActivityPresenter, ScanThisMacGoesToSmartVima) {
    ModelFixture m;
    auto model = m.make();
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
    w.env.runnerFor = runner.maker();
    AppModel model(std::move(w));
    ActivityPresenter presenter;
    presenter.setModel(&model);
    const auto file = f.home.text("Users/me/Library/Application Support/Old App/a", "old");
    CleanItem item = CleanItem::file(file.parent_path());
    item.bytes = 300;
    model.requestTrash({item});
    ASSERT_EQ(presenter.history()->count(), 1);
    EXPECT_TRUE(presenter.history()->rows()[0].undo);
    EXPECT_TRUE(presenter.hasResult());
    EXPECT_EQ(presenter.result().value("moved").toInt(), 1);

    // A newer cleanup that made no batch (the bins emptied, say) while the
    // older batch can still come back: Undo stays on the older row.
    Activity activity = model.activity();
    activity.insert(activity.begin(), entry(Kind::cleanup, 1, 4000, "NEWER"));
    model.setActivity(activity);
    ASSERT_EQ(presenter.history()->count(), 2);
    EXPECT_FALSE(presenter.history()->rows()[0].undo);
    EXPECT_TRUE(presenter.history()->rows()[1].undo);

    presenter.undo();
    EXPECT_TRUE(fs::exists(file));
    // The history is read back from its file, which never held the newer row.
    ASSERT_EQ(presenter.history()->count(), 2);
    EXPECT_EQ(presenter.history()->rows()[0].icon, "undo-2");
    for (const auto& row : presenter.history()->rows()) EXPECT_FALSE(row.undo) << row.sentence;
}
