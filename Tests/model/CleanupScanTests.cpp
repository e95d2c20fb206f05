/*
 * Checks what the model's cleanup scan publishes and how it behaves around it: the categories and
 * their default ticks, the state it clears, when clutter categories join, the consent questions
 * for protected user folders, stopping, overlapping calls and a model destroyed mid-scan. Each
 * test builds a ScanFixture, which forces English and lays out one or two files per category under
 * the fixture's "Users/me". Most tests start a scan with scanCleanup and block on it with
 * QCoro::waitFor, then read the model's published values. Tests that need to act while a scan is
 * still queued create a HeldPool and release it afterwards. The last tests call the static
 * folder-name helpers and cleanupSelection directly, with no scan at all.
 */
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "CleaningFixture.h"
#include "HeldPool.h"
#include "foundation/Localization.h"
#include "support/ForcedLanguage.h"

namespace fs = std::filesystem;

namespace {

// The category ids a scan publishes without clutter, in the exact order the tests compare against.
// A clutter scan appends "duplicates", "similar" and "downloads" after them, as the clutter test
// builds.
const std::vector<std::string> junkIds{"caches", "logs",    "system",     "xcode", "backups", "mail",
                                       "devtools", "aitools", "installers", "large", "trash"};

// The files give caches two entries, one of which a test ignores; logs and the Trash one each; and
// Downloads and Desktop one installer each, so left-out protected folders show as missing
// installers.
struct ScanFixture : CleaningFixture {
    ForcedLanguage restore;
    ScanFixture() {
        // The expected sentences below are English; the Korean and German tests force their own
        // language after construction.
        Lang::setForced(std::string("en"));
        home.file("Users/me/Library/Caches/com.a/blob", 8192);
        home.file("Users/me/Library/Caches/com.ignored/blob", 4096);
        home.file("Users/me/Library/Logs/tool.log", 4096);
        home.file("Users/me/.Trash/old", 4096);
        home.file("Users/me/Downloads/setup.dmg", 4096);
        home.file("Users/me/Desktop/other.pkg", 4096);
    }
};

// Every piece of state set before the scan is stale on purpose, and each one is checked as cleared
// once the scan ends.
TEST(CleanupScan, PublishesTheJunkCategoriesTickedByDefaultWithoutIgnoredPaths) {
    ScanFixture f;
    auto model = f.model();
    model->ignorePath(f.at("Library/Caches/com.ignored"), IgnoreCategory::systemJunk);
    // This tick names no scanned path, so keeping it would show up in the tick comparison below.
    model->setTicked({"/left/from/before"});
    model->setReviewing(true);
    model->setResult(CleanResult{3, 10, {}, std::nullopt, 0});
    model->setStopNote(std::string("old note"));

    QCoro::waitFor(model->scanCleanup());

    EXPECT_EQ(idsOf(model->categories()), junkIds);
    EXPECT_EQ(pathsOf(categoryOf(model->categories(), "caches")->items),
              (std::vector<std::string>{f.at("Library/Caches/com.a")}));
    // The Trash is shown but never ticked; earlier ticks are not kept.
    EXPECT_EQ(pathsOf(categoryOf(model->categories(), "trash")->items),
              (std::vector<std::string>{f.at(".Trash/old")}));
    // Only the caches and logs items are ticked by default: the ignored cache is gone, the Trash
    // item is listed unticked, and installers found nothing to tick.
    EXPECT_EQ(model->ticked(), (TextSet{f.at("Library/Caches/com.a"), f.at("Library/Logs/tool.log")}));
    EXPECT_FALSE(model->reviewing());
    EXPECT_FALSE(model->result());
    EXPECT_FALSE(model->stopNote());
    EXPECT_FALSE(model->scanning());
    EXPECT_FALSE(model->scanStop());
    // Without Full Disk Access and without the user's choice, the protected
    // folders are left out without a question.
    EXPECT_TRUE(f.asked.empty());
    EXPECT_FALSE(model->scanNote());
    // Without consent the installer scan reports Downloads and Desktop as left out, in that order,
    // and lists neither folder's installer file.
    EXPECT_EQ(categoryOf(model->categories(), "installers")->leftOut,
              (std::vector<std::string>{"Downloads", "Desktop"}));
    EXPECT_TRUE(categoryOf(model->categories(), "installers")->items.empty());
}

// Ignoring the only log file empties the logs category, but the id list stays the same, so the
// category is still there.
TEST(CleanupScan, AnIgnoredCategoryStaysListedEmpty) {
    ScanFixture f;
    auto model = f.model();
    model->ignorePath(f.at("Library/Logs/tool.log"), IgnoreCategory::systemJunk);
    QCoro::waitFor(model->scanCleanup());
    ASSERT_NE(categoryOf(model->categories(), "logs"), nullptr);
    EXPECT_TRUE(categoryOf(model->categories(), "logs")->items.empty());
}

// An explicit clutter argument wins over the place; only when it is nullopt does the place decide.
// For example, {false, Place::clutter} gives no clutter categories even though the model is on the
// clutter place.
TEST(CleanupScan, ClutterFollowsTheArgumentElseThePlace) {
    struct Case {
        std::optional<bool> clutter;
        Place place;
        bool withClutter;
    };
    const Case cases[] = {
        {std::nullopt, Place::cleanup, false},
        {std::nullopt, Place::clutter, true},
        {true, Place::cleanup, true},
        {false, Place::clutter, false},
    };
    for (const Case& c : cases) {
        ScanFixture f;
        auto model = f.model();
        model->go(c.place);
        QCoro::waitFor(model->scanCleanup(c.clutter));
        std::vector<std::string> expected = junkIds;
        // The clutter categories come after the junk ones, in this order.
        if (c.withClutter) expected.insert(expected.end(), {"duplicates", "similar", "downloads"});
        EXPECT_EQ(idsOf(model->categories()), expected) << name(c.place);
    }
}

// Downloads has no entry in consents, so the fixture answers readable for it; Desktop is denied
// and Documents unanswered.
TEST(CleanupScan, AskedFoldersAreScannedWhenReadableAndListedOtherwise) {
    ScanFixture f;
    f.consents = {{"Desktop", FolderConsent::denied}, {"Documents", FolderConsent::unanswered}};
    auto model = f.model();
    model->setIncludeFolders(true);
    std::vector<OptionalText> notes;
    QObject::connect(model.get(), &AppModel::scanNoteChanged, [&] { notes.push_back(model->scanNote()); });

    QCoro::waitFor(model->scanCleanup());

    // The folders are asked about one after another in this order, Documents included even though
    // no installer is looked for there.
    EXPECT_EQ(f.asked, (std::vector<std::string>{"Downloads", "Desktop", "Documents"}));
    const std::string asking = "macOS is asking about your ";
    const std::string choose = " folder. Choose Allow or Don't Allow in its window.";
    // One note is shown per question while it is pending, and the note is cleared once the last
    // answer is in.
    EXPECT_EQ(notes, (std::vector<OptionalText>{asking + "Downloads" + choose, asking + "Desktop" + choose,
                                                asking + "Documents" + choose, std::nullopt}));
    // The denied and unanswered folders are kept apart, and only the denied Desktop counts as left
    // out of installers, while the readable Downloads is scanned.
    EXPECT_EQ(model->foldersDenied(), (TextList{"Desktop"}));
    EXPECT_EQ(model->foldersUnanswered(), (TextList{"Documents"}));
    const CacheCategory* installers = categoryOf(model->categories(), "installers");
    EXPECT_EQ(installers->leftOut, (std::vector<std::string>{"Desktop"}));
    EXPECT_EQ(pathsOf(installers->items), (std::vector<std::string>{f.at("Downloads/setup.dmg")}));
}

// Four notes again, three questions and the clearing; the first sentence carries the Korean name
// for Downloads.
TEST(CleanupScan, TheConsentSentenceNamesTheFolderInKorean) {
    ScanFixture f;
    Lang::setForced(std::string("ko"));
    auto model = f.model();
    model->setIncludeFolders(true);
    std::vector<OptionalText> notes;
    QObject::connect(model.get(), &AppModel::scanNoteChanged, [&] { notes.push_back(model->scanNote()); });
    QCoro::waitFor(model->scanCleanup());
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[0], "macOS가 다운로드 폴더에 대해 묻고 있습니다. 그 창에서 허용 또는 허용 안 함을 고르세요.");
}

