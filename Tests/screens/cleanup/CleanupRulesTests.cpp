/*
 * Checks the CleanupRules functions that decide the page's face and which categories a place
 * shows. They also cover the tile sums and headlines, the selection policies, item filtering and
 * sorting, card order, icons, the selection handed to cleaning, and the folder notice. Each test
 * builds small categories through item and category, with ages measured against a fixed instant
 * now so day counts are exact. Most tests are tables of cases, each tagged with a description
 * printed on failure. The English fixture forces the language for tests that compare texts and
 * clears it afterwards.
 */
#include "screens/cleanup/CleanupRules.h"

#include <gtest/gtest.h>

#include "foundation/Localization.h"

using namespace CleanupRules;
using namespace std::chrono;

namespace {

// A fixed instant instead of the clock, so age filters and date sorts see the same ages on every
// run.
const system_clock::time_point now = system_clock::time_point(sys_days(2026y / December / 14));

// Unlike the presenter tests' helper, items here are not ticked by default. daysAgo sets lastUsed
// that many days before now; leaving it out keeps the item undated.
CleanItem item(std::string path, std::int64_t bytes, std::optional<int> daysAgo = std::nullopt,
               bool byDefault = false, std::optional<std::string> group = std::nullopt) {
    CleanItem made;
    made.label = path.substr(path.rfind('/') + 1);
    made.path = std::move(path);
    made.bytes = bytes;
    made.selectedByDefault = byDefault;
    made.group = std::move(group);
    if (daysAgo) made.lastUsed = now - days(*daysAgo);
    return made;
}

CacheCategory category(std::string id, std::vector<CleanItem> items = {}, bool reportOnly = false) {
    CacheCategory made;
    made.title = id;
    made.id = std::move(id);
    made.items = std::move(items);
    made.reportOnly = reportOnly;
    return made;
}

// Compares as a set and ignores order; order below keeps it for sorting checks.
std::set<std::string> paths(const std::vector<const CleanItem*>& items) {
    std::set<std::string> found;
    for (const CleanItem* i : items) found.insert(i->path);
    return found;
}

std::vector<std::string> order(const std::vector<const CleanItem*>& items) {
    std::vector<std::string> found;
    for (const CleanItem* i : items) found.push_back(i->path);
    return found;
}

struct English : testing::Test {
    English() { Lang::setForced("en"); }
    ~English() override { Lang::setForced(std::nullopt); }
};

}  // namespace

