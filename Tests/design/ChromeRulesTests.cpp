/*
 * Table-driven checks of pure chrome rules, each calling one free function with plain values and
 * comparing its whole result, so no window or engine is involved. The rules cover when the
 * seasonal dots run and where each dot sits over time, when the sidebar becomes a rail, how high
 * the intro column starts, how a round button looks in each state, and which announcement is
 * featured. Each loop streams the inputs of its case into the failure message, so a failing row
 * names itself.
 */
#include "design/ChromeRules.h"

#include <gtest/gtest.h>

namespace {

// The cases pin both edges of the season. December 14 is out and December 15 is in; January 5 is
// the last day in and January 6 is out. The fourth flag forces the season on in July, but only
// while the themes flag is true. With themes false nothing turns it on, not even December 20 or
// the forced flag.
TEST(ChromeRulesTest, SeasonRunsFromMidDecemberToEarlyJanuary) {
    struct Case {
        int month;
        int day;
        bool themes;
        bool argument;
        bool active;
    };
    const Case cases[] = {
        {12, 14, true, false, false}, {12, 15, true, false, true}, {12, 31, true, false, true},
        {1, 1, true, false, true},    {1, 5, true, false, true},   {1, 6, true, false, false},
        {7, 1, true, true, true},     {12, 20, false, false, false}, {7, 1, false, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(seasonActive(c.month, c.day, c.themes, c.argument), c.active)
            << c.month << "/" << c.day << " themes " << c.themes << " argument " << c.argument;
}

TEST(ChromeRulesTest, DotsFallAtTheirOwnSpeedAndWrap) {
    // Dot 0 has no phase: it starts 5 above the top and falls 14 a second.
    const SeasonDot first = seasonDot(0, 0, 700, 400);
    EXPECT_DOUBLE_EQ(first.x, 0);
    EXPECT_DOUBLE_EQ(first.y, -5);
    EXPECT_DOUBLE_EQ(first.side, 1.2);
    // Ten seconds at 14 a second is 140 points of fall, so y goes from -5 to 135.
    EXPECT_DOUBLE_EQ(seasonDot(0, 10, 700, 400).y, 135);
    // 410 points of fall bring it back to the top.
    EXPECT_NEAR(seasonDot(0, 410.0 / 14, 700, 400).y, -5, 1e-9);
    // At an arbitrary time, every dot keeps x inside plus or minus 700 and y in the wrap band from
    // -5 to just under 405. Its side is i mod 3 plus 1.2, so dot 4 has side 2.2.
    for (int i = 0; i < kSeasonDots; ++i) {
        const SeasonDot dot = seasonDot(i, 1234.5, 700, 400);
        EXPECT_GT(dot.x, -700);
        EXPECT_LT(dot.x, 700);
        EXPECT_GE(dot.y, -5);
        EXPECT_LT(dot.y, 405);
        EXPECT_DOUBLE_EQ(dot.side, (i % 3) + 1.2);
    }
}

// Only the overview place turns the sidebar into a rail, and only with a stage other than the
// default one. A default-constructed stage keeps the full sidebar, while scanning, results,
// running and done all give a rail. Cleanup and tools never rail, even mid-stage.
TEST(ChromeRulesTest, SidebarIsARailOnlyWhileSmartVimaIsPastItsIntro) {
    struct Case {
        Place place;
        SmartStage stage;
        bool rail;
    };
    const Case cases[] = {
        {Place::overview, {}, false},
        {Place::overview, SmartStage::scanning(2), true},
        {Place::overview, {SmartStage::Kind::results, 0}, true},
        {Place::overview, {SmartStage::Kind::running, 0}, true},
        {Place::overview, {SmartStage::Kind::done, 0}, true},
        {Place::cleanup, {SmartStage::Kind::results, 0}, false},
        {Place::tools, SmartStage::scanning(0), false},
    };
    for (const auto& c : cases) EXPECT_EQ(sidebarRail(c.place, c.stage), c.rail) << int(c.place) << int(c.stage.kind);
}

// Fewer than four rows keep the column top at 190, and four or more lift it to 170, as the
// neighbouring cases 3 and 4 show.
TEST(ChromeRulesTest, IntroColumnRisesWithFourRows) {
    const std::pair<int, double> cases[] = {{0, 190}, {3, 190}, {4, 170}, {6, 170}};
    for (const auto& [rows, top] : cases) EXPECT_EQ(introColumnTop(rows), top) << rows;
}

// Each expected look lists its five fields in declaration order. Hover beats breathing. Reduced
// motion drops breathing and the spinner but keeps the progress arc. Disabling changes only the
// fourth field, to 0.5, and progress wins over busy.
TEST(ChromeRulesTest, RoundButtonLook) {
    using I = RoundButtonLook::Indicator;
    struct Case {
        const char* name;
        bool over, breathe, enabled, busy, progress, reduce;
        RoundButtonLook look;
    };
    const Case cases[] = {
        {"rest", false, false, true, false, false, false, {1, 0.25, false, 1, I::none}},
        {"breathing", false, true, true, false, false, false, {1.025, 0.35, false, 1, I::none}},
        {"hovered while breathing", true, true, true, false, false, false, {1, 0.45, true, 1, I::none}},
        {"reduced motion never breathes", false, true, true, false, false, true, {1, 0.25, false, 1, I::none}},
        {"reduced motion hovered", true, true, true, false, false, true, {1, 0.45, true, 1, I::none}},
        {"disabled", false, false, false, false, false, false, {1, 0.25, false, 0.5, I::none}},
        {"busy spins", false, false, true, true, false, false, {1, 0.25, false, 1, I::spinner}},
        {"busy under reduced motion", false, false, true, true, false, true, {1, 0.25, false, 1, I::none}},
        {"progress wins over busy", false, false, true, true, true, false, {1, 0.25, false, 1, I::arc}},
        {"progress under reduced motion", false, false, true, false, true, true, {1, 0.25, false, 1, I::arc}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundButtonLook(c.over, c.breathe, c.enabled, c.busy, c.progress, c.reduce), c.look) << c.name;
}

// The featured index is the first id not in the read set. It falls back to 0 when every id is
// read, and is nullopt only for an empty list. anyUnread is false in both of those cases. A read
// id that is not in the list, like the last case, is ignored.
TEST(ChromeRulesTest, FeaturedAnnouncementIsTheFirstUnread) {
    struct Case {
        std::vector<std::string> ids;
        std::set<std::string> read;
        std::optional<std::size_t> featured;
        bool unread;
    };
    const Case cases[] = {
        {{}, {}, std::nullopt, false},
        {{"a", "b"}, {}, 0, true},
        {{"a", "b"}, {"a"}, 1, true},
        {{"a", "b"}, {"a", "b"}, 0, false},
        {{"a", "b", "c"}, {"b"}, 0, true},
        {{"a"}, {"zzz"}, 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(featuredAnnouncement(c.ids, c.read), c.featured) << c.ids.size() << " " << c.read.size();
        EXPECT_EQ(anyUnread(c.ids, c.read), c.unread) << c.ids.size() << " " << c.read.size();
    }
}

}  // namespace
