/*
 * Tests the text and small decisions behind the checkup screen: progress and hero sentences, row
 * order and icons, OS update lines, ignore end times, threat card wording, pattern credits,
 * privacy and permission summaries, and a set toggle. Most cases go through expectBoth, which
 * forces English, then Korean, asks the producer for its text each time, and then clears the
 * forced language. scored builds a HealthReport whose counts agree with its results list, and each
 * hero case copies and adjusts one. Two tests change process-wide state: a temporary home
 * directory and the TZ variable. Both put that state back before they end.
 */
#include "screens/protection/CheckupText.h"

#include <ctime>
#include <cstdlib>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ReportBuilder.h"
#include "design/DisplayText.h"
#include "foundation/Localization.h"

using namespace CheckupText;
using std::chrono::system_clock;

namespace {

// Each case is checked in English and in Korean.
struct Bilingual {
    // Expected text with the language forced to "en"; ko is the text expected under "ko".
    std::string en;
    std::string ko;
};

// said is called once per language, after that language is forced, so it must build its text
// inside the call. A string captured beforehand would carry only one language. EXPECT_EQ does not
// return early, so the reset to std::nullopt still runs after a mismatch and later tests get the
// default language.
template <typename F>
void expectBoth(const Bilingual& want, F&& said) {
    Lang::setForced("en");
    EXPECT_EQ(said(), want.en);
    Lang::setForced("ko");
    EXPECT_EQ(said(), want.ko);
    Lang::setForced(std::nullopt);
}

// Makes a report whose passed and failed counts match its results: passed results get ids p0, p1,
// … and failed ones f0, f1, …, so scored(30, 2) holds 32 results. Hero expectations that count
// checks rely on that list size.
HealthReport scored(int passed, int failed, int score = 80) {
    HealthReport report;
    report.score = score;
    report.passed = passed;
    report.failed = failed;
    for (int i = 0; i < passed; ++i) report.results.push_back(result("p" + std::to_string(i), CheckStatus::pass));
    for (int i = 0; i < failed; ++i) report.results.push_back(result("f" + std::to_string(i), CheckStatus::fail));
    // Set to zero so the hero has no ignored-check clause unless a case raises the count.
    report.ignoredCount = 0;
    return report;
}

}  // namespace

// The cases show the rule. While checked is below total, or the stage is empty, the counted
// sentence appears, even for 0 of 0. Once checked reaches total and a stage is given, the stage
// string comes back as it is in both languages, untranslated.
TEST(CheckupText, ProgressCountsRulesUntilTheLastThenShowsTheStage) {
    struct Case {
        int checked, total;
        std::string stage;
        Bilingual want;
    } const cases[] = {
        {12, 80, "Looking for threats", {"Reading settings: 12 of 80 checked", "설정을 읽는 중: 80개 중 12개 확인"}},
        {80, 80, "Looking for threats", {"Looking for threats", "Looking for threats"}},
        {0, 0, "Reading permissions", {"Reading permissions", "Reading permissions"}},
        {1234, 2000, "", {"Reading settings: 1234 of 2000 checked", "설정을 읽는 중: 2000개 중 1234개 확인"}},
        {0, 0, "", {"Reading settings: 0 of 0 checked", "설정을 읽는 중: 0개 중 0개 확인"}},
    };
    // The lambda captures c by reference, so each call reads the current case.
    for (const Case& c : cases) expectBoth(c.want, [&] { return progress(c.checked, c.total, c.stage); });
}