TEST(CleanupFace, FollowsThePublishedValues) {
    // An empty optional means the Cleanup place; clutter lists My Clutter's category ids.
    const std::optional<Ids> cleanup;
    const std::optional<Ids> clutter = Ids{"large", "duplicates", "similar", "downloads"};
    const CacheCategory junk = category("caches", {item("/c/a", 10)});
    const CacheCategory emptyJunk = category("caches");
    const CacheCategory trash = category("trash", {item("/t/a", 99)}, true);
    const CacheCategory large = category("large", {item("/l/a", 500)});
    const CacheCategory emptyLarge = category("large");
    const CacheCategory dups = category("duplicates", {item("/d/a", 5)});
    const CacheCategory emptyDups = category("duplicates");
    const CacheCategory emptyTrash = category("trash", {}, true);
    CacheCategory installers = category("installers", {item("/i/a.dmg", 700), item("/i/b.pkg", 300)});
    for (CleanItem& each : installers.items) each.selectedByDefault = false;
    struct Case {
        const char* what;
        Categories categories;
        std::optional<Ids> only;
        bool reviewing, scanning;
        Face face;
    };
    // The cases expect intro before any result, or when the chosen place holds none of its own
    // categories. Large beside junk alone still stays intro for My Clutter. They expect tiles
    // after a scan with tile content and no review, and review while reviewing, during a rescan
    // over results, or when only the Trash or installers hold anything.
    const Case cases[] = {
        {"before any scan", {}, cleanup, false, false, Face::intro},
        {"scanning before any result", {}, cleanup, false, true, Face::intro},
        {"Cleanup after a scan", {junk, trash}, cleanup, false, false, Face::tiles},
        {"Cleanup reviewing", {junk, trash}, cleanup, true, false, Face::review},
        {"a new scan over earlier results", {junk}, cleanup, false, true, Face::review},
        // The Trash card with its buttons, not a page saying nothing is there.
        {"only the Trash holds something", {emptyJunk, trash}, cleanup, false, false, Face::review},
        {"only the Trash holds something, reviewing", {emptyJunk, trash}, cleanup, true, false, Face::review},
        {"nothing at all, the Trash empty", {emptyJunk, emptyTrash}, cleanup, true, false, Face::nothing},
        {"nothing to move while scanning", {emptyJunk}, cleanup, false, true, Face::review},
        {"My Clutter after its scan", {junk, large, dups}, clutter, false, false, Face::review},
        {"My Clutter with nothing found", {junk, emptyLarge, emptyDups}, clutter, false, false, Face::nothing},
        // A Cleanup-only scan brings large files but no clutter scan ran.
        {"My Clutter after a Cleanup-only scan", {junk, large}, clutter, false, false, Face::intro},
        {"My Clutter after an empty Cleanup-only scan", {junk, emptyLarge}, clutter, false, false, Face::intro},
        {"an empty choice of categories", {junk, dups}, Ids{}, false, false, Face::intro},
        {"Cleanup with only clutter categories", {dups}, cleanup, false, false, Face::intro},
        // A category that no tile sums shows in the list, not under an empty
        // row of tiles.
        {"only installers found", {emptyJunk, installers, emptyTrash}, cleanup, false, false, Face::review},
        {"installers and junk found", {junk, installers}, cleanup, false, false, Face::tiles},
    };
    for (const Case& c : cases)
        EXPECT_EQ(face(c.categories, c.only, c.reviewing, c.scanning), c.face) << c.what;
}

TEST(CleanupFace, ShownKeepsTheModelsOrder) {
    const Categories categories{category("large"), category("caches"), category("downloads"), category("trash")};
    // The Cleanup place picks only caches (1) and trash (3). Named ids come back in the model's
    // order, so {"downloads", "large"} yields 0 then 2.
    EXPECT_EQ(shown(categories, std::nullopt), (Indices{1, 3}));
    EXPECT_EQ(shown(categories, Ids{"downloads", "large"}), (Indices{0, 2}));
    EXPECT_TRUE(shown(categories, Ids{}).empty());
}

