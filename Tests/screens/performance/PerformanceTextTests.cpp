/*
 * Tests PerformanceText, the free functions that turn model state into the Performance page's
 * faces, panes, tile titles, summary sentences, tags, row actions, scope lists and notes. Most
 * checks run in English and Korean. Language forces a language for the scope it lives in and
 * clears the forcing when it ends. So each check reads text in a known language, and no forced
 * language is left for later tests. StartupFixtures builds the background items and scans that the
 * functions read.
 */
#include "screens/performance/PerformanceText.h"

#include <gtest/gtest.h>

#include "StartupFixtures.h"
#include "foundation/Localization.h"

using namespace PerformanceText;
using Scope = BackgroundItem::Scope;

namespace {

// The language stays forced for the object's lifetime; destruction sets no forced language, even
// when two objects overlap.
struct Language {
    explicit Language(const char* code) { Lang::setForced(code); }
    ~Language() { Lang::setForced(std::nullopt); }
};

}  // namespace

TEST(PerformanceText, FaceFollowsTheListThePaneAndOnlyOurOwnAnchor) {
    struct Case {
        bool list;
        std::optional<std::string> open, scrollTo;
        // With no list the face is intro whatever is open. With a list, an open pane or the
        // background anchor gives a pane; anything else gives the overview.
        Face face;
    } const cases[] = {
        {false, std::nullopt, std::nullopt, Face::intro},
        {false, "maint", "background", Face::intro},
        {true, std::nullopt, std::nullopt, Face::overview},
        {true, "maint", std::nullopt, Face::pane},
        {true, "items", std::nullopt, Face::pane},
        {true, std::nullopt, "background", Face::pane},
        // Anchors the Protection page left behind are not ours.
        {true, std::nullopt, "permissions", Face::overview},
        {true, std::nullopt, "threats", Face::overview},
    };
    for (const Case& c : cases)
        EXPECT_EQ(face(c.list, c.open, c.scrollTo), c.face) << c.open.value_or("-") << " " << c.scrollTo.value_or("-");
    EXPECT_EQ(pane("maint"), Pane::maintenance);
    EXPECT_EQ(pane("items"), Pane::items);
    // Only "maint" picks the maintenance pane; "items" and no pane both give the items pane.
    EXPECT_EQ(pane(std::nullopt), Pane::items);
}

