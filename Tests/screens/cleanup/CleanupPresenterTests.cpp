/*
 * Drives a CleanupPresenter over a fixture model holding four categories, and checks the rows,
 * tiles, ticks and texts it publishes. The Screen fixture forces English, loads the categories
 * into the model and only then attaches the presenter, so every test starts on the tiles face with
 * no filter. Ticks live in the model: tests set them with model->setTicked and read them with
 * model->ticked(), and the presenter's rows, header counts and selection must follow. The helpers
 * kinds and header flatten the presenter's row list into strings and look up one card's header.
 */
#include "screens/cleanup/CleanupPresenter.h"

#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "foundation/Localization.h"

namespace {

// Builds an item ticked by default. Its label is the text after the last slash, so "/c/banana"
// gets "banana". A path with no slash keeps its whole text, because npos + 1 wraps to zero. The
// label is cut before the path is moved away.
CleanItem screenItem(std::string path, std::int64_t bytes, bool byDefault = true) {
    CleanItem made;
    made.label = path.substr(path.rfind('/') + 1);
    made.path = std::move(path);
    made.bytes = bytes;
    made.selectedByDefault = byDefault;
    return made;
}

// The title is copied from the id before the id is moved, so both carry the same text.
CacheCategory screenCategory(std::string id, std::vector<CleanItem> items, bool reportOnly = false) {
    CacheCategory made;
    made.title = id;
    made.id = std::move(id);
    made.items = std::move(items);
    made.reportOnly = reportOnly;
    return made;
}

struct Screen : testing::Test {
    ModelFixture f;
    std::unique_ptr<AppModel> model = f.make();
    CleanupPresenter screen;

    // Totals used below: caches 10 + 20 + 30 = 60 bytes, logs 5, the report-only trash 99, and the
    // large film 500, which is not ticked by default. Forcing English fixes texts such as "1 item"
    // and "20 bytes".
    Screen() {
        Lang::setForced("en");
        model->setCategories({screenCategory("caches", {screenItem("/c/apple", 10), screenItem("/c/banana", 20),
                                                        screenItem("/c/cherry", 30)}),
                              screenCategory("logs", {screenItem("/l/one", 5)}),
                              screenCategory("trash", {screenItem("/t/old", 99)}, true),
                              screenCategory("large", {screenItem("/h/film.mov", 500, false)})});
        screen.setModel(model.get());
    }
    // Clears the forced language so later tests see the default again.
    ~Screen() override { Lang::setForced(std::nullopt); }

    // Item rows become their paths and headers become "header:" plus the card id. Any other row
    // becomes its numeric kind. The tests expect 5 where a card has nothing to show, and 4 for the
    // Trash's button row.
    std::vector<std::string> kinds() {
        std::vector<std::string> found;
        for (const ReviewRow& row : screen.rows()->rows())
            found.push_back(row.kind == ReviewRow::header ? "header:" + row.category.toStdString()
                            : row.kind == ReviewRow::item ? row.path.toStdString()
                                                          : std::to_string(row.kind));
        return found;
    }
    // Throws instead of returning, so a missing card fails the test rather than reading past the
    // rows.
    const ReviewRow& header(const QString& id) {
        for (const ReviewRow& row : screen.rows()->rows())
            if (row.kind == ReviewRow::header && row.category == id) return row;
        throw std::runtime_error("no card");
    }
};

}  // namespace

TEST_F(Screen, TheSelectAllBoxActsOnTheShownItemsOnly) {
    model->setTicked({"/c/apple", "/c/cherry"});
    screen.setQuery("an");  // banana only
    EXPECT_EQ(header("caches").count, "1 item");
    EXPECT_EQ(header("caches").size, "20 bytes");
    // Apple and cherry are ticked but hidden, so the shown set, banana alone, is not all ticked.
    EXPECT_FALSE(header("caches").allTicked);
    screen.tickCard("caches", true);
    EXPECT_TRUE(header("caches").allTicked);
    // Unticking the card touches only the shown banana, so the two hidden ticks survive.
    screen.tickCard("caches", false);
    EXPECT_EQ(model->ticked(), (TextSet{"/c/apple", "/c/cherry"}));
    // The Trash is report-only, so ticking its card changes nothing.
    screen.tickCard("trash", true);
    EXPECT_EQ(model->ticked(), (TextSet{"/c/apple", "/c/cherry"}));
}

TEST_F(Screen, ACardWithEverythingFilteredOutSaysNothingHere) {
    screen.setQuery("zzz");
    EXPECT_EQ(header("logs").count, "0 items");
    EXPECT_FALSE(header("logs").hasVisible);
    EXPECT_FALSE(header("logs").allTicked);
    // No item matches, yet each card keeps its header and a kind-5 row. The Trash keeps its kind-4
    // buttons, and large stays out because it is not a Cleanup card.
    EXPECT_EQ(kinds(), (std::vector<std::string>{"header:caches", "5", "header:logs", "5", "header:trash", "4"}));
}

TEST_F(Screen, PoliciesReplaceEveryTickWhateverTheFiltersHide) {
    model->setTicked({"/h/film.mov"});
    // The filter hides banana, cherry and logs, yet the policy below still ticks them.
    screen.setQuery("apple");
    screen.applyPolicy(static_cast<int>(CleanupRules::SelectPolicy::largest));
    // The Trash is never ticked; My Clutter's file loses its tick.
    EXPECT_EQ(model->ticked(), (TextSet{"/c/apple", "/c/banana", "/c/cherry", "/l/one"}));
    screen.applyPolicy(static_cast<int>(CleanupRules::SelectPolicy::none));
    EXPECT_TRUE(model->ticked().empty());
}

