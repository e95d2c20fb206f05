// What the Smart Vima cards and recommendations say, over a real model.
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "SmartFixture.h"
#include "screens/smart/SmartText.h"

using namespace smartfixture;
using SmartText::Value;

namespace {

// Builds an app under /Applications with the given last use. `nullopt` means it was never opened;
// `isProtected` marks apps the unused count must pass over.
AppInfo app(std::string name, std::optional<std::chrono::system_clock::time_point> lastUsed, bool isProtected = false) {
    AppInfo made;
    made.name = name;
    made.path = "/Applications/" + name + ".app";
    made.lastUsed = lastUsed;
    made.isProtected = isProtected;
    return made;
}

// A checkup in which no setting could be read: each check "Could not
// check", with the threat scan's matches.
HealthReport unread(int checks, std::vector<ThreatMatch> matches) {
    // Every check gets the error status. `apply` is then given no ignored ids and the supplied
    // scan, so the card's line reports checks that could not run.
    HealthReport made;
    for (int i = 0; i < checks; ++i) {
        RuleResult result;
        result.rule.id = "rule" + std::to_string(i);
        result.status = CheckStatus::error;
        made.results.push_back(result);
    }
    ThreatScan scan;
    scan.matches = std::move(matches);
    made.apply({}, scan);
    return made;
}

// A checkup of `checks` failed settings, the first `ignored` of them
// ignored, whose threat scan found nothing.
HealthReport ignoring(int checks, int ignored) {
    // Every check fails. Only the first `ignored` ids go to `apply`, so the remaining `checks −
    // ignored` are the ones left to fix.
    HealthReport made;
    std::set<std::string> ids;
    for (int i = 0; i < checks; ++i) {
        RuleResult result;
        result.rule.id = "rule" + std::to_string(i);
        result.status = CheckStatus::fail;
        made.results.push_back(result);
        if (i < ignored) ids.insert(result.rule.id);
    }
    made.apply(ids, ThreatScan{});
    return made;
}

// A match of kind tool, named as the test file. The checkup cases expect it to be counted as a
// test file, not as a threat.
ThreatMatch testFile(const std::string& path) {
    ThreatMatch made;
    made.rule = "EICAR_Test_File";
    made.kind = ThreatKind::tool;
    made.family = "EICAR test file";
    made.path = path;
    return made;
}

// One card, one way to set up the model, and the expected figure and line in each language.
// `nullopt` means the card shows no value at all.
struct ValueCase {
    const char* name;
    Place card;
    std::function<void(Smart&)> set;
    // The two languages are expected separately: their wording, and sometimes their singular and
    // plural forms, differ.
    std::optional<Value> en;
    std::optional<Value> ko;
};

// Each case is run on a fresh Smart, so no setup leaks from one case into the next.
const ValueCase kValues[] = {
    {"no junk scan", Place::cleanup, [](Smart&) {}, std::nullopt, std::nullopt},
    {"junk: the default ticks of cleanup categories", Place::cleanup,
     [](Smart& s) {
         // Only ticked items of non-large categories count. "a" (3000) counts, "b" is unticked,
         // and the "large" category belongs to the clutter card, so the figure is "3 KB".
         s.model->setCategories({category("caches", {item("a", 3000), item("b", 9000, false)}),
                                 category("large", {item("l", 5000)})});
     },
     Value{"3 KB", "of junk to clean"}, Value{"3 KB", "청소할 정크"}},
    {"no checkup", Place::checkup, [](Smart&) {}, std::nullopt, std::nullopt},
    {"threats were not compared", Place::checkup, [](Smart& s) { s.model->setReport(report(std::nullopt, 3)); },
     Value{"Not checked", "3 security settings to fix"}, Value{"확인하지 않음", "고칠 보안 설정 3개"}},
    {"a comparison stopped before any match", Place::checkup,
     [](Smart& s) { s.model->setReport(report(std::vector<ThreatMatch>{}, 0, ThreatScan::State::stopped)); },
     Value{"Not checked", "0 security settings to fix"}, Value{"확인하지 않음", "고칠 보안 설정 0개"}},
    {"a comparison that could not start", Place::checkup,
     [](Smart& s) { s.model->setReport(report(std::vector<ThreatMatch>{}, 0, ThreatScan::State::failed)); },
     Value{"Not checked", "0 security settings to fix"}, Value{"확인하지 않음", "고칠 보안 설정 0개"}},
    // What the rest of a scan that failed in part read was compared.
    {"a comparison that failed in part, nothing found", Place::checkup,
     [](Smart& s) {
         // A failed scan reports "Partly checked" once it has read something. With nothing read
         // and no match, it reports "Not checked".
         HealthReport r = report(std::vector<ThreatMatch>{}, 0, ThreatScan::State::failed);
         r.threats->read = 40;
         s.model->setReport(r);
     },
     Value{"Partly checked", "0 security settings to fix"}, Value{"일부만 확인함", "고칠 보안 설정 0개"}},
    {"a comparison that failed in part, a threat kept", Place::checkup,
     [](Smart& s) { s.model->setReport(report(std::vector{match(s.home("a"))}, 0, ThreatScan::State::failed)); },
     Value{"1 threat", "0 security settings to fix"}, Value{"위협 1개", "고칠 보안 설정 0개"}},
    {"only a risky tool", Place::checkup,
     [](Smart& s) { s.model->setReport(report(std::vector{match(s.home("t"), ThreatKind::tool)}, 1)); },
     Value{"No threats", "1 security setting to fix"}, Value{"위협 없음", "고칠 보안 설정 1개"}},
    {"one threat, no singular", Place::checkup,
     [](Smart& s) { s.model->setReport(report(std::vector{match(s.home("a"))}, 2)); },
     Value{"1 threat", "2 security settings to fix"}, Value{"위협 1개", "고칠 보안 설정 2개"}},
    {"two threats, one outside the home", Place::checkup,
     [](Smart& s) { s.model->setReport(report(std::vector{match(s.home("a")), match("/Library/b")}, 0)); },
     Value{"2 threats", "0 security settings to fix"}, Value{"위협 2개", "고칠 보안 설정 0개"}},
    // The test file is what a working scan finds: it is no threat, and the
    // card tells it as the checkup lists it.
    {"no setting read, the test file found", Place::checkup,
     [](Smart& s) { s.model->setReport(unread(25, {testFile(s.home("Downloads/eicar.com"))})); },
     Value{"1 test file", "None of the 25 checks could run"}, Value{"테스트 파일 1개", "점검 25개가 모두 실행되지 못했습니다"}},
    {"a threat beside the test file", Place::checkup,
     [](Smart& s) { s.model->setReport(unread(1, {testFile(s.home("t")), match(s.home("a"))})); },
     Value{"1 threat", "The check could not run"}, Value{"위협 1개", "점검 1개가 모두 실행되지 못했습니다"}},
    // Every check ignored reads as the checkup's grade reads, not as none to fix.
    {"every check ignored", Place::checkup, [](Smart& s) { s.model->setReport(ignoring(25, 25)); },
     Value{"No threats", "All checks ignored"}, Value{"위협 없음", "점검을 모두 무시함"}},
    {"some checks ignored", Place::checkup, [](Smart& s) { s.model->setReport(ignoring(25, 23)); },
     Value{"No threats", "2 security settings to fix"}, Value{"위협 없음", "고칠 보안 설정 2개"}},
    {"no startup scan", Place::performance, [](Smart&) {}, std::nullopt, std::nullopt},
    {"one startup item", Place::performance,
     [](Smart& s) {
         // One blank startup item is enough; only the count is read, and it takes the singular
         // line in English.
         BackgroundScan scan;
         scan.items.resize(1);
         s.model->setBackground(scan);
     },
     Value{"1", "startup item to review"}, Value{"1", "살펴볼 시작 항목"}},
    {"startup items", Place::performance,
     [](Smart& s) {
         BackgroundScan scan;
         scan.items.resize(2);
         s.model->setBackground(scan);
     },
     Value{"2", "startup items to review"}, Value{"2", "살펴볼 시작 항목"}},
    // A finished card that found none says so rather than look unfinished.
    {"no applications", Place::apps, [](Smart&) {}, Value{"0", "apps not opened in 6 months"},
     Value{"0", "6개월간 안 연 앱"}},
    {"unused applications", Place::apps,
     [](Smart& s) {
         // Only "Old" (200 days) and "Older" (181 days) count. "Kept" is protected, "Edge" at 180
         // days and "New" at 3 days are too recent, and "Never" has no last use, so the figure is
         // "2".
         s.model->setApps({app("Old", s.daysAgo(200)), app("Kept", s.daysAgo(400), true),
                           app("Edge", s.daysAgo(180)), app("Never", std::nullopt), app("New", s.daysAgo(3)),
                           app("Older", s.daysAgo(181))});
     },
     Value{"2", "apps not opened in 6 months"}, Value{"2", "6개월간 안 연 앱"}},
    {"one unused application", Place::apps, [](Smart& s) { s.model->setApps({app("Old", s.daysAgo(200))}); },
     Value{"1", "app not opened in 6 months"}, Value{"1", "6개월간 안 연 앱"}},
    {"no large files category", Place::clutter,
     [](Smart& s) { s.model->setCategories({category("downloads", {item("d", 10)})}); }, std::nullopt,
     std::nullopt},
    {"large files, ticked or not", Place::clutter,
     [](Smart& s) { s.model->setCategories({category("large", {item("l", 2'000'000), item("m", 1'500'000, false)})}); },
     Value{"3.5 MB", "in large files to sort"}, Value{"3.5 MB", "정리할 큰 파일"}},
};

}  // namespace