TEST(PerformanceText, TilesCountTasksLoginItemsAndEverythingElse) {
    const Language en("en");
    struct Case {
        std::size_t ticked;
        std::vector<Scope> scopes;
        // Login items count toward the second tile and every other scope toward the third. For
        // example, one login item and four others give 1 and 4, and a count of 1 takes the
        // singular title.
        std::vector<std::string> titles;
    } const cases[] = {
        {0, {}, {"0 Maintenance Tasks Recommended", "0 Login Items", "0 Background Items"}},
        {3, {Scope::loginItem, Scope::loginItem}, {"3 Maintenance Tasks Recommended", "2 Login Items", "0 Background Items"}},
        {1,
         {Scope::userAgent, Scope::other, Scope::profile, Scope::loginItem, Scope::browserExtension},
         {"1 Maintenance Task Recommended", "1 Login Item", "4 Background Items"}},
        {8, {Scope::systemDaemon}, {"8 Maintenance Tasks Recommended", "0 Login Items", "1 Background Item"}},
    };
    for (const Case& c : cases) {
        std::vector<BackgroundItem> items;
        // The id grows with the list, as in "a0" and "a1", so no two items share one.
        for (Scope scope : c.scopes) items.push_back(startupItem(scope, "a" + std::to_string(items.size()), "/bin/a"));
        const std::vector<Tile> shown = tiles(c.ticked, scanOf(items));
        ASSERT_EQ(shown.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(shown[i].title, c.titles[i]);
    }
    // Only the tasks tile opens the maintenance pane; both item tiles open the items pane.
    const std::vector<Tile> shown = tiles(2, scanOf({}));
    EXPECT_EQ(shown[0].key, "maint");
    EXPECT_EQ(shown[0].opens, "maint");
    EXPECT_EQ(shown[1].opens, "items");
    EXPECT_EQ(shown[2].opens, "items");
    EXPECT_EQ(shown[2].line, "Helpers that run without a window. Switch off the ones you do not need.");

    // Korean is forced while the English guard is still alive; the later guard wins.
    const Language ko("ko");
    const std::vector<Tile> korean = tiles(2, scanOf({startupItem(Scope::loginItem, "a", "/bin/a")}));
    EXPECT_EQ(korean[0].title, "권장 유지보수 작업 2개");
    EXPECT_EQ(korean[1].title, "로그인 항목 1개");
    EXPECT_EQ(korean[2].title, "백그라운드 항목 0개");
}

TEST(PerformanceText, SummaryAddsTheMissingSentenceOnlyWhenSomethingIsMissing) {
    struct Case {
        const char* lang;
        int items, missing;
        std::string text;
    } const cases[] = {
        {"en", 0, 0, "0 items can start a program without you opening it."},
        {"en", 3, 1,
         "3 items can start a program without you opening it. 1 points to a program that is no longer on this Mac."},
        {"en", 12, 4,
         "12 items can start a program without you opening it. 4 point to a program that is no longer on this Mac."},
        {"ko", 0, 0, "직접 열지 않아도 프로그램을 시작할 수 있는 항목이 0개 있습니다."},
        {"ko", 3, 1, "직접 열지 않아도 프로그램을 시작할 수 있는 항목이 3개 있습니다. 1개는 이 맥에 없는 프로그램을 가리킵니다."},
    };
    // The missing sentence appears only when at least one item is missing, and the English verb
    // agrees with the count: 1 points, 4 point.
    for (const Case& c : cases) {
        const Language language(c.lang);
        std::vector<BackgroundItem> items;
        for (int i = 0; i < c.items; ++i)
            items.push_back(startupItem(Scope::userAgent, "i" + std::to_string(i), "/bin/x", i < c.missing));
        EXPECT_EQ(summary(scanOf(items)), c.text);
    }
}

TEST(PerformanceText, ProgramAndStartTagsInBothLanguages) {
    auto trashed = startupItem(Scope::userAgent, "t", "/Users/mina/.Trash/Old.app/Contents/MacOS/old", true);
    auto gone = startupItem(Scope::userAgent, "g", std::nullopt, true);
    auto apple = startupItem(Scope::systemDaemon, "a", "/usr/libexec/x", false, "Apple");
    auto team = startupItem(Scope::systemAgent, "t2", "/Applications/X.app/x", false, "ABCDE12345");
    auto unsigned_ = startupItem(Scope::loginItem, "u", "/Applications/U.app");
    auto helper = startupItem(Scope::insideApps, "h", std::nullopt);
    auto profile = startupItem(Scope::profile, "p", std::nullopt);
    struct Case {
        BackgroundItem item;
        std::optional<Tag> en, ko;
    } const cases[] = {
        {trashed, Tag{"Program is in the Trash", "warn"}, Tag{"프로그램이 휴지통에 있음", "warn"}},
        {gone, Tag{"Program is missing", "warn"}, Tag{"프로그램 없음", "warn"}},
        {apple, Tag{"Signed by Apple", "ink2"}, Tag{"Apple 서명", "ink2"}},
        {team, Tag{"Team ABCDE12345", "ink2"}, Tag{"팀 ABCDE12345", "ink2"}},
        {unsigned_, Tag{"Unsigned or a script", "ink2"}, Tag{"서명 없음 또는 스크립트", "ink2"}},
        {helper, Tag{"Unsigned or a script", "ink2"}, Tag{"서명 없음 또는 스크립트", "ink2"}},
        {profile, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        {
            const Language en("en");
            EXPECT_EQ(programTag(c.item), c.en) << c.item.label;
        }
        const Language ko("ko");
        EXPECT_EQ(programTag(c.item), c.ko) << c.item.label;
    }

    struct Start {
        std::optional<bool> enabled;
        bool runAtLoad;
        std::optional<std::string> en, ko;
    } const starts[] = {
        {false, true, "Off in System Settings", "시스템 설정에서 꺼짐"},
        {true, true, "Starts at login", "로그인 때 시작"},
        {std::nullopt, true, "Starts at login", "로그인 때 시작"},
        {std::nullopt, false, std::nullopt, std::nullopt},
        {true, false, std::nullopt, std::nullopt},
    };
    for (const Start& c : starts) {
        // Copies the signed system daemon, so only the two start fields vary between cases.
        BackgroundItem item = apple;
        item.enabled = c.enabled;
        item.runAtLoad = c.runAtLoad;
        for (const char* code : {"en", "ko"}) {
            const Language language(code);
            const std::optional<std::string>& want = std::string(code) == "en" ? c.en : c.ko;
            const std::optional<Tag> got = startTag(item);
            EXPECT_EQ(got ? std::optional(got->text) : std::nullopt, want);
        }
    }
}

TEST(PerformanceText, EachRowOffersTheActionsOfItsKind) {
    auto agent = startupItem(Scope::userAgent, "com.a", "/bin/a");
    auto missingAgent = startupItem(Scope::userAgent, "com.m", "/gone", true);
    auto missingDaemon = startupItem(Scope::systemDaemon, "com.d", "/gone", true);
    auto unnamedMissingAgent = startupItem(Scope::userAgent, "", "/gone", true);
    auto login = startupItem(Scope::loginItem, "Notes", "/Applications/Notes.app");
    auto scheduled = startupItem(Scope::scheduled, "backup", "/bin/backup");
    scheduled.path = "crontab:3";
    struct Case {
        BackgroundItem item;
        PerformanceText::Actions want;
    } const cases[] = {
        {agent, {.toggle = true, .remove = true, .trash = false, .reveal = true}},
        {missingAgent, {.toggle = true, .remove = false, .trash = true, .reveal = true}},
        {missingDaemon, {.toggle = true, .remove = false, .trash = false, .reveal = true}},
        {unnamedMissingAgent, {.toggle = false, .remove = false, .trash = true, .reveal = true}},
        {login, {.toggle = false, .remove = false, .trash = false, .reveal = true}},
        {scheduled, {.toggle = false, .remove = false, .trash = false, .reveal = false}},
    };
    for (const Case& c : cases) EXPECT_EQ(actions(c.item), c.want) << c.item.id();

    BackgroundItem unknown = agent;
    // An unset enabled state counts as on; only an explicit false shows the switch off.
    EXPECT_TRUE(shownOn(unknown));
    unknown.enabled = false;
    EXPECT_FALSE(shownOn(unknown));
}

TEST(PerformanceText, ScopesListTheLaunchdOnesEvenWhenEmpty) {
    // The three launchd scopes are always listed. Others appear only when the scan holds them,
    // with login items first and other scopes last.
    EXPECT_EQ(shownScopes(scanOf({})), (std::vector<Scope>{Scope::userAgent, Scope::systemAgent, Scope::systemDaemon}));
    EXPECT_EQ(shownScopes(scanOf({startupItem(Scope::other, "k", "/x"), startupItem(Scope::loginItem, "l", "/y")})),
              (std::vector<Scope>{Scope::loginItem, Scope::userAgent, Scope::systemAgent, Scope::systemDaemon,
                                  Scope::other}));
    EXPECT_EQ(scopeIcon(Scope::insideApps), "layout-grid");
    EXPECT_EQ(scopeIcon(Scope::userAgent), "log-in");
    EXPECT_EQ(scopeIcon(Scope::other), "package");
    const Language en("en");
    EXPECT_EQ(scopeNote(Scope::userAgent), "");
    // The user agent scope has no note, while the scheduled scope explains its crontab source.
    EXPECT_EQ(scopeNote(Scope::scheduled), "Commands this account's crontab runs on a schedule.");
}

TEST(PerformanceText, ReasonsAndLinesInBothLanguages) {
    using State = KnockKnock::State;
    struct Case {
        State state;
        std::string en, ko;
    } const cases[] = {
        {State::ran, "", ""},
        {State::missing,
         "KnockKnock, the program that lists shell start-up files, extensions, plugins and scripts, is not in this copy "
         "of Kelvra Vima.",
         "셸 시작 파일, 확장, 플러그인, 스크립트를 찾는 KnockKnock이 이 Kelvra Vima에 없습니다."},
        {State::timedOut, "KnockKnock did not finish within 4 minutes, so it was stopped.",
         "KnockKnock이 4분 안에 끝나지 않아 중단했습니다."},
        {State::stopped, "The listing was stopped.", "확인을 멈췄습니다."},
        {State::failed, "KnockKnock could not run on this Mac.", "이 맥에서 KnockKnock을 실행하지 못했습니다."},
    };
    for (const Case& c : cases) {
        {
            const Language en("en");
            EXPECT_EQ(otherPlacesReason(c.state), c.en);
        }
        const Language ko("ko");
        EXPECT_EQ(otherPlacesReason(c.state), c.ko);
    }
    {
        const Language en("en");
        // Two entries take the plural form.
        EXPECT_EQ(unreadableLine(2), "2 entries could not be read.");
        EXPECT_EQ(switchLabel("com.a"), "Starts com.a");
        // runTag takes whether the task ran and whether it failed: ran and failed gives a warning,
        // ran alone gives Done, and no run gives no tag even when a failure is recorded.
        EXPECT_EQ(runTag(true, true), (Tag{"Not done", "warn"}));
        EXPECT_EQ(runTag(true, false), (Tag{"Done", "good"}));
        EXPECT_EQ(runTag(false, true), std::nullopt);
        // A failure's text replaces the default detail; with none, the task's standard detail is
        // used.
        EXPECT_EQ(taskDetail(MaintenanceTask::dns, "It failed."), "It failed.");
        EXPECT_EQ(taskDetail(MaintenanceTask::dns, std::nullopt), MaintenanceTasks::detail(MaintenanceTask::dns));
    }
    const Language ko("ko");
    EXPECT_EQ(unreadableLine(2), "2개 항목은 읽지 못했습니다.");
    EXPECT_EQ(switchLabel("com.a"), "com.a 시작");
    EXPECT_EQ(runTag(true, true), (Tag{"안 됨", "warn"}));
    EXPECT_EQ(runTag(true, false), (Tag{"완료", "good"}));
}