TEST_F(Screen, ATilesReviewCollapsesTheOtherCards) {
    EXPECT_EQ(screen.face(), "tiles");
    // Reviewing tile 0 closes the cards outside it. A closed card shows only its header, so the
    // Trash lists no button row yet.
    screen.reviewTile(0);
    EXPECT_EQ(screen.face(), "review");
    EXPECT_EQ(screen.closed(), (QStringList{"large", "trash"}));
    EXPECT_EQ(kinds(), (std::vector<std::string>{"header:caches", "/c/apple", "/c/banana", "/c/cherry",
                                                 "header:logs", "/l/one", "header:trash"}));
    screen.toggle("trash");
    EXPECT_EQ(kinds().back(), "4");  // the Trash's two buttons
    // Once opened, the Trash's button row is the very last line and must carry the last flag.
    EXPECT_TRUE(screen.rows()->rows().back().last);
}

TEST_F(Screen, TheTrashTileCountsTheReportOnlyTrash) {
    const QVariantList tiles = screen.tiles();
    // Only two tiles exist. Junk sums caches and logs to 60 + 5 = 65 bytes, the report-only trash
    // gives 99, and large has no tile.
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_EQ(tiles[0].toMap()["headline"], "65 bytes of System Junk Found");
    EXPECT_EQ(tiles[1].toMap()["headline"], "99 bytes in Trash Bins");
}

TEST_F(Screen, MyClutterShowsItsIntroUntilItsOwnScan) {
    // My Clutter keeps its intro while large is its only category in the model. Adding duplicates
    // switches to review, and the empty duplicates card shows its kind-5 row.
    screen.setClutter(true);
    EXPECT_EQ(screen.face(), "intro");
    EXPECT_EQ(screen.introTitle(), "My Clutter");
    Categories categories = model->categories();
    categories.push_back(screenCategory("duplicates", {}));
    model->setCategories(categories);
    EXPECT_EQ(screen.face(), "review");
    EXPECT_EQ(kinds(), (std::vector<std::string>{"header:large", "/h/film.mov", "header:duplicates", "5"}));
}

TEST_F(Screen, TheConfirmationBarCountsThisPlaceOnly) {
    model->setTicked({"/c/apple", "/h/film.mov", "/t/old"});
    // film.mov belongs to the other place and /t/old to the report-only Trash, so only apple's 10
    // bytes count.
    ASSERT_EQ(screen.selection().size(), 1);
    EXPECT_EQ(screen.selection()[0].toMap()["path"], "/c/apple");
    EXPECT_EQ(screen.selectionSummary().toStdString(), "Selected: 10 bytes in 1 item");
}

TEST_F(Screen, AnIgnoredItemLeavesItsCardAtOnce) {
    model->setTicked({"/c/apple"});
    screen.reviewAll();
    // Ignoring drops apple from caches at once, so three items become two. It also leaves the
    // selection and is recorded under the system-junk ignores.
    screen.ignore("/c/apple", "caches");
    EXPECT_EQ(header("caches").count, "2 items");
    EXPECT_TRUE(screen.selection().isEmpty());
    EXPECT_EQ(model->pathIgnores().paths(IgnoreCategory::systemJunk), (std::vector<std::string>{"/c/apple"}));
}

TEST_F(Screen, TheTrashButtonsOpenAndEmpty) {
    screen.openTrash();
    screen.openFullDiskAccess();
    // The fixture opener records each opened link in call order: index 0 is the Trash folder URL
    // under the fixture home, index 1 the full disk access link.
    ASSERT_EQ(f.opener->opened.size(), 2u);
    EXPECT_EQ(f.opener->opened[0], "file://" + (f.home.root() / ".Trash").string());
    EXPECT_EQ(f.opener->opened[1], CleanupRules::fullDiskAccessLink);
}

TEST_F(Screen, TheScanButtonReadsMeasuringWhileAScanRuns) {
    EXPECT_EQ(screen.scanTitle(), "Scan again");
    model->setScanning(true);
    EXPECT_EQ(screen.scanTitle(), "Measuring...");
    // With no scan note the busy line is the default sentence; a note replaces it.
    EXPECT_EQ(screen.busySentence(), "Measuring caches, logs and developer folders on this Mac");
    model->setScanNote(std::string("Sizing caches"));
    EXPECT_EQ(screen.busySentence(), "Sizing caches");
}

// A tick changes the lines' ticks in place; the lines are those a page made
// afresh would show, open cards and closed ones alike, filtered or not.
TEST_F(Screen, TicksChangeTheLinesAsAFreshPageWouldShowThem) {
    // Builds a second presenter with the same query, set before the model, and replays each closed
    // card by toggling it. It then expects identical rows and summary, so in-place tick updates
    // must match a full rebuild.
    const auto expectFresh = [&](const char* what) {
        CleanupPresenter fresh;
        fresh.setQuery(screen.query());
        fresh.setModel(model.get());
        for (const QString& id : screen.closed()) fresh.toggle(id);
        EXPECT_EQ(screen.rows()->rows(), fresh.rows()->rows()) << what;
        EXPECT_EQ(screen.selectionSummary(), fresh.selectionSummary()) << what;
    };
    screen.tickCard("caches", false);
    expectFresh("a card unticked");
    screen.tick("/c/banana", true);
    expectFresh("one item ticked");
    screen.toggle("logs");
    screen.tickCard("logs", false);
    expectFresh("a closed card unticked");
    screen.setQuery("an");
    screen.tickCard("caches", true);
    expectFresh("a filtered card ticked");
    EXPECT_TRUE(header("caches").allTicked);
    // The steps so far: caches was unticked, banana reticked, logs unticked, then the filtered
    // card ticked banana again. That leaves banana's 20 bytes as the only selection.
    EXPECT_EQ(screen.selectionSummary().toStdString(), "Selected: 20 bytes in 1 item");
}