// The second note is the Desktop question, which names the folder by its German name.
TEST(CleanupScan, TheConsentSentenceNamesTheFolderInAFurtherLanguage) {
    ScanFixture f;
    Lang::setForced(std::string("de"));
    auto model = f.model();
    model->setIncludeFolders(true);
    std::vector<OptionalText> notes;
    QObject::connect(model.get(), &AppModel::scanNoteChanged, [&] { notes.push_back(model->scanNote()); });
    QCoro::waitFor(model->scanCleanup());
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[1], "macOS fragt nach deinem Ordner „Schreibtisch“. Wähle in seinem Fenster „Erlauben“ oder „Nicht "
                        "erlauben“.");
    // The forced language is cleared so that later tests do not inherit German.
    Lang::setForced(std::nullopt);
}

// With Full Disk Access, the stale denied list is emptied, no folder is asked about, and both
// installer files are found.
TEST(CleanupScan, FullDiskAccessLeavesNothingOutAndAsksNothing) {
    ScanFixture f;
    auto model = f.model();
    model->setIncludeFolders(true);
    model->setFoldersDenied({"Desktop"});
    model->setFda(DiskAccess::Status{true, 0});
    QCoro::waitFor(model->scanCleanup());
    EXPECT_TRUE(f.asked.empty());
    EXPECT_TRUE(model->foldersDenied().empty());
    const CacheCategory* installers = categoryOf(model->categories(), "installers");
    EXPECT_TRUE(installers->leftOut.empty());
    EXPECT_EQ(installers->items.size(), 2u);
}