TEST(SmartText, EachCardsFigureAndLineInEnglishAndKorean) {
    for (const ValueCase& c : kValues) {
        for (const char* lang : {"en", "ko"}) {
            Smart s(lang);
            c.set(s);
            // Compares optionals, so a case expecting no value fails if the card returns any
            // value.
            EXPECT_EQ(SmartText::value(*s.model, c.card), std::string(lang) == "en" ? c.en : c.ko)
                << c.name << " " << lang;
        }
    }
}

// Checks the line each card shows once Run is done. The checkup line depends on the removed count,
// and cards with nothing to report from Run keep their usual line.
TEST(SmartText, TheLinesOnceRunIsDone) {
    struct Case {
        const char* name;
        Place card;
        std::optional<SmartRun> ran;
        const char* en;
        const char* ko;
    };
    const Case cases[] = {
        {"cleaned", Place::cleanup, SmartRun{4096, 0}, "Cleaned", "청소함"},
        {"three removed", Place::checkup, SmartRun{0, 3}, "Removed: 3", "제거함: 3개"},
        {"none removed", Place::checkup, SmartRun{0, 0}, "Done", "완료"},
        {"no run", Place::checkup, std::nullopt, "Done", "완료"},
        {"another card keeps its line", Place::performance, SmartRun{0, 3}, "startup items to review",
         "살펴볼 시작 항목"},
        {"empty without a result", Place::clutter, SmartRun{0, 3}, "", ""},
    };
    for (const Case& c : cases) {
        for (const char* lang : {"en", "ko"}) {
            Smart s(lang);
            // An empty startup scan still gives the performance card a result, so it keeps its
            // usual line. The clutter card has no categories, so its line is empty.
            s.model->setBackground(BackgroundScan{});
            s.model->setSmartRan(c.ran);
            EXPECT_EQ(SmartText::doneWord(*s.model, c.card), std::string(lang) == "en" ? c.en : c.ko)
                << c.name << " " << lang;
        }
    }
}