TEST(CheckupText, HeroSentenceJoinsMalwarePassFixNotRunIgnoredAndDate) {
    HealthReport plain = scored(30, 2);
    // A fixed instant keeps the date clause the same from run to run; the loop below builds that
    // clause with day() instead of writing it out.
    plain.generatedAt = system_clock::from_time_t(1'780'000'000);

    HealthReport threats = plain;
    threats.failed = 1;
    // Only the two malware matches reach the hero's count; the tool match adds nothing to the
    // expected sentence.
    threats.threats = scan(ThreatScan::State::ran, {match("a", ThreatKind::malware, "/x/a"),
                                                    match("b", ThreatKind::malware, "/x/b"),
                                                    match("t", ThreatKind::tool, "/x/t")});
    // One match switches to the singular wording, and with failed at 0 the "setting also needs
    // attention" clause drops out.
    HealthReport oneMalware = plain;
    oneMalware.failed = 0;
    oneMalware.threats = scan(ThreatScan::State::ran, {match("a", ThreatKind::malware, "/x/a")});
    // A scan stopped early still found its match: the hero says so, as the
    // card lists it and the main button removes it.
    HealthReport stopped = plain;
    // failed goes to 0 so that the only extra clause in the expected text comes from the stopped
    // scan; it shows as 1 of 33 checks that could not run, against 32 results.
    stopped.failed = 0;
    stopped.threats = scan(ThreatScan::State::stopped, {match("a", ThreatKind::malware, "/x/a")});

    HealthReport notRunIgnored = plain;
    // needsAdmin plus errors gives the 3 checks that could not run, out of the 32 results; the
    // ignored count adds its own plural clause after that.
    notRunIgnored.needsAdmin = 2;
    notRunIgnored.errors = 1;
    notRunIgnored.ignoredCount = 3;
    HealthReport oneIgnored = plain;
    // A count of one picks the singular form, "1 check is ignored".
    oneIgnored.ignoredCount = 1;

    struct Case {
        const HealthReport* report;
        Bilingual want;
    } const cases[] = {
        {&plain, {"30 pass, 2 to fix.", "통과 30개, 조치 2개."}},
        {&threats,
         {"2 files on this Mac match known Mac malware patterns. 1 setting also needs attention. 30 pass, 1 to fix.",
          "이 맥의 파일 2개가 알려진 맥 악성 프로그램 패턴과 일치합니다. 설정 1개도 확인해야 합니다. 통과 30개, 조치 1개."}},
        {&oneMalware,
         {"A file on this Mac matches a known Mac malware pattern. 30 pass, 0 to fix.",
          "이 맥의 파일 1개가 알려진 맥 악성 프로그램 패턴과 일치합니다. 통과 30개, 조치 0개."}},
        {&stopped,
         {"A file on this Mac matches a known Mac malware pattern. 30 pass, 0 to fix. 1 of 33 checks could not run.",
          "이 맥의 파일 1개가 알려진 맥 악성 프로그램 패턴과 일치합니다. 통과 30개, 조치 0개. 33개 중 1개는 확인하지 못했습니다."}},
        {&notRunIgnored,
         {"30 pass, 2 to fix. 3 of 32 checks could not run. 3 checks are ignored.",
          "통과 30개, 조치 2개. 32개 중 3개는 확인하지 못했습니다. 무시한 점검 3개."}},
        {&oneIgnored, {"30 pass, 2 to fix. 1 check is ignored.", "통과 30개, 조치 2개. 무시한 점검 1개."}},
    };
    for (const Case& c : cases) {
        Lang::setForced("en");
        // day() runs after each language is forced because its output differs by language. The
        // English clause puts "Checked" before the date, while the Korean one puts the date first.
        const std::string dayEn = day(c.report->generatedAt, true);
        EXPECT_EQ(heroSentence(*c.report, false, ""), c.want.en + " Checked " + dayEn + ".");
        Lang::setForced("ko");
        const std::string dayKo = day(c.report->generatedAt, true);
        EXPECT_EQ(heroSentence(*c.report, false, ""), c.want.ko + " " + dayKo + " 점검.");
    }
    Lang::setForced(std::nullopt);
    // With the second argument true, the third string comes back with a full stop added and
    // nothing else: no counts and no date, and the same text in both languages.
    expectBoth({"Reading settings: 3 of 9 checked.", "Reading settings: 3 of 9 checked."},
               [&] { return heroSentence(plain, true, "Reading settings: 3 of 9 checked"); });
}

TEST(CheckupText, WithoutAScoreTheSentenceSaysWhy) {
    HealthReport allIgnored;
    // The fifth argument marks the result ignored, matching ignoredCount 1, so every check that
    // ran is ignored.
    allIgnored.results = {result("a", CheckStatus::pass, RuleCategory::system, Severity::low, true)};
    allIgnored.ignoredCount = 1;

    HealthReport errors;
    errors.results = {result("a", CheckStatus::needsAdmin), result("b", CheckStatus::error)};
    // One result needs an administrator and the other timed out, and the expected text explains
    // only the timeout after the count of checks that could not run.
    errors.results[1].notRun = NotRun::timeout;
    errors.needsAdmin = 1;
    errors.errors = 1;
    errors.ignoredCount = 0;

    HealthReport adminOnly;
    adminOnly.results = {result("a", CheckStatus::needsAdmin)};
    // A single admin-only result gives the singular "The check could not run" in English, followed
    // by the administrator explanation.
    adminOnly.needsAdmin = 1;

    // A report with no results reads as none of 0 checks, with no reason sentence after it.
    HealthReport empty;

    struct Case {
        const HealthReport* report;
        Bilingual want;
    } const cases[] = {
        {&allIgnored,
         {"Every check that ran is ignored, so there is no score. Stop ignoring one to see it scored.",
          "실행한 점검을 모두 무시해 점수가 없습니다. 하나라도 다시 켜면 점수에 들어갑니다."}},
        {&errors,
         {"None of the 2 checks could run, so there is no score. The check did not answer within 15 seconds, so it "
          "was stopped.",
          "점검 2개가 모두 실행되지 못해 점수가 없습니다. 검사가 15초 안에 응답하지 않아 중단되었습니다."}},
        {&adminOnly,
         {"The check could not run, so there is no score. Only an administrator can read this setting, and "
          "Kelvra Vima does not ask for that.",
          "점검 1개가 모두 실행되지 못해 점수가 없습니다. 이 설정은 관리자만 읽을 수 있으며, Kelvra Vima는 관리자 권한을 "
          "요청하지 않습니다."}},
        {&empty, {"None of the 0 checks could run, so there is no score.", "점검 0개가 모두 실행되지 못해 점수가 없습니다."}},
    };
    for (const Case& c : cases) expectBoth(c.want, [&] { return heroSentence(*c.report, false, ""); });
}

TEST(CheckupText, HeroLookFollowsTheGrade) {
    struct Case {
        std::optional<Grade> grade;
        Look want;
    } const cases[] = {
        {Grade::excellent, {"shield-check", Tone::good}}, {Grade::good, {"shield-check", Tone::good}},
        {Grade::fair, {"triangle-alert", Tone::warn}},    {Grade::weak, {"triangle-alert", Tone::warn}},
        {std::nullopt, {"triangle-alert", Tone::warn}},   {Grade::atRisk, {"circle-x", Tone::bad}},
    };
    // Excellent and good share the good shield. Fair, weak and a missing grade share the warning
    // triangle, and only atRisk gets the bad cross.
    for (const Case& c : cases) EXPECT_EQ(heroLook(c.grade), c.want);
    // The expected strings are built before expectBoth runs, so each lambda, called on the spot,
    // forces its own language to fetch the grade word. The members are set in order, en then ko,
    // and expectBoth clears the forced language at the end.
    expectBoth({"Score 95, " + [] { Lang::setForced("en"); return word(Grade::excellent); }(),
                "점수 95, " + [] { Lang::setForced("ko"); return word(Grade::excellent); }()},
               [] { return spoken(95, Grade::excellent); });
}

TEST(CheckupText, OwnStatusReadsTheAutostartEntry) {
    // The process id in the name keeps parallel runs from sharing one directory.
    const std::filesystem::path home = std::filesystem::temp_directory_path() / ("kv-own-" + std::to_string(getpid()));
    // Clearing first stops a leftover from an earlier run from deciding the first expectation.
    std::filesystem::remove_all(home);
    // With no autostart directory at all, the answer is false.
    EXPECT_FALSE(registeredAtLogin(home));
    std::filesystem::create_directories(home / ".config/autostart");
    const auto write = [&](const std::string& body) {
        // std::ofstream truncates on open, so each write replaces the whole entry.
        std::ofstream(home / ".config/autostart/kelvra-vima.desktop") << body;
    };
    // An entry without a Hidden key counts as registered.
    write("[Desktop Entry]\nType=Application\nExec=\"/opt/kv\"\n");
    EXPECT_TRUE(registeredAtLogin(home));
    // Hidden=true turns the same entry into not registered.
    write("[Desktop Entry]\nType=Application\nHidden=true\n");
    EXPECT_FALSE(registeredAtLogin(home));
    // A pipe in the entry's place starts nothing and keeps no one waiting.
    std::filesystem::remove(home / ".config/autostart/kelvra-vima.desktop");
    // ASSERT_EQ ends the test if the FIFO cannot be made, since the check after it would then test
    // nothing.
    ASSERT_EQ(::mkfifo((home / ".config/autostart/kelvra-vima.desktop").c_str(), 0600), 0);
    EXPECT_FALSE(registeredAtLogin(home));
    std::filesystem::remove_all(home);
    // ownStatus only picks one of two fixed sentences from its flag; it reads no files.
    expectBoth({"Kelvra Vima is registered to open at login.", "Kelvra Vima가 로그인할 때 열리도록 등록되어 있습니다."},
               [] { return ownStatus(true); });
    expectBoth({"Kelvra Vima itself is not registered to start at login and has no background helper.",
                "Kelvra Vima는 로그인할 때 시작하도록 등록되어 있지 않고, 백그라운드 도우미도 없습니다."},
               [] { return ownStatus(false); });
}

TEST(CheckupText, RowsSortFailAdminErrorPassThenIgnoredAndCount) {
    const std::vector<RuleResult> results = {
        result("pass1", CheckStatus::pass),
        result("error1", CheckStatus::error),
        result("other", CheckStatus::fail, RuleCategory::network),
        result("lowFail", CheckStatus::fail, RuleCategory::system, Severity::low),
        result("ignoredFail", CheckStatus::fail, RuleCategory::system, Severity::high, true),
        result("admin1", CheckStatus::needsAdmin),
        result("highFail", CheckStatus::fail, RuleCategory::system, Severity::high),
        result("pass2", CheckStatus::pass),
    };
    std::vector<std::string> ids;
    // Filtering on the system category drops the network "other" row. Fails come first, then
    // admin, error and pass, and ignored rows go last whatever their status.
    const std::vector<RuleResult> rows = sortedRows(results, RuleCategory::system);
    for (const RuleResult& row : rows) ids.push_back(row.id());
    // lowFail stays ahead of highFail, in input order, so severity does not change the order of
    // fails here; it changes only their icon below.
    EXPECT_EQ(ids, (std::vector<std::string>{"lowFail", "highFail", "admin1", "error1", "pass1", "pass2",
                                             "ignoredFail"}));
    // A low-severity fail gets the warning icon and a high-severity one the bad cross, while admin
    // and ignored rows stay neutral.
    EXPECT_EQ(rowLook(rows[0]), (Look{"circle-alert", Tone::warn}));
    EXPECT_EQ(rowLook(rows[1]), (Look{"circle-x", Tone::bad}));
    EXPECT_EQ(rowLook(rows[2]), (Look{"lock", Tone::neutral}));
    EXPECT_EQ(rowLook(rows[6]), (Look{"eye-off", Tone::neutral}));

    struct Case {
        std::vector<RuleResult> rows;
        Bilingual want;
    } const cases[] = {
        {rows, {"2 of 6 pass, 1 ignored", "6개 중 2개 통과, 무시 1개"}},
        {{}, {"0 of 0 pass", "0개 중 0개 통과"}},
        {{result("a", CheckStatus::pass), result("b", CheckStatus::pass)}, {"2 of 2 pass", "2개 중 2개 통과"}},
    };
    // The ignored row is left out of both numbers: 7 rows give "2 of 6 pass" plus the ignored
    // clause. With none ignored, that clause is absent.
    for (const Case& c : cases) expectBoth(c.want, [&] { return countLine(c.rows); });
}

TEST(CheckupText, NistLineAndMacOSRow) {
    // No reference gives an empty string, not a bare "NIST".
    EXPECT_EQ(nistLine(std::nullopt), "");
    NistRef nist;
    nist.rule = "os_gatekeeper_enable";
    EXPECT_EQ(nistLine(nist), "NIST os_gatekeeper_enable");
    nist.cce = {"CCE-1", "CCE-2"};
    // Only the first CCE id is shown, after a middle dot; a second one adds nothing.
    EXPECT_EQ(nistLine(nist), "NIST os_gatekeeper_enable · CCE-1");

    struct Case {
        OSUpdateStatus status;
        Tone tone;
        Bilingual want;
    } const cases[] = {
        {{OSUpdateState::upToDate, "14.5", "14.5", std::nullopt}, Tone::good,
         {"macOS 14.5 is the latest release", "macOS 14.5는 최신 버전입니다"}},
        {{OSUpdateState::updateAvailable, "14.4", "14.5", std::nullopt}, Tone::bad,
         {"macOS 14.5 is available and this Mac has 14.4", "macOS 14.5를 설치할 수 있습니다. 지금은 14.4입니다"}},
        {{OSUpdateState::newerThanFeed, "15.1", "15.0", std::nullopt}, Tone::good,
         {"macOS 15.1 is newer than the latest public release (15.0)", "macOS 15.1는 최신 공개 버전(15.0)보다 높습니다"}},
        {{OSUpdateState::unknown, "14.5", std::nullopt, std::nullopt}, Tone::neutral,
         {"Could not compare macOS 14.5 with the latest release", "macOS 14.5를 최신 버전과 비교하지 못했습니다"}},
        // An unknown version leaves no gap in the sentence.
        {{OSUpdateState::updateAvailable, "14.4", std::nullopt, std::nullopt}, Tone::bad,
         {"A newer macOS is available and this Mac has 14.4", "새 macOS를 설치할 수 있습니다. 지금은 14.4입니다"}},
        {{OSUpdateState::unknown, "", std::nullopt, std::nullopt}, Tone::neutral,
         {"Could not compare this Mac's macOS with the latest release", "이 맥의 macOS를 최신 버전과 비교하지 못했습니다"}},
    };
    // Each state maps to one tone: up to date and newer than the feed are good, an update
    // available is bad, and unknown is neutral.
    for (const Case& c : cases) {
        EXPECT_EQ(osTone(c.status.state), c.tone);
        expectBoth(c.want, [&] { return osSentence(c.status); });
    }
    // The host passed in appears in the sentence as given, and twice in the Korean version.
    expectBoth({"The latest version number comes from api.example.test, which copies it from the public macadmins "
                "SOFA feed.",
                "최신 버전 번호는 api.example.test에서 받으며, api.example.test는 공개된 macadmins SOFA 피드에서 "
                "가져옵니다."},
               [] { return osSource("api.example.test"); });
}

TEST(CheckupText, IgnoreEndsAtTheNextMidnightOrAfterItsSpan) {
    // A zone whose clocks go back on 26 October 2025 at 03:00, making that
    // day 25 hours long.
    const char* before = std::getenv("TZ");
    // getenv's pointer may be overwritten by the setenv call below, so the old value is copied
    // first.
    const std::string saved = before ? before : "";
    setenv("TZ", "Europe/Berlin", 1);
    // tzset makes mktime and the code under test use the new zone.
    tzset();
    const auto local = [](int year, int month, int dayOfMonth, int hour, int minute) {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = dayOfMonth;
        t.tm_hour = hour;
        t.tm_min = minute;
        // -1 lets mktime decide whether daylight time applies at that local time.
        t.tm_isdst = -1;
        return system_clock::from_time_t(std::mktime(&t));
    };
    using std::chrono::minutes;
    using std::chrono::hours;
    struct Case {
        system_clock::time_point now;
        system_clock::time_point want;
    } const cases[] = {
        {local(2025, 3, 10, 23, 50), local(2025, 3, 10, 23, 50) + minutes(10)},
        {local(2025, 3, 10, 0, 10), local(2025, 3, 11, 0, 0)},
        // On the long day now + 24 hours is still 26 October at 23:10 and its
        // midnight lies behind: the end must be the 27th.
        {local(2025, 10, 26, 0, 10), local(2025, 10, 27, 0, 0)},
        {local(2025, 10, 26, 0, 10) + hours(24), local(2025, 10, 27, 0, 0)},
    };
    // untilTomorrow ends at the next local midnight, not after a fixed span. The first case is ten
    // minutes ahead and the second nearly 24 hours. The fourth starts at 23:10 on the long day and
    // ends 50 minutes later.
    for (const Case& c : cases) EXPECT_EQ(ignoreEnd(IgnoreFor::untilTomorrow, c.now), c.want);
    const auto now = local(2025, 3, 10, 12, 0);
    // The fixed spans are exact elapsed seconds (24 × 3600, then 3 and 7 times that), so a clock
    // change never stretches them.
    EXPECT_EQ(ignoreEnd(IgnoreFor::oneDay, now), now + std::chrono::seconds(86'400));
    EXPECT_EQ(ignoreEnd(IgnoreFor::threeDays, now), now + std::chrono::seconds(259'200));
    EXPECT_EQ(ignoreEnd(IgnoreFor::oneWeek, now), now + std::chrono::seconds(604'800));
    // forGood has no end time, so the result is std::nullopt.
    EXPECT_EQ(ignoreEnd(IgnoreFor::forGood, now), std::nullopt);
    // The earlier TZ is restored, or removed if there was none, so later tests see the zone they
    // started with.
    if (before)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    const Bilingual titles[] = {{"Until tomorrow", "내일까지"}, {"For 1 day", "1일 동안"}, {"For 3 days", "3일 동안"},
                                {"For 1 week", "1주 동안"},     {"Forever", "영구히"}};
    // The cast assumes the five options are numbered 0 to 4 in the same order as titles.
    for (int i = 0; i < 5; ++i) expectBoth(titles[i], [&] { return title(static_cast<IgnoreFor>(i)); });
}

TEST(CheckupText, ThreatCardTexts) {
    // One scan object is reused, and each case overwrites all three fields it reads.
    ThreatScan s = scan(ThreatScan::State::ran);
    struct Case {
        std::int64_t read;
        bool downloads;
        std::int64_t unreadable;
        Bilingual want;
    } const cases[] = {
        {1500, false, 0,
         {"Read 1500 files of startup programs, extensions and folders.",
          "시작 프로그램, 확장 프로그램, 폴더의 파일 1500개를 읽었습니다."}},
        {1500, true, 3,
         {"Read 1500 files of startup programs, extensions and folders, including Downloads; 3 could not be opened.",
          "시작 프로그램, 확장 프로그램, 폴더의 파일 1500개를 읽었습니다(다운로드 폴더 포함). 3개는 열지 못했습니다."}},
        {1, false, 0,
         {"Read 1 file of startup programs, extensions and folders.",
          "시작 프로그램, 확장 프로그램, 폴더의 파일 1개를 읽었습니다."}},
    };
    for (const Case& c : cases) {
        s.read = c.read;
        s.downloads = c.downloads;
        s.unreadable = c.unreadable;
        // A count of 1 gives the singular "file". The Downloads clause and the unopened count
        // appear only when set, and they join with a semicolon in English.
        expectBoth(c.want, [&] { return scopeSentence(s); });
    }
    expectBoth({"1200 public patterns", "공개 패턴 1200개"}, [] { return patternCount(1200); });
    const ThreatMatch malware = match("OSX_Atomic", ThreatKind::malware, "/Users/a/x");
    const ThreatMatch tool = match("Chainbreaker", ThreatKind::tool, "/Users/a/y");
    expectBoth({"Matches known Mac malware: Family OSX_Atomic", "알려진 맥 악성 프로그램과 일치: Family OSX_Atomic"},
               [&] { return matchSentence(malware); });
    expectBoth({"A tool that can read private data: Family Chainbreaker", "개인 데이터를 읽을 수 있는 도구: Family Chainbreaker"},
               [&] { return matchSentence(tool); });
    // Other languages have their own wording too; expectBoth covers only English and Korean, so
    // German is checked here by hand and then cleared.
    Lang::setForced("de");
    EXPECT_EQ(matchSentence(malware), "Entspricht bekannter Mac-Schadsoftware: Family OSX_Atomic");
    Lang::setForced(std::nullopt);
    expectBoth({"Pattern OSX_Atomic, from BinaryAlert.", "패턴 OSX_Atomic, 출처 BinaryAlert."},
               [&] { return patternLine(malware); });
    HomepageFinding finding;
    finding.browser = "Chrome";
    finding.field = "search";
    finding.domain = "bad.test";
    // The field value "search" does not appear in this sentence; only the browser and domain do.
    expectBoth({"Chrome opens a known hijacker: bad.test", "Chrome이(가) 알려진 하이재커를 엽니다: bad.test"},
               [&] { return homepageSentence(finding); });
    const struct {
        std::string field;
        Bilingual want;
    } labels[] = {{"search", {"Search engine", "검색 엔진"}},
                  {"startup", {"Start page", "시작 페이지"}},
                  {"homepage", {"Home page", "홈페이지"}},
                  {"newtab", {"Home page", "홈페이지"}}};
    // "homepage" and "newtab" share the same label.
    for (const auto& l : labels) expectBoth(l.want, [&] { return fieldLabel(l.field); });
}

TEST(CheckupText, EveryMatchCountsWhateverTheScanState) {
    const std::vector<ThreatMatch> found = {match("EICAR_Test_File", ThreatKind::tool, "/e"),
                                            match("t", ThreatKind::tool, "/t"), match("m", ThreatKind::malware, "/m")};
    for (ThreatScan::State state : {ThreatScan::State::ran, ThreatScan::State::stopped, ThreatScan::State::timedOut,
                                    ThreatScan::State::failed, ThreatScan::State::noEngine}) {
        // Whatever the scan state, all three matches are counted and put in a fixed order. The
        // test-file rule comes first in the input and still ends up last.
        const std::vector<ThreatMatch> counted = countedMatches(scan(state, found));
        ASSERT_EQ(counted.size(), 3u);
        EXPECT_EQ(counted[0].rule, "m");  // malware, then tools, then the test file
        EXPECT_EQ(counted[1].rule, "t");
        EXPECT_EQ(counted[2].rule, "EICAR_Test_File");
    }
}

// A scan that failed in part kept what the rest of it found: the card says
// which part failed beside those matches, never that the matcher could not
// start at all.
TEST(CheckupText, AScanThatFailedInPartIsToldApartFromOneThatNeverStarted) {
    // A stopped scan and a scan that never started share this sentence.
    const Bilingual notCompared = {"Startup programs were not compared with known threats",
                                   "시작 프로그램을 알려진 위협과 비교하지 못했습니다"};
    const Bilingual partly = {"Part of the known-threat check failed", "알려진 위협 검사의 일부가 실패했습니다"};
    const std::string failure = "the pattern matcher failed: status 2";
    const std::vector<ThreatMatch> found = {match("m", ThreatKind::malware, "/m")};
    struct Case {
        const char* name;
        ThreatScan::State state;
        std::int64_t read;
        std::vector<ThreatMatch> matches;
        std::optional<std::string> detail;
        Bilingual sentence;
        Bilingual reason;
    } const cases[] = {
        {"ran", ThreatScan::State::ran, 40, found, std::nullopt, {"", ""}, {"", ""}},
        {"never started", ThreatScan::State::failed, 0, {}, std::string("the scan's own folder could not be made"),
         notCompared,
         {"The pattern matcher could not start on this Mac.", "이 Mac에서 패턴 검사기를 시작하지 못했습니다."}},
        {"failed in part, matches kept", ThreatScan::State::failed, 40, found, failure, partly,
         {"Part of the scan failed: the pattern matcher failed: status 2. The threats below were found in the rest.",
          "검사 일부가 실패했습니다: the pattern matcher failed: status 2. 아래 위협은 나머지에서 찾았습니다."}},
        {"failed in part, nothing found", ThreatScan::State::failed, 40, {}, failure, partly,
         {"Part of the scan failed: the pattern matcher failed: status 2. Nothing in the rest matched a known threat.",
          "검사 일부가 실패했습니다: the pattern matcher failed: status 2. 나머지에서는 알려진 위협과 일치하는 항목이 "
          "없었습니다."}},
        {"failed in part, no detail kept", ThreatScan::State::failed, 0, found, std::nullopt, partly,
         {"Part of the scan failed. The threats below were found in the rest.",
          "검사 일부가 실패했습니다. 아래 위협은 나머지에서 찾았습니다."}},
        {"stopped with matches", ThreatScan::State::stopped, 40, found, std::nullopt, notCompared,
         {"The known-threat check was stopped before it finished.", "알려진 위협 검사가 끝나기 전에 중단되었습니다."}},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the case name to any failure inside this loop iteration.
        SCOPED_TRACE(c.name);
        // As the cases show, a failed scan reads as partial when it read files or kept matches.
        // Only read 0 with no matches gives the never-started text, and that text leaves out the
        // detail.
        ThreatScan s = scan(c.state, c.matches);
        s.read = c.read;
        s.detail = c.detail;
        expectBoth(c.sentence, [&] { return unfinishedSentence(s); });
        // reason() returns an optional, and an absent reason is compared as the empty string.
        expectBoth(c.reason, [&] { return s.reason().value_or(""); });
    }
}

// The test file is shown as what it is, with its own words where a threat
// type's would be, whichever kind its index entry names; the hero counts it
// as no malware.
TEST(CheckupText, TheTestFileIsToldAsAHarmlessFilePlantedToCheckTheScan) {
    // Both kinds are tried, so the test-file wording cannot depend on which kind the index names.
    for (ThreatKind kind : {ThreatKind::tool, ThreatKind::malware}) {
        const ThreatMatch test = match("EICAR_Test_File", kind, "/Users/a/Downloads/eicar.com");
        expectBoth({"A test file planted to check the scan: Family EICAR_Test_File",
                    "검사를 확인하려고 둔 테스트 파일: Family EICAR_Test_File"},
                   [&] { return matchSentence(test); });
        expectBoth({"Test File", "테스트 파일"}, [&] { return matchTag(test); });
        expectBoth({"A harmless file made to check that a malware scan works. Finding it shows the scan reads the "
                    "files there.",
                    "악성 코드 검사가 제대로 되는지 확인하려고 만든 해롭지 않은 파일입니다. 이 파일을 찾았다면 검사가 "
                    "그곳의 파일을 읽는다는 뜻입니다."},
                   [&] { return matchDetail(test); });
        expectBoth({"It cannot run or change anything. Move it to the Trash once the test is done.",
                    "실행되거나 무엇을 바꿀 수 없습니다. 시험이 끝나면 휴지통으로 옮기세요."},
                   [&] { return matchAdvice(test); });

        HealthReport report = scored(30, 0);
        report.generatedAt = system_clock::from_time_t(1'780'000'000);
        report.threats = scan(ThreatScan::State::ran, {test});
        Lang::setForced("en");
        // With the test file as the only match, the hero has no malware sentence and reads like a
        // report without threats.
        EXPECT_EQ(heroSentence(report, false, ""), "30 pass, 0 to fix. Checked " + day(report.generatedAt, true) + ".");
        Lang::setForced(std::nullopt);
    }
    // A threat keeps its type's words.
    const ThreatMatch tool = match("Chainbreaker", ThreatKind::tool, "/Users/a/y");
    // An ordinary threat keeps its type's words; for this rule that type is stealer, as the
    // matchDetail comparison below confirms.
    expectBoth({"Stealer", "정보 탈취"}, [&] { return matchTag(tool); });
    Lang::setForced("en");
    EXPECT_EQ(matchDetail(tool), detail(ThreatType::stealer));
    // Only the first 20 characters are pinned, so the rest of the advice can change without
    // breaking this test.
    EXPECT_EQ(matchAdvice(tool).substr(0, 20), "Tools like this are ");
    Lang::setForced(std::nullopt);
}

// The pattern texts name the sources of the index loaded, and Apple's rules
// only where the scanner has them.
TEST(CheckupText, ThePatternTextsNameWhatTheScanUses) {
    const auto rule = [](std::string source) {
        ThreatRule made;
        made.rule = "r";
        made.source = std::move(source);
        return made;
    };
    const std::vector<ThreatRule> index = {rule("Kelvra Vima"), rule("Neo23x0/signature-base yara/apt_apt32.yar"),
                                           rule("airbnb/binaryalert rules/public/a.yara"),
                                           rule("airbnb/binaryalert rules/public/b.yara"),
                                           rule("100DaysofYARA/2024 x/y.yar")};
    // Each source becomes its repository part, and duplicates merge, so two entries from one
    // repository give one name. The list is sorted without regard to case; byte order would put
    // the capitalised names ahead of the lowercase one.
    const std::vector<std::string> sources = ruleSources(index);
    EXPECT_EQ(sources, (std::vector<std::string>{"100DaysofYARA/2024", "airbnb/binaryalert", "Kelvra Vima",
                                                 "Neo23x0/signature-base"}));
    // An empty index gives an empty list.
    EXPECT_EQ(ruleSources({}), std::vector<std::string>{});

    struct Case {
        std::vector<std::string> sources;
        bool system;
        Bilingual credit;
        Bilingual list;
        // Only the last case sets this; it adds a closing note about the refused update.
        bool refused = false;
    } const cases[] = {
        {sources, false, {"Patterns from 4 rule sources", "규칙 출처 4곳의 패턴"},
         {"This compares files with 97 open patterns of known Mac malware and password-reading tools (100DaysofYARA/2024, "
          "airbnb/binaryalert, Kelvra Vima, Neo23x0/signature-base). It is a short public list, not an antivirus.",
          "알려진 맥 악성 프로그램과 암호를 읽는 도구의 공개 패턴 97개와 파일을 비교합니다(100DaysofYARA/2024, "
          "airbnb/binaryalert, Kelvra Vima, Neo23x0/signature-base). 짧은 공개 목록이며 백신이 아닙니다."}},
        {{"airbnb/binaryalert"}, true, {"Patterns from 1 rule source and XProtect", "규칙 출처 1곳과 XProtect의 패턴"},
         {"This compares files with 97 open patterns of known Mac malware and password-reading tools "
          "(airbnb/binaryalert, XProtect). It is a short public list, not an antivirus; macOS XProtect also checks "
          "apps when they open.",
          "알려진 맥 악성 프로그램과 암호를 읽는 도구의 공개 패턴 97개와 파일을 비교합니다(airbnb/binaryalert, "
          "XProtect). 짧은 공개 목록이며 백신이 아닙니다. 앱을 열 때는 macOS XProtect도 검사합니다."}},
        {{}, false, {"", ""},
         {"This compares files with 97 open patterns of known Mac malware and password-reading tools. It is a short "
          "public list, not an antivirus.",
          "알려진 맥 악성 프로그램과 암호를 읽는 도구의 공개 패턴 97개와 파일을 비교합니다. 짧은 공개 목록이며 백신이 "
          "아닙니다."}},
        // A stored update whose signature did not check: the sources named
        // are the shipped rules', and the note says why.
        {{"airbnb/binaryalert"}, false, {"Patterns from 1 rule source", "규칙 출처 1곳의 패턴"},
         {"This compares files with 97 open patterns of known Mac malware and password-reading tools "
          "(airbnb/binaryalert). It is a short public list, not an antivirus. The stored rule update was not used "
          "because its signature did not check; these are the rules that came with Kelvra Vima.",
          "알려진 맥 악성 프로그램과 암호를 읽는 도구의 공개 패턴 97개와 파일을 비교합니다(airbnb/binaryalert). 짧은 "
          "공개 목록이며 백신이 아닙니다. 저장된 규칙 업데이트는 서명이 확인되지 않아 쓰지 않았습니다. Kelvra Vima와 "
          "함께 온 규칙입니다."},
         true},
    };
    for (const Case& c : cases) {
        // The credit switches between singular and plural with the number of sources, and it is
        // empty when there are none. A true second argument adds the system rules by name.
        expectBoth(c.credit, [&] { return patternCredit(c.sources, c.system); });
        // The pattern count comes from the caller, here 97. The parenthesis is left out when there
        // are no sources and no system rules.
        expectBoth(c.list, [&] { return patternList(97, c.sources, c.system, c.refused); });
    }
}

TEST(CheckupText, PrivacyGroupsSortByteWiseAndSumTheirSizes) {
    const auto trace = [](std::string browser, PrivacyItem::Kind kind, std::int64_t bytes) {
        PrivacyItem item;
        item.browser = std::move(browser);
        item.kind = kind;
        item.bytes = bytes;
        return item;
    };
    const std::vector<PrivacyItem> items = {
        trace("macOS", PrivacyItem::Kind::recent, 0),
        trace("Safari", PrivacyItem::Kind::history, 1000),
        trace("Chrome", PrivacyItem::Kind::cookies, 200),
        trace("Safari", PrivacyItem::Kind::cookies, 24),
    };
    // Browser names merge their duplicates and sort byte-wise, so the lowercase "macOS" comes
    // after "Safari", unlike the case-free order of ruleSources.
    EXPECT_EQ(browsers(items), (std::vector<std::string>{"Chrome", "Safari", "macOS"}));
    // Safari's two items add up to 1000 + 24 = 1024; a browser whose only item is zero bytes gives
    // 0.
    EXPECT_EQ(browserBytes(items, "Safari"), 1024);
    EXPECT_EQ(browserBytes(items, "macOS"), 0);
}

TEST(CheckupText, PermissionSummaryCountsEveryAllowedGrant) {
    // The test needs the service list to hold at least two entries; at() throws otherwise.
    const std::string camera = Permissions::services().at(0).key;
    const std::string other = Permissions::services().at(1).key;
    PermissionScan scan;
    scan.state = PermissionScan::State::read;
    const auto grant = [](std::string service, std::string client, bool allowed) {
        AppPermission permission;
        permission.service = std::move(service);
        permission.client = std::move(client);
        permission.allowed = allowed;
        permission.appName = "App";
        return permission;
    };
    struct Case {
        std::vector<AppPermission> grants;
        Bilingual want;
        // The number of services with at least one allowed grant that the card has a row for.
        std::size_t rows;
    } const cases[] = {
        {{}, {"0 apps hold 0 permissions.", "앱 0개가 권한 0개를 갖고 있습니다."}, 0},
        {{grant(camera, "com.a", true), grant(other, "com.a", true), grant(camera, "com.b", false)},
         {"1 app holds 2 permissions.", "앱 1개가 권한 2개를 갖고 있습니다."}, 2},
        // A service the card has no row for still counts in the sentence.
        {{grant("kTCCServiceNotListed", "com.c", true), grant(camera, "/usr/bin/x", true)},
         {"2 apps hold 2 permissions.", "앱 2개가 권한 2개를 갖고 있습니다."}, 1},
    };
    for (const Case& c : cases) {
        scan.grants = c.grants;
        expectBoth(c.want, [&] { return permissionSummary(scan); });
        EXPECT_EQ(shownServices(scan).size(), c.rows);
    }
    // A grant held by a path client cannot be revoked, while a bundle-style identifier can.
    EXPECT_FALSE(canRevoke(grant(camera, "/usr/bin/x", true)));
    EXPECT_TRUE(canRevoke(grant(camera, "com.a", true)));
}

TEST(CheckupText, ToggleFlipsOneKeyOnly) {
    const std::set<std::string> open = {"os", "threat-none"};
    // A present key is removed, an absent key is added, and the const input set is left unchanged.
    EXPECT_EQ(toggled(open, "os"), (std::set<std::string>{"threat-none"}));
    EXPECT_EQ(toggled(open, "tcc-off"), (std::set<std::string>{"os", "threat-none", "tcc-off"}));
    // Toggling the same key twice gives back the original set.
    EXPECT_EQ(toggled(toggled(open, "priv-wifi"), "priv-wifi"), open);
}