// Stopping before any scan has finished leaves no list to show, so the note has no sentence about
// an earlier list.
TEST(CleanupScan, AStoppedScanKeepsTheLastFullListAndRunsAgainAfterwards) {
    ScanFixture f;
    auto model = f.model();
    const std::string stopped = "The scan was stopped. Nothing was moved.";

    // Stopped before any scan ran to its end: the sentence alone.
    QCoro::Task<> first = model->scanCleanup();
    // The stop flag exists as soon as scanCleanup returns, so stopAll can reach a scan that has
    // not begun its work.
    ASSERT_TRUE(model->scanStop());
    model->stopAll();
    QCoro::waitFor(std::move(first));
    EXPECT_EQ(model->stopNote(), stopped);
    EXPECT_TRUE(model->categories().empty());
    EXPECT_FALSE(model->scanning());

    QCoro::waitFor(model->scanCleanup());
    EXPECT_FALSE(model->stopNote());
    const Categories full = model->categories();
    // A user tick that differs from the defaults, used to show that a stopped scan keeps the
    // user's choice.
    model->setTicked({f.at("Library/Logs/tool.log")});

    // Stopped again: the earlier list and the user's ticks stay.
    f.home.file("Users/me/Library/Caches/com.new/blob", 4096);
    QCoro::Task<> again = model->scanCleanup();
    model->stopAll();
    QCoro::waitFor(std::move(again));
    // Because a full list exists by now, a second sentence about it is added.
    EXPECT_EQ(model->stopNote(), stopped + " The list below is from the last full scan.");
    EXPECT_EQ(model->categories(), full);
    EXPECT_EQ(model->ticked(), (TextSet{f.at("Library/Logs/tool.log")}));

    // A fresh flag: the raised one does not stop the next scan.
    QCoro::waitFor(model->scanCleanup());
    EXPECT_FALSE(model->stopNote());
    // Three cache items: com.a, com.ignored (nothing is ignored in this test) and the new com.new,
    // which gets the default tick.
    EXPECT_EQ(categoryOf(model->categories(), "caches")->items.size(), 3u);
    EXPECT_TRUE(model->ticked().contains(f.at("Library/Caches/com.new")));
}

// A second scanCleanup while one runs finishes at once without touching anything: the flag is not
// replaced and the result set between the calls survives.
TEST(CleanupScan, ASecondCallWhileScanningChangesNothing) {
    ScanFixture f;
    auto model = f.model();
    QCoro::Task<> running = model->scanCleanup();
    const auto flag = model->scanStop();
    model->setResult(CleanResult{});
    QCoro::waitFor(model->scanCleanup());
    EXPECT_EQ(model->scanStop(), flag);
    EXPECT_TRUE(model->result());
    EXPECT_TRUE(model->scanning());
    QCoro::waitFor(std::move(running));
    EXPECT_FALSE(model->scanning());
}