// Checks whether Run counts as having dealt with a card. Cleanup always counts; the checkup counts
// only when Run removed at least one threat and none is left; other cards never count.
TEST(SmartText, RunTookCareOfTheJunkAndOfTheThreatsOnlyOnceNoneIsLeft) {
    struct Case {
        const char* name;
        Place card;
        std::optional<SmartRun> ran;
        bool threatLeft;
        bool expected;
    };
    const Case cases[] = {
        {"junk, always", Place::cleanup, std::nullopt, false, true},
        {"threats removed, none left", Place::checkup, SmartRun{0, 2}, false, true},
        {"threats removed, one left", Place::checkup, SmartRun{0, 1}, true, false},
        {"none removed", Place::checkup, SmartRun{0, 0}, false, false},
        {"no run", Place::checkup, std::nullopt, false, false},
        {"other cards", Place::apps, SmartRun{0, 2}, false, false},
    };
    for (const Case& c : cases) {
        Smart s;
        s.model->setSmartRan(c.ran);
        std::vector<ThreatMatch> left;
        if (c.threatLeft) left.push_back(match(s.home("Library/evil")));
        // An empty vector gives a scan with no threats left; a threat placed in the home counts as
        // one left.
        s.model->setReport(report(left));
        EXPECT_EQ(SmartText::ranHere(*s.model, c.card), c.expected) << c.name;
    }
}

