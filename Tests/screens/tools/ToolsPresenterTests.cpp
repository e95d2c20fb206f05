/*
 * Tests the tool catalogue: its order, ids and texts in each language, including the security
 * settings line. It also tests the comma-separated favourites text stored under "favoriteTools"
 * and ToolsPresenter. For the presenter it checks the rows shown (favourites first, search by
 * name), the cross-promotion cards from RemoteConfig, and what opening a tool does. ToolsPage
 * swaps the presenter's operation starter for a recorder that snapshots the model at the moment of
 * starting, and counts screen-cleaning requests. So tests see which operation would start, and
 * with which presets, without running it. ForcedLanguage sets the language for the scope of each
 * page or case.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Localization.h"
#include "model/ModelFixture.h"
#include "screens/tools/ToolCatalog.h"
#include "screens/tools/ToolsPresenter.h"
#include "support/ForcedLanguage.h"

namespace {

// One recorded start, with the model's presets captured at that moment rather than after open
// returns.
struct Started {
    Tools::Operation operation;
    // What the model held when the operation started.
    OptionalText scrollTo;
    OptionalText perfOpen;
    AppSection appSection;
};

struct ToolsPage {
    ModelFixture m;
    // The model is made from the fixture at member initialisation, before the presenter is given
    // it.
    std::unique_ptr<AppModel> model = m.make();
    ToolsPresenter presenter;
    std::vector<Started> started;
    int screenCleanings = 0;

    ToolsPage() {
        // Clears any stored favourites before setModel, so the presenter's first rows start with
        // none.
        m.settings->remove("favoriteTools");
        presenter.setModel(model.get());
        // Records instead of starting, so no scan runs. Tests that need a real start set another
        // starter.
        presenter.setStarter([this](AppModel& model, Tools::Operation operation) {
            started.push_back({operation, model.scrollTo(), model.perfOpen(), model.appSection()});
        });
        QObject::connect(&presenter, &ToolsPresenter::screenCleaningRequested, [this] { ++screenCleanings; });
    }
    std::vector<std::string> names() {
        std::vector<std::string> shown;
        // Names in the presenter's current row order, after favourites and the query are applied.
        for (const auto& row : presenter.tools()->rows()) shown.push_back(row.tool.name);
        return shown;
    }
    std::string stored() const { return m.settings->text("favoriteTools").toStdString(); }
};

// Title and body are pairs: the first text is shown in non-Korean languages and the second in
// Korean, as the card test shows.
RemoteConfig::Card card(const std::string& id, const std::string& url) {
    return {id, {"Kelvra " + id, "케이 " + id}, {"A product of ours.", "우리 제품."}, url};
}

// With no favourites and no query, the rows must come out in exactly this order.
const std::vector<std::string> catalogueOrder = {
    "System Junk",       "AI Clutter",    "Malware Removal", "Application Permissions", "Security Settings",
    "Login Items",       "Background Items", "Uninstaller",  "Large Files",             "Durer Oded",
    "Privacy",           "Maintenance Tasks", "Updater",     "Duplicates",              "Similar Images",
    "Cloud Cleanup",     "Screen Cleaning"};

}  // namespace

TEST(ToolCatalogue, SeventeenToolsWithUniqueIdentitiesInTheirOrder) {
    ForcedLanguage en("en");
    const std::vector<Tool> tools = Tools::catalogue();
    ASSERT_EQ(tools.size(), 17u);
    std::set<std::string> ids;
    for (std::size_t i = 0; i < tools.size(); ++i) {
        EXPECT_EQ(tools[i].name, catalogueOrder[i]);
        ids.insert(tools[i].id());
    }
    // Seventeen distinct ids in the set proves that no two tools share an id.
    EXPECT_EQ(ids.size(), 17u);
    EXPECT_EQ(tools[0].id(), "disc-3cleanup");
    EXPECT_EQ(tools[16].id(), "monitortools");
    EXPECT_EQ(tools[16].verb, "Start");
    EXPECT_TRUE(tools[16].isNew);
    EXPECT_EQ(tools[3].verb, "Open");
    EXPECT_EQ(tools[0].verb, "Scan");
    EXPECT_FALSE(tools[9].isNew);
}

TEST(ToolCatalogue, KoreanTextsAndTheNameThatStaysTheSame) {
    ForcedLanguage ko("ko");
    const std::vector<Tool> tools = Tools::catalogue();
    EXPECT_EQ(tools[0].name, "시스템 정크");
    EXPECT_EQ(tools[0].verb, "스캔");
    EXPECT_EQ(tools[9].name, "Durer Oded");
    EXPECT_EQ(tools[16].line, "닦는 동안 키를 무시하는 검은 화면.");
    EXPECT_EQ(tools[16].verb, "시작");
}

// toggled splits the stored text on commas and drops empty pieces. It adds the id if absent or
// removes it if present, then sorts and joins with single commas. Ids the catalogue does not know
// are kept.
TEST(ToolFavourites, ToggledTextsAreSortedJoinedByOneCommaAndKeepUnknownItems) {
    struct Case {
        std::string stored;
        std::string toggle;
        std::string expected;
    };
    // For example, ",,ghostplace,," has the one piece ghostplace. Adding bugcheckup (the two
    // adjacent literals join into one) and sorting gives "bugcheckup,ghostplace".
    const Case cases[] = {
        {"", "monitortools", "monitortools"},
        {"monitortools", "disc-3cleanup", "disc-3cleanup,monitortools"},
        {"disc-3cleanup,monitortools", "disc-3cleanup", "monitortools"},
        {"monitortools", "monitortools", ""},
        {",,ghostplace,,", "bug" "checkup", "bugcheckup,ghostplace"},
        {",ghostplace,", "ghostplace", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Tools::toggled(c.stored, c.toggle), c.expected) << c.stored;
    EXPECT_EQ(Tools::favourites(",,a,,b,"), (std::vector<std::string>{"a", "b"}));
    // Matching is on whole items, so an id with an extra letter does not count as its prefix.
    EXPECT_FALSE(Tools::isFavourite("disc-3cleanups", "disc-3cleanup"));
}

TEST(ToolsPresenter, FavouritesComeFirstInCatalogueOrderAndAreStoredSorted) {
    ForcedLanguage en("en");
    ToolsPage p;
    EXPECT_EQ(p.names(), catalogueOrder);
    p.presenter.toggleFav("monitortools");
    p.presenter.toggleFav("disc-3cleanup");
    // Stored sorted, whatever order the toggles came in.
    EXPECT_EQ(p.stored(), "disc-3cleanup,monitortools");
    const auto names = p.names();
    ASSERT_EQ(names.size(), 17u);
    // Shown in catalogue order: System Junk (index 0) comes before Screen Cleaning (index 16), and
    // both come before every tool that is not a favourite.
    EXPECT_EQ(names[0], "System Junk");
    EXPECT_EQ(names[1], "Screen Cleaning");
    EXPECT_EQ(names[2], "AI Clutter");
    const auto& rows = p.presenter.tools()->rows();
    EXPECT_TRUE(rows[0].favourite);
    EXPECT_FALSE(rows[2].favourite);
    const QModelIndex first = p.presenter.tools()->index(0);
    // The favLabel role follows each row's favourite flag.
    EXPECT_EQ(first.data(p.presenter.tools()->role("favLabel")).toString(), "Remove from favourites");
    EXPECT_EQ(p.presenter.tools()->index(2).data(p.presenter.tools()->role("favLabel")).toString(), "Add to favourites");
    // Twice restores the set it started from.
    p.presenter.toggleFav("monitortools");
    p.presenter.toggleFav("monitortools");
    EXPECT_EQ(p.stored(), "disc-3cleanup,monitortools");
}

TEST(ToolsPresenter, SearchLooksAtNamesOnlyIgnoringCase) {
    struct Case {
        const char* language;
        std::string query;
        std::vector<std::string> expected;
    };
    // Matching ignores case: CLEAN finds both names containing "Clean". In Korean, a Latin query
    // still finds the name that keeps its English form.
    const Case cases[] = {
        {"en", "CLEAN", {"Cloud Cleanup", "Screen Cleaning"}},
        {"en", "cache", {}},
        {"en", "junk", {"System Junk"}},
        {"en", "durer", {"Durer Oded"}},
        {"ko", "정리", {"클라우드 정리"}},
        {"ko", "Durer", {"Durer Oded"}},
    };
    for (const Case& c : cases) {
        ForcedLanguage language(c.language);
        ToolsPage p;
        p.presenter.setQuery(QString::fromStdString(c.query));
        EXPECT_EQ(p.names(), c.expected) << c.query;
    }
    // Used as typed: a lone space finds the names with a space in them.
    ForcedLanguage en("en");
    ToolsPage p;
    p.presenter.setQuery(" ");
    // 13 is the 17 names less Uninstaller, Privacy, Updater and Duplicates, the only ones with no
    // space.
    EXPECT_EQ(p.names().size(), 13u);
}

TEST(ToolsPresenter, CrossPromotionCardsFollowTheRemoteFlagAndIgnoreTheSearch) {
    ForcedLanguage en("en");
    struct Case {
        std::optional<RemoteConfig::FlagValue> flag;
        std::size_t cards;
    };
    // Only a boolean false hides the cards. An absent flag, true, and a number all leave both
    // shown.
    const Case cases[] = {
        {std::nullopt, 2},
        {RemoteConfig::FlagValue(true), 2},
        {RemoteConfig::FlagValue(false), 0},
        {RemoteConfig::FlagValue(3.0), 2},
    };
    for (const Case& c : cases) {
        ToolsPage p;
        RemoteConfig remote;
        // The second card has an empty address yet still counts as a row.
        remote.crossSell = {card("one", "https://example.invalid/one"), card("two", "")};
        if (c.flag) remote.flags["showCrossSell"] = *c.flag;
        p.model->setRemote(remote);
        EXPECT_EQ(p.presenter.cards()->rows().size(), c.cards);
        // A query that hides every tool leaves the card count as it was.
        p.presenter.setQuery("nothing like it");
        EXPECT_TRUE(p.names().empty());
        EXPECT_EQ(p.presenter.cards()->rows().size(), c.cards);
    }
}

TEST(ToolsPresenter, CardsSpeakKoreanOnlyInKoreanAndOpenOnlyAWebAddress) {
    ToolsPage p;
    RemoteConfig remote;
    remote.crossSell = {card("one", "https://example.invalid/one"), card("two", ""), card("three", "file:///etc")};
    p.model->setRemote(remote);
    // One index is read under two languages. The title and body are chosen when read, not when the
    // row was made.
    const QModelIndex first = p.presenter.cards()->index(0);
    {
        ForcedLanguage ja("ja");
        EXPECT_EQ(first.data(p.presenter.cards()->role("title")).toString(), "Kelvra one");
        EXPECT_EQ(first.data(p.presenter.cards()->role("body")).toString(), "A product of ours.");
    }
    {
        ForcedLanguage ko("ko");
        EXPECT_EQ(first.data(p.presenter.cards()->role("title")).toString(), "케이 one");
    }
    // An empty address and a file address open nothing. Only the https card reaches the opener.
    p.presenter.learnMore("two");
    p.presenter.learnMore("three");
    EXPECT_TRUE(p.m.opener->opened.empty());
    p.presenter.learnMore("one");
    EXPECT_EQ(p.m.opener->opened, (std::vector<std::string>{"https://example.invalid/one"}));
    // Learning more opens the address without leaving the overview.
    EXPECT_EQ(p.model->place(), Place::overview);
}

TEST(ToolsPresenter, OpeningAToolGoesToItsPlaceSetsItsPresetsAndThenStartsItsScan) {
    using Op = Tools::Operation;
    struct Case {
        const char* id;
        Place place;
        Op operation;
        OptionalText scrollTo;
        OptionalText perfOpen;
        AppSection section;
    };
    // Every catalogue id but monitortools, which asks for screen cleaning and is tested below. The
    // tools for apps set the uninstaller or updates section; all others leave vendor as it was.
    const Case cases[] = {
        {"disc-3cleanup", Place::cleanup, Op::cleanupScan, {}, {}, AppSection::vendor},
        {"botcleanup", Place::cleanup, Op::cleanupScan, {}, {}, AppSection::vendor},
        {"bugcheckup", Place::checkup, Op::checkup, {}, {}, AppSection::vendor},
        {"lock-opencheckup", Place::checkup, Op::checkup, "permissions", {}, AppSection::vendor},
        {"shield-checkcheckup", Place::checkup, Op::checkup, {}, {}, AppSection::vendor},
        {"log-inperformance", Place::performance, Op::startupScan, {}, "items", AppSection::vendor},
        {"layersperformance", Place::performance, Op::startupScan, {}, "items", AppSection::vendor},
        {"app-windowapps", Place::apps, Op::apps, {}, {}, AppSection::uninstaller},
        {"fileclutter", Place::clutter, Op::clutterScan, {}, {}, AppSection::vendor},
        {"scan-searchspaceLens", Place::spaceLens, Op::lens, {}, {}, AppSection::vendor},
        {"eye-offcheckup", Place::checkup, Op::checkup, {}, {}, AppSection::vendor},
        {"wrenchperformance", Place::performance, Op::startupScan, {}, "maint", AppSection::vendor},
        {"refresh-cwapps", Place::apps, Op::apps, {}, {}, AppSection::updates},
        {"copyclutter", Place::clutter, Op::clutterScan, {}, {}, AppSection::vendor},
        {"imagesclutter", Place::clutter, Op::clutterScan, {}, {}, AppSection::vendor},
        {"cloudcloud", Place::cloud, Op::cloudScan, {}, {}, AppSection::vendor},
    };
    for (const Case& c : cases) {
        ToolsPage p;
        // A section no tool chooses, to see which tools leave it alone.
        p.model->setAppSection(AppSection::vendor);
        p.presenter.open(c.id);
        EXPECT_EQ(p.model->place(), c.place) << c.id;
        ASSERT_EQ(p.started.size(), 1u) << c.id;
        EXPECT_EQ(p.started[0].operation, c.operation) << c.id;
        EXPECT_EQ(p.started[0].scrollTo, c.scrollTo) << c.id;
        EXPECT_EQ(p.started[0].perfOpen, c.perfOpen) << c.id;
        EXPECT_EQ(p.started[0].appSection, c.section) << c.id;
        // With no scan running, opening asks nothing and never requests screen cleaning.
        EXPECT_EQ(p.screenCleanings, 0);
        EXPECT_TRUE(p.m.alerts->asked.empty());
    }
}

TEST(ToolsPresenter, WhileAScanRunsAToolOnlyGoesToItsPlace) {
    // With answer 1 the presenter goes to the tool's place; with 0 it stays on overview. Either
    // way no operation starts, and the section is uninstaller.
    for (std::size_t answer : {0u, 1u}) {
        ToolsPage p;
        p.m.alerts->answers = {answer};
        p.model->setScanning(true);
        p.presenter.open("refresh-cwapps");
        ASSERT_EQ(p.m.alerts->asked.size(), 1u);
        EXPECT_EQ(p.model->place(), answer == 1 ? Place::apps : Place::overview);
        EXPECT_TRUE(p.started.empty());
        EXPECT_EQ(p.model->appSection(), AppSection::uninstaller);
    }
}

TEST(ToolsPresenter, ScreenCleaningStartsAtOnceEvenWhileAScanRuns) {
    ToolsPage p;
    p.model->setScanning(true);
    // monitortools only emits screenCleaningRequested. It asks nothing, stays on overview and
    // starts no operation, even mid-scan.
    p.presenter.open("monitortools");
    EXPECT_EQ(p.screenCleanings, 1);
    EXPECT_TRUE(p.m.alerts->asked.empty());
    EXPECT_EQ(p.model->place(), Place::overview);
    EXPECT_TRUE(p.started.empty());
}

TEST(ToolsPresenter, TheModelsOwnOperationStartsWithoutBeingAwaited) {
    ToolsPage p;
    // The presenter's own startOperation replaces the recorder, so the cloud scan really runs.
    p.presenter.setStarter(&ToolsPresenter::startOperation);
    p.presenter.open("cloudcloud");
    EXPECT_EQ(p.model->place(), Place::cloud);
    // The scan is under way when open returns, and ends by itself.
    EXPECT_TRUE(p.model->cloudBusy());
    QEventLoop loop;
    // Waits until cloudBusy turns false, then checks that the scan left a result in the model.
    QObject::connect(p.model.get(), &AppModel::cloudBusyChanged, &loop, [&] {
        if (!p.model->cloudBusy()) loop.quit();
    });
    loop.exec();
    EXPECT_TRUE(p.model->cloud().has_value());
}

TEST(ToolCatalogue, TheSecuritySettingsLineCountsTheSettingsOfThePack) {
    struct Case {
        const char* language;
        std::optional<std::size_t> settings;
        std::string line;
    };
    const Case cases[] = {
        {"en", 25, "25 settings read and explained."},
        {"en", 1, "1 setting read and explained."},
        {"en", std::nullopt, "Security settings read and explained."},
        {"ko", 25, "설정 25개를 읽고 설명."},
        {"ko", std::nullopt, "보안 설정을 읽고 설명."},
    };
    for (const Case& c : cases) {
        ForcedLanguage language(c.language);
        // Index 4 is Security Settings. With a count the line says how many, in singular for one.
        // With none it falls back to a general line.
        EXPECT_EQ(Tools::catalogue(c.settings)[4].line, c.line) << c.line;
    }
}

TEST(ToolsPresenter, TheSecuritySettingsRowSaysHowManySettingsTheCheckupReads) {
    ForcedLanguage en("en");
    ToolsPage p;
    ASSERT_TRUE(p.model->pack());
    const std::size_t rules = p.model->pack()->rules.size();
    // More than one rule, so the plural form of the line is what gets checked.
    ASSERT_GT(rules, 1u);
    const RowList& tools = *p.presenter.tools();
    EXPECT_EQ(tools.index(4).data(tools.role("name")).toString(), "Security Settings");
    EXPECT_EQ(tools.index(4).data(tools.role("line")).toString().toStdString(),
              std::to_string(rules) + " settings read and explained.");
}