// The scan finishing after its model went publishes nowhere.
TEST(CleanupScan, StoppingAllReachesAScanAnotherStartedBesideIt) {
    // The space map started beside the cleanup scan puts its own flag in scanStop, yet stopAll
    // still raises the cleanup scan's flag, whose stop note is then shown.
    ScanFixture f;
    auto model = f.model();
    HeldPool held;
    QCoro::Task<> scan = model->scanCleanup();
    const std::shared_ptr<StopFlag> cleanup = model->scanStop();
    ASSERT_TRUE(cleanup);
    QCoro::Task<> map = model->lens(f.me);
    ASSERT_NE(model->scanStop(), cleanup);
    model->stopAll();
    EXPECT_TRUE(cleanup->stopped());
    held.release();
    QCoro::waitFor(std::move(scan));
    QCoro::waitFor(std::move(map));
    EXPECT_EQ(model->stopNote(), std::string("The scan was stopped. Nothing was moved."));
}

TEST(CleanupScan, AModelGoneWhileScanningIsLeftAlone) {
    // The run without folder questions covers a queued scan; the run with them covers a queued
    // consent probe. The fixture's asked list outlives the model, so an empty list proves no probe
    // ran after the reset.
    for (const bool asking : {false, true}) {
        ScanFixture f;
        auto model = f.model();
        model->setIncludeFolders(asking);
        // The first probe or the scan stays queued until the model is gone,
        // and then never begins.
        HeldPool held;
        QCoro::Task<> running = model->scanCleanup();
        model.reset();
        held.release();
        QCoro::waitFor(std::move(running));
        EXPECT_TRUE(f.asked.empty());
    }
}

// includeUserFolders stores the choice both on the model and in the settings, then posts a scan
// instead of running it inside the call.
TEST(CleanupScan, IncludingTheUserFoldersStoresTheChoiceAndScansAgain) {
    ScanFixture f;
    auto model = f.model();
    model->includeUserFolders();
    EXPECT_TRUE(model->includeFolders());
    EXPECT_TRUE(f.settings->flag("includeFolders"));
    // The scan starts after the call returns.
    EXPECT_FALSE(model->scanning());
    awaitScanEnd(*model);
    // The folders are asked about now that their inclusion was chosen, and the scan still
    // publishes only the junk categories.
    EXPECT_EQ(f.asked, (std::vector<std::string>{"Downloads", "Desktop", "Documents"}));
    EXPECT_EQ(idsOf(model->categories()), junkIds);
}

TEST(CleanupScan, FolderNamesInTheUsersLanguage) {
    ForcedLanguage restore;
    struct Case {
        const char* lang;
        std::vector<std::string> names;
        std::string shown;
    };
    // Korean names only Downloads, Desktop and Documents; other names such as Music stay as given;
    // an empty list gives an empty string. Names are joined with ", ".
    const Case cases[] = {
        {"en", {"Downloads", "Desktop", "Documents"}, "Downloads, Desktop, Documents"},
        {"ko", {"Downloads", "Desktop", "Documents"}, "다운로드, 데스크탑, 문서"},
        {"ko", {"Music"}, "Music"},
        {"ko", {}, ""},
    };
    for (const Case& c : cases) {
        Lang::setForced(std::string(c.lang));
        EXPECT_EQ(AppModel::folderNames(c.names), c.shown) << c.lang;
    }
    // The language is still Korean from the last case, and Music keeps its own name.
    EXPECT_EQ(AppModel::folderName("Music"), "Music");
}

// Built on the plain ModelFixture: categories are set directly, so no files or scan are involved.
TEST(CleanupScan, TheSelectionLeavesOutReportOnlyCategories) {
    ModelFixture f;
    auto model = f.make();
    const auto item = [](std::string path) {
        CleanItem made;
        made.path = std::move(path);
        return made;
    };
    const auto category = [](std::string id, std::vector<CleanItem> items, bool reportOnly = false) {
        CacheCategory made;
        made.id = std::move(id);
        made.items = std::move(items);
        made.reportOnly = reportOnly;
        return made;
    };
    const CleanItem a = item("/h/a"), b = item("/h/b"), trashed = item("/h/.Trash/c");
    const CacheCategory junk = category("caches", {a, b}), large = category("large", {a}),
                        trash = category("trash", {trashed}, true);
    model->setCategories({junk, large, trash});
    model->setTicked({"/h/a", "/h/.Trash/c"});
    // A path in two categories is offered twice.
    EXPECT_EQ(model->cleanupSelection(), (std::vector<CleanItem>{a, a}));
    EXPECT_TRUE(AppModel::clutterIDs().contains("large"));
    // "large" is among exactly four clutter ids.
    EXPECT_EQ(AppModel::clutterIDs().size(), 4u);
}

}  // namespace