TEST_F(English, TilesSumEveryItemAndSkipEmptyOnes) {
    const Categories categories{
        category("caches", {item("/a", 1'000'000), item("/b", 500'000)}), category("logs", {item("/c", 500'000)}),
        category("xcode"), category("trash", {item("/t", 3'000'000'000)}, true), category("installers", {item("/i", 7)})};
    // Xcode, AI tools, backups and mail hold nothing; installers have no tile.
    EXPECT_EQ(drawnTiles(categories), (Indices{0, 5}));
    // Tile 0 sums caches and logs: 1,000,000 + 500,000 + 500,000 = 2,000,000 bytes. The headline
    // prints this as "2 MB", so sizes are shown in powers of ten.
    EXPECT_EQ(tileTotal(categories, tiles()[0]), 2'000'000);
    EXPECT_EQ(tileHeadline(0, 2'000'000), "2 MB of System Junk Found");
    EXPECT_EQ(tileHeadline(5, 3'000'000'000), "3 GB in Trash Bins");
    // Korean keeps the total at its own place inside the translated sentence.
    Lang::setForced("ko");
    EXPECT_EQ(tileHeadline(0, 2'000'000), "시스템 정크 2 MB 발견");
    EXPECT_EQ(tileHeadline(5, 3'000'000'000), "휴지통 3 GB");
    // A further language translates the headline whole, the total in its place.
    Lang::setForced("de");
    EXPECT_EQ(tileHeadline(0, 2'000'000), "2 MB Systemmüll gefunden");
    EXPECT_EQ(tileHeadline(5, 3'000'000'000), "3 GB in Papierkörben");
}

TEST(CleanupTiles, ReviewLeavesOnlyTheTilesCardsOpen) {
    const Categories categories{category("caches"), category("logs"), category("xcode"), category("system"),
                                category("devtools"), category("trash"), category("large")};
    // For tile 0, caches, logs, system and devtools stay open; the rest close, listed sorted by
    // id.
    EXPECT_EQ(closedForTile(categories, 0), (Ids{"large", "trash", "xcode"}));
}

TEST(SelectPolicies, TickWhatTheirTitleSays) {
    std::vector<CleanItem> few{item("/a", 1), item("/b", 2), item("/c", 3), item("/d", 4)};
    std::vector<CleanItem> many;
    // Sizes run 100 to 124, and every even index is ticked by default, 13 items in all.
    for (int i = 0; i < 25; ++i) many.push_back(item("/m" + std::to_string(i), 100 + i, std::nullopt, i % 2 == 0));
    // Two of equal size on the edge of the top ten: the earlier category's wins.
    std::vector<CleanItem> first, second;
    for (int i = 0; i < 9; ++i) first.push_back(item("/big" + std::to_string(i), 1000));
    first.push_back(item("/edge-first", 10));
    second.push_back(item("/edge-second", 10));
    // Three dated, twenty undated.
    std::vector<CleanItem> dated{item("/old", 1, 900), item("/new", 1, 1), item("/mid", 1, 50)};
    for (int i = 0; i < 20; ++i) dated.push_back(item("/u" + std::to_string(i), 1));

    const auto run = [](SelectPolicy policy, std::vector<std::vector<CleanItem>> lists) {
        Categories categories;
        for (auto& list : lists) categories.push_back(category("c" + std::to_string(categories.size()), list));
        std::vector<const CacheCategory*> given;
        for (const auto& c : categories) given.push_back(&c);
        return CleanupRules::apply(policy, given);
    };
    const auto names = [](std::initializer_list<std::string> list) { return std::set<std::string>(list); };
    // Both newest and oldest pick ten: the three dated items plus the first seven undated ones in
    // model order.
    std::set<std::string> undatedFirst7;
    for (int i = 0; i < 7; ++i) undatedFirst7.insert("/u" + std::to_string(i));
    auto newest = undatedFirst7;
    newest.insert({"/old", "/new", "/mid"});

    // largest takes at most ten. Four items give all four, and 25 give m15 to m24, so m14 at 114
    // bytes misses.
    EXPECT_EQ(run(SelectPolicy::largest, {few}), names({"/a", "/b", "/c", "/d"}));
    EXPECT_EQ(run(SelectPolicy::largest, {many}).size(), 10u);
    EXPECT_TRUE(run(SelectPolicy::largest, {many}).contains("/m24"));
    EXPECT_FALSE(run(SelectPolicy::largest, {many}).contains("/m14"));
    EXPECT_TRUE(run(SelectPolicy::smallest, {many}).contains("/m0"));
    // The nine bigs fill nine slots, and the tie for the tenth goes to edge-first from the earlier
    // category.
    EXPECT_TRUE(run(SelectPolicy::largest, {first, second}).contains("/edge-first"));
    EXPECT_FALSE(run(SelectPolicy::largest, {first, second}).contains("/edge-second"));
    EXPECT_EQ(run(SelectPolicy::newest, {dated}), newest);
    EXPECT_EQ(run(SelectPolicy::oldest, {dated}), newest);
    // smart keeps the 13 default ticks; all keeps 4 + 25 = 29.
    EXPECT_EQ(run(SelectPolicy::smart, {many}).size(), 13u);
    EXPECT_EQ(run(SelectPolicy::all, {few, many}).size(), 29u);
    EXPECT_TRUE(run(SelectPolicy::none, {few}).empty());
}

TEST(SelectPolicies, OldestPutsTheOldestDatedFirst) {
    std::vector<CleanItem> items;
    // Ages run 0 to 110 days in steps of ten. oldest keeps ten of the twelve and drops d0 and d1,
    // the two newest.
    for (int i = 0; i < 12; ++i) items.push_back(item("/d" + std::to_string(i), 1, i * 10));
    const CacheCategory c = category("large", items);
    const auto oldest = CleanupRules::apply(SelectPolicy::oldest, {&c});
    EXPECT_TRUE(oldest.contains("/d11"));
    EXPECT_FALSE(oldest.contains("/d0"));
    EXPECT_FALSE(oldest.contains("/d1"));
}

TEST(CardItems, FilterAndSortByTheViewState) {
    // Ages are Big 400 days, recent 30, never undated, Backup 800, README 2, and alpha 366 in
    // group Work.
    const CacheCategory large = category(
        "large", {item("/h/Big.mov", 9, 400), item("/h/recent.mov", 8, 30), item("/h/never.mov", 7),
                  item("/h/Backup.TAR", 6, 800), item("/h/README", 5, 2), item("/h/alpha.zip", 4, 366, false, "Work")});
    const CacheCategory caches = category("caches", {item("/c/one", 3), item("/c/two", 2, 1000)});
    struct Case {
        const char* what;
        const CacheCategory* category;
        View view;
        std::vector<std::string> shown;
    };
    const auto v = [](std::string query, int sort, bool old, std::string kind) {
        return View{std::move(query), sort, old, std::move(kind), now};
    };
    // A year unopened keeps 400, 800 and 366 days and drops 30, 2 and the undated. The archive
    // kind lowers the extension, so TAR counts, while README has no extension. By date runs 2, 30,
    // 366, 400, 800, then the undated.
    const Case cases[] = {
        {"no filter keeps the model's order", &large, v("", bySize, false, "all"),
         {"/h/Big.mov", "/h/recent.mov", "/h/never.mov", "/h/Backup.TAR", "/h/README", "/h/alpha.zip"}},
        {"a search ignores case", &large, v("big", bySize, false, "all"), {"/h/Big.mov"}},
        {"a search matches the group", &large, v("work", bySize, false, "all"), {"/h/alpha.zip"}},
        {"a year unopened drops the recent and the undated", &large, v("", bySize, true, "all"),
         {"/h/Big.mov", "/h/Backup.TAR", "/h/alpha.zip"}},
        {"other categories ignore the age filter", &caches, v("", bySize, true, "all"), {"/c/one", "/c/two"}},
        {"archives: upper-case extension kept, no dot dropped", &large, v("", bySize, false, "archive"),
         {"/h/Backup.TAR", "/h/alpha.zip"}},
        {"an unknown kind filters nothing", &caches, v("", bySize, false, "nope"), {"/c/one", "/c/two"}},
        {"by date: latest first, undated last", &large, v("", byDate, false, "all"),
         {"/h/README", "/h/recent.mov", "/h/alpha.zip", "/h/Big.mov", "/h/Backup.TAR", "/h/never.mov"}},
        {"by name, ignoring case", &large, v("", byName, false, "all"),
         {"/h/alpha.zip", "/h/Backup.TAR", "/h/Big.mov", "/h/never.mov", "/h/README", "/h/recent.mov"}},
        {"item count keeps the items' order", &caches, v("", byCount, false, "all"), {"/c/one", "/c/two"}},
    };
    for (const Case& c : cases) EXPECT_EQ(order(visible(*c.category, c.view)), c.shown) << c.what;
}

TEST(CardItems, AYearIsCountedInSeconds) {
    CleanItem edge = item("/h/edge", 1);
    // edge is exactly notOpenedFor old and is dropped, while one second older is kept. So the
    // cutoff is strict and not rounded to whole days.
    edge.lastUsed = now - notOpenedFor;
    CleanItem older = edge;
    older.path = "/h/older";
    *older.lastUsed -= seconds(1);
    const CacheCategory installers = category("installers", {edge, older});
    EXPECT_EQ(paths(visible(installers, View{"", bySize, true, "all", now})), std::set<std::string>{"/h/older"});
}

TEST(CardOrder, ItemCountReordersTheCards) {
    const Categories categories{category("caches", {item("/a", 1)}), category("logs", {item("/b", 1), item("/c", 1)}),
                                category("system"), category("xcode", {item("/d", 1), item("/e", 1)})};
    const Indices all{0, 1, 2, 3};
    // byCount puts fuller cards first. logs and xcode, with two items each, keep model order, then
    // caches with one, then the empty system. The other sorts keep the given order.
    EXPECT_EQ(cardOrder(categories, all, byCount), (Indices{1, 3, 0, 2}));
    EXPECT_EQ(cardOrder(categories, all, bySize), all);
    EXPECT_EQ(cardOrder(categories, all, byDate), all);
}

TEST(CardIcons, UnknownCategoriesShowAFile) {
    EXPECT_EQ(categoryIcon("logs"), "scroll-text");
    EXPECT_EQ(categoryIcon("trash"), "trash-2");
    EXPECT_EQ(categoryIcon("somethingNew"), "file");
    // Only the last component's extension counts, lowercased. The dot in the folder "b.c" is
    // ignored, and "x.Tar.GZ" yields "gz".
    EXPECT_EQ(extension("/a/b.c/README"), "");
    EXPECT_EQ(extension("/a/x.Tar.GZ"), "gz");
}

TEST(CleanupSelection, CountsOnlyThisPlacesItems) {
    const Categories categories{category("caches", {item("/c/a", 1), item("/c/b", 2)}),
                                category("large", {item("/l/a", 3)})};
    const std::vector<CleanItem> ticked{categories[0].items[1], categories[1].items[0]};
    // Ticked items outside the place's shown categories are dropped. Cleanup keeps /c/b, and a
    // place showing only large keeps /l/a.
    const auto cleanup = selection(ticked, categories, shown(categories, std::nullopt));
    ASSERT_EQ(cleanup.size(), 1u);
    EXPECT_EQ(cleanup[0].path, "/c/b");
    const auto clutter = selection(ticked, categories, shown(categories, Ids{"large"}));
    ASSERT_EQ(clutter.size(), 1u);
    EXPECT_EQ(clutter[0].path, "/l/a");
}

TEST_F(English, FolderBarExplainsWhatWasLeftOut) {
    // Every category here has id "c"; only its leftOut list matters.
    const auto leaving = [](std::vector<std::vector<std::string>> lists) {
        Categories categories;
        for (auto& list : lists) {
            categories.push_back(category("c"));
            categories.back().leftOut = list;
        }
        return categories;
    };
    struct Case {
        const char* what;
        Categories categories;
        bool include;
        std::vector<std::string> denied;
        FolderBar bar;
        std::string sentenceStart;
    };
    // include false gives notIncluded, with a sentence naming all three folders whichever was left
    // out. With include true, a denied folder gives refused. With none denied, noAnswer names the
    // left-out folders in the fixed order Downloads, Desktop, Documents, not their order across
    // categories.
    const Case cases[] = {
        {"nothing left out", leaving({{}, {}}), false, {}, FolderBar::none, ""},
        {"not included, only Desktop left out", leaving({{"Desktop"}}), false, {}, FolderBar::notIncluded,
         "Your Downloads, Desktop and Documents folders are not included yet."},
        {"Downloads refused, Documents unanswered", leaving({{"Documents"}, {"Downloads"}}), true, {"Downloads"},
         FolderBar::refused, "macOS did not allow Kelvra Vima to read Downloads, so it is left out"},
        {"no answer names every folder in order", leaving({{"Documents", "Desktop"}, {"Downloads"}}), true, {},
         FolderBar::noAnswer, "No answer came from the macOS window about Downloads, Desktop, Documents, so"},
    };
    for (const Case& c : cases) {
        const FolderNotice notice = folderNotice(c.categories, c.include, c.denied);
        EXPECT_EQ(notice.bar, c.bar) << c.what;
        // Only the start of each sentence is compared, and the full sentence is printed on
        // failure.
        EXPECT_TRUE(notice.sentence.starts_with(c.sentenceStart)) << c.what << ": " << notice.sentence;
    }
    Lang::setForced("ko");
    const FolderNotice korean = folderNotice(leaving({{"Downloads", "Documents"}}), true, {});
    EXPECT_EQ(korean.sentence, "macOS 창에서 다운로드, 문서 폴더에 대한 답이 없어 이번에는 뺐습니다.");
    // The notice also carries a button text, checked here in Korean.
    EXPECT_EQ(korean.button, "다시 검사");
}