TEST(SmartText, TheRunningCardsHeadlineAndPhase) {
    struct Case {
        Place card;
        const char* en;
        const char* ko;
    };
    const Case cases[] = {
        {Place::cleanup, "Looking for junk...", "정크 파일 찾는 중..."},
        {Place::checkup, "Checking for threats...", "위협 확인 중..."},
        {Place::performance, "Looking at startup...", "시작 항목 살피는 중..."},
        {Place::apps, "Going through apps...", "앱 살피는 중..."},
        {Place::clutter, "Sorting your files...", "파일 분류 중..."},
    };
    // Only the language changes between the two calls, so `looking` must choose its text at each
    // call.
    for (const Case& c : cases) {
        Lang::setForced(std::string("en"));
        EXPECT_EQ(SmartText::looking(c.card), c.en);
        Lang::setForced(std::string("ko"));
        EXPECT_EQ(SmartText::looking(c.card), c.ko);
    }
    Lang::setForced(std::nullopt);

    Smart s;
    // With no scan note, the cleanup phase is the measuring sentence; a note set on the model
    // replaces it.
    EXPECT_EQ(SmartText::phase(*s.model, Place::cleanup), "Measuring caches, logs and developer folders on this Mac");
    s.model->setScanNote(std::string("Sizing Xcode"));
    EXPECT_EQ(SmartText::phase(*s.model, Place::cleanup), "Sizing Xcode");
    s.model->setChecked(4);
    // `rfind` from position 0 checks that the line starts with this text; the total after "of" is
    // not checked.
    EXPECT_EQ(SmartText::phase(*s.model, Place::checkup).rfind("Reading settings: 4 of ", 0), 0u);
    EXPECT_EQ(SmartText::phase(*s.model, Place::apps), "Applications folders");
    // Both the performance and the clutter phase show the fixture's home path.
    EXPECT_EQ(SmartText::phase(*s.model, Place::performance), s.f.home.root().string());
    EXPECT_EQ(SmartText::phase(*s.model, Place::clutter), s.f.home.root().string());
}

// Chosen at each use: a text kept from the first use would stay in the
// language of that moment.
TEST(SmartText, TheMeasuringSentenceFollowsALaterChangeOfLanguage) {
    // The same call is made twice, with the language changed in between. A text cached at the
    // first call would come out in English both times.
    Lang::setForced(std::string("en"));
    EXPECT_EQ(SmartText::measuring(), "Measuring caches, logs and developer folders on this Mac");
    Lang::setForced(std::string("ko"));
    EXPECT_EQ(SmartText::measuring(), "이 맥의 캐시, 로그, 개발 도구 폴더 크기를 재는 중");
    Lang::setForced(std::nullopt);
}

// Factors are ranked by points, best first; equal points fall back to order by name; the list is
// cut at the limit.
TEST(SmartText, RecommendationsRankByPointsThenByName) {
    using F = Factor;
    struct Case {
        const char* name;
        std::set<Factor> factors;
        int limit;
        std::vector<Factor> expected;
    };
    // A set of every factor in `allFactors`, so the first case ranks them all.
    const std::set<Factor> every(allFactors.begin(), allFactors.end());
    const Case cases[] = {
        {"every factor", every, 8,
         {F::malwareDetected, F::appsToUpdate, F::outOfDiskSpace, F::noFullDiskAccess, F::noSmartVimaRecently,
          F::unusedApps, F::trashOverfill, F::uptime}},
        {"equal points by name", {F::uptime, F::trashOverfill, F::malwareDetected}, 3,
         {F::malwareDetected, F::trashOverfill, F::uptime}},
        {"five, the best three",
         {F::uptime, F::unusedApps, F::outOfDiskSpace, F::noFullDiskAccess, F::trashOverfill},
         3,
         {F::outOfDiskSpace, F::noFullDiskAccess, F::unusedApps}},
        {"limit 0", every, 0, {}},
        {"none", {}, 3, {}},
    };
    // `ranked` returns an ordered vector, so both the choice of factors and their order are
    // checked.
    for (const Case& c : cases) EXPECT_EQ(SmartText::ranked(c.factors, c.limit), c.expected) << c.name;
    // The points line uses U+2212, the same minus sign the presenter shows.
    EXPECT_EQ(SmartText::pointsLine(F::malwareDetected), "\u2212100");
    EXPECT_EQ(SmartText::pointsLine(F::uptime), "\u22125");
}

TEST(SmartText, RecommendationsOnlyWhileTheSettingIsOnAndTheReportHasFactors) {
    Smart s;
    // Four ways to get no list: no report, a report whose factors are unset, a report with an
    // empty factor set, and the setting turned off. Only a report holding factors, with the
    // setting on, gives one.
    EXPECT_TRUE(SmartText::recommendations(*s.model, 3).empty());
    HealthReport r;
    s.model->setReport(r);
    EXPECT_TRUE(SmartText::recommendations(*s.model, 3).empty());
    r.factors = std::set<Factor>{};
    s.model->setReport(r);
    EXPECT_TRUE(SmartText::recommendations(*s.model, 3).empty());
    r.factors = std::set<Factor>{Factor::uptime};
    s.model->setReport(r);
    EXPECT_EQ(SmartText::recommendations(*s.model, 3), std::vector<Factor>{Factor::uptime});
    // Written through the fixture's store, and read by the very next call with no events
    // processed.
    s.f.settings->set(QStringLiteral("recommendations"), false);
    EXPECT_TRUE(SmartText::recommendations(*s.model, 3).empty());
}

TEST(SmartText, EachFactorsAdviceInEnglishAndKorean) {
    struct Case {
        Factor factor;
        const char* sentenceEn;
        const char* buttonKo;
        SmartText::AdviceAction action;
        std::optional<Place> place;
    };
    using A = SmartText::AdviceAction;
    // Each factor's English sentence, Korean button, action and place. Only the go action names a
    // place; the other actions carry none.
    const Case cases[] = {
        {Factor::malwareDetected, "Remove the threats found on this Mac", "검토", A::go, Place::checkup},
        {Factor::outOfDiskSpace, "Free up disk space: less than 100 GB is left", "정리", A::go, Place::cleanup},
        {Factor::appsToUpdate, "Update your apps", "업데이트", A::go, Place::apps},
        {Factor::unusedApps, "Remove apps you have not opened in 6 months", "검토", A::go, Place::apps},
        {Factor::noFullDiskAccess, "Allow Full Disk Access to find more", "허용", A::openSettings, std::nullopt},
        // Going to Smart Vima from its own intro would do nothing.
        {Factor::noSmartVimaRecently, "Run Smart Vima: it has been more than a week", "실행", A::startSmartVima,
         std::nullopt},
        {Factor::trashOverfill, "Empty the Trash: it holds more than 2 GB", "검토", A::go, Place::cleanup},
        {Factor::uptime, "Restart your Mac: it has been on for over a week", "방법", A::restartHowTo, std::nullopt},
    };
    for (const Case& c : cases) {
        Lang::setForced(std::string("en"));
        const SmartText::Advice en = SmartText::advice(c.factor);
        EXPECT_EQ(en.sentence, c.sentenceEn);
        EXPECT_EQ(en.action, c.action) << c.sentenceEn;
        EXPECT_EQ(en.place, c.place) << c.sentenceEn;
        Lang::setForced(std::string("ko"));
        // The language is switched before this call, so the button is chosen in Korean.
        EXPECT_EQ(SmartText::advice(c.factor).button, c.buttonKo) << c.sentenceEn;
    }
    // The loop ends with Korean still forced, so this sentence comes out in Korean.
    EXPECT_EQ(SmartText::advice(Factor::uptime).sentence, "맥을 다시 시작하세요: 일주일 넘게 켜져 있습니다");
    Lang::setForced(std::nullopt);
}
