/*
 * Tests the pure text functions of the Popover namespace, which format figures and build the tile,
 * line, drive and issue rows and the grade block from a Reading and an optional HealthReport.
 * Language is a scoped guard that forces a language; when guards are stacked, the later one takes
 * over until it ends. calm() is a reading with 400 of 1000 GB free that raises no issue under the
 * limits used here, and scored and ignoring build reports. The cases pin English, Korean and
 * German wording, thresholds, and the order of issues.
 */
#include "screens/menubar/PopoverText.h"

#include <gtest/gtest.h>

#include "foundation/Localization.h"
#include "support/ByteUnits.h"

using namespace Popover;
using Issue = Monitor::Issue;

namespace {

struct Language {
    // The forced language lasts until the guard is destroyed, which then clears it.
    explicit Language(const char* code) { Lang::setForced(std::string(code)); }
    ~Language() { Lang::setForced(std::nullopt); }
};

Reading calm() {
    Reading r;
    r.diskFree = 400 * GB;
    r.diskTotal = 1000 * GB;
    return r;
}

HealthReport scored(std::optional<int> score) {
    HealthReport report;
    report.score = score;
    return report;
}

// No score because every check that ran is ignored; `errors` more could not run.
HealthReport ignoring(int errors) {
    HealthReport report = scored(std::nullopt);
    report.ignoredCount = 2;
    report.errors = errors;
    return report;
}

std::vector<std::string> titles(const std::vector<Row>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.title);
    return out;
}

}  // namespace

TEST(PopoverText, FiguresAreCutTowardZeroAndTheKoreanUnitsTakeNoSpace) {
    struct Case {
        double uptime;
        const char* english;
        const char* korean;
    };
    // Uptime in seconds is shown in whole hours below a day and in whole days from there,
    // truncated: 23 h 59 min gives 23 h, 59 s gives 0 h, and 3 d 2 h gives 3 d.
    const Case cases[] = {{5 * 3600, "5 h", "5시간"},
                          {3 * 86400 + 2 * 3600, "3 d", "3일"},
                          {23 * 3600 + 59 * 60, "23 h", "23시간"},
                          {59, "0 h", "0시간"}};
    for (const auto& c : cases) {
        {
            Language en("en");
            EXPECT_EQ(days(c.uptime), c.english);
        }
        Language ko("ko");
        EXPECT_EQ(days(c.uptime), c.korean);
    }
    EXPECT_EQ(percent(0.374), "37%");
    // Percent truncates as well: 0.999 becomes 99%, not 100%.
    EXPECT_EQ(percent(0.999), "99%");
    EXPECT_EQ(percent(0), "0%");
    EXPECT_EQ(percent(1), "100%");

    Language en("en");
    EXPECT_EQ(pressure("critical"), "pressure critical");
    EXPECT_EQ(pressure("warning"), "pressure high");
    EXPECT_EQ(pressure("normal"), "pressure normal");
    // Any pressure other than critical or warning reads as normal.
    EXPECT_EQ(pressure("anything"), "pressure normal");
}

TEST(PopoverText, TheFourthTileIsTheBatteryWhenThereIsOneElseTheUptime) {
    Language en("en");
    Reading r = calm();
    r.cpu = 0.374;
    r.memoryUsed = 0.629;
    r.pressure = "warning";
    r.uptime = 5 * 3600;
    // Memory 0.629 truncates to 62%, the disk tile shows the free space, and the fourth tile is
    // the uptime because no battery is set.
    EXPECT_EQ(tiles(r), (std::vector<Row>{{"cpu", "cpu", "CPU", "37%", "in use"},
                                          {"memory-stick", "memory-stick", "Memory", "62%", "pressure high"},
                                          {"hard-drive", "hard-drive", "Disk", "400 GB", "available"},
                                          {"clock", "clock", "Uptime", "5 h", "since restart"}}));
    struct Case {
        std::optional<bool> charging;
        const char* subtitle;
    };
    // Once a battery level is set it replaces the uptime tile; an unknown charging state reads as
    // on battery.
    for (const Case& c : {Case{true, "charging"}, Case{false, "on battery"}, Case{std::nullopt, "on battery"}}) {
        r.battery = 81;
        r.charging = c.charging;
        EXPECT_EQ(tiles(r).back(), (Row{"battery", "battery", "Battery", "81%", c.subtitle}));
    }
    // Zero free space is written as "0 bytes", not "0 GB".
    r.diskFree = 0;
    EXPECT_EQ(tiles(r)[2].value, "0 bytes");
}

TEST(PopoverText, TheGradeBlockFollowsTheReport) {
    Language en("en");
    struct Case {
        std::optional<HealthReport> report;
        GradeBlock expected;
    };
    // Tones by score: 95 and 70 are good, 45 and 10 are warn, and 0 is bad. Only a missing report
    // gets its own caption instead of "Mac health".
    const Case cases[] = {
        {std::nullopt, {std::nullopt, "neutral", "Not checked yet", "Run Smart Vima to see your Mac's health."}},
        // A checkup that ran and scored nothing says so, as the checkup does.
        {scored(std::nullopt), {std::nullopt, "neutral", "Could not check", "Mac health"}},
        {ignoring(0), {std::nullopt, "neutral", "All checks ignored", "Mac health"}},
        {ignoring(1), {std::nullopt, "neutral", "Could not check", "Mac health"}},
        {scored(95), {95, "good", "Excellent", "Mac health"}},
        {scored(70), {70, "good", "Good", "Mac health"}},
        {scored(45), {45, "warn", "Fair", "Mac health"}},
        {scored(10), {10, "warn", "Requires Attention", "Mac health"}},
        {scored(0), {0, "bad", "Critical", "Mac health"}},
    };
    for (const auto& c : cases) EXPECT_EQ(grade(c.report), c.expected);
    Language ko("ko");
    EXPECT_EQ(grade(std::nullopt).word, "아직 점검하지 않음");
    EXPECT_EQ(grade(std::nullopt).caption, "스마트 비마를 실행하면 맥의 건강 상태가 보입니다.");
    EXPECT_EQ(grade(scored(std::nullopt)).word, "확인하지 못했습니다");
    EXPECT_EQ(grade(ignoring(0)).word, "점검을 모두 무시함");
}

TEST(PopoverText, LinesTellTheDevicesTheWiFiAndTheStartupDisk) {
    Reading r = calm();
    // calm() gives no lines. Each Bluetooth device gets a row keyed by its name, WEP reads as
    // weak, and a failed SMART check reads as Failing.
    EXPECT_TRUE(lines(r).empty());
    r.bluetooth = {{"Magic Mouse", 12}, {"Keyboard", 80}};
    r.wifiSecurity = "WEP";
    r.smartOK = false;
    {
        Language en("en");
        EXPECT_EQ(lines(r), (std::vector<Row>{{"bluetooth:Magic Mouse", "bluetooth", "Magic Mouse", "12%", ""},
                                              {"bluetooth:Keyboard", "bluetooth", "Keyboard", "80%", ""},
                                              {"wifi", "wifi", "Wi-Fi security", "Weak (WEP)", ""},
                                              {"smart", "hard-drive", "Disk health (SMART)", "Failing", ""}}));
        r.wifiSecurity = "WPA2 Personal";
        r.smartOK = true;
        EXPECT_EQ(lines(r)[2].value, "Good (WPA2 Personal)");
        EXPECT_EQ(lines(r)[3].value, "Verified");
    }
    Language ko("ko");
    // The Korean wording puts no space before the parenthesis, while English and German do.
    EXPECT_EQ(lines(r)[2].value, "양호(WPA2 Personal)");
    EXPECT_EQ(lines(r)[3].value, "정상");
    Language de("de");
    EXPECT_EQ(lines(r)[2].value, "Gut (WPA2 Personal)");
}

TEST(PopoverText, SmallDrivesAreHiddenOnlyWhileBigDisksOnlyIsOn) {
    Language en("en");
    Reading r = calm();
    // "Just Under" is one byte short of 128 GB, so GB is 10^9 bytes here; with bigDisksOnly on,
    // that drive and the 64 GB stick are hidden and the 128 GB drive is shown.
    r.drives = {{"Stick", "/media/stick", 3 * GB, 64 * GB},
                {"Just Under", "/media/under", 90 * GB, 127'999'999'999},
                {"Archive", "/media/archive", 100 * GB, 128 * GB}};
    EXPECT_EQ(drives(r, Limits{true}, {}),
              (std::vector<Row>{{"/media/archive", "hard-drive", "Archive", "100 GB", ""}}));
    EXPECT_EQ(titles(drives(r, Limits{false}, {})), (std::vector<std::string>{"Stick", "Just Under", "Archive"}));
    // The third argument lists volumes being ejected; only the row with that mount path is
    // disabled.
    EXPECT_FALSE(drives(r, Limits{false}, {"/media/under"})[1].enabled);
    EXPECT_TRUE(drives(r, Limits{false}, {"/media/under"})[0].enabled);

    // The hidden stick is nearly full: the issue stands all the same.
    EXPECT_EQ(issues(r, std::nullopt, Limits{true}), std::vector<Issue>{Issue::externalDriveFull});
}

TEST(PopoverText, EveryIssueComesOnceInItsOrderWithItsSentence) {
    Language en("en");
    Reading r = calm();
    r.bluetooth = {{"Mouse", 12}, {"Pen", 5}};
    // Backup is 1995 of 2000 GB full, and the 40 GB free on the startup disk is under the 100 GB
    // limit. Two low Bluetooth devices and two threat matches each still give a single issue.
    r.drives = {{"Backup", "/media/backup", 5 * GB, 2000 * GB}};
    r.smartOK = false;
    r.wifiSecurity = "None";
    r.pressure = "critical";
    r.battery = 10;
    r.charging = false;
    r.trashBytes = 5 * GB + 1;
    r.diskFree = 40 * GB;
    HealthReport report = scored(30);
    report.threats = ThreatScan{};
    report.threats->matches = {ThreatMatch{"Rule", ThreatKind::malware, "Family", "src", "/a", std::nullopt},
                               ThreatMatch{"Tool", ThreatKind::tool, "Family", "src", "/b", std::nullopt}};
    // The numbers are the trash limit in GB and the free-disk limit in GB, as the sentences show:
    // "more than 5 GB" and "Less than 100 GB".
    const Limits limits{true, 5, 100};
    const std::vector<Row> rows = issueRows(r, report, limits, [](const std::string&) { return true; });
    EXPECT_EQ(titles(rows), (std::vector<std::string>{"A Bluetooth device is under 20 percent.",
                                                      "An external drive is over 90 percent full.",
                                                      "The startup disk reports a SMART problem.",
                                                      "Threats were found.",
                                                      "This Wi-Fi network is not secure.",
                                                      "Memory is under pressure.",
                                                      "Battery is low and not charging.",
                                                      "The Trash holds more than 5 GB.",
                                                      "Less than 100 GB of disk space is left."}));
    EXPECT_EQ(rows[3].key, "malware");
    EXPECT_EQ(rows[3].icon, "circle-alert");

    Language ko("ko");
    EXPECT_EQ(sentence(Issue::trashSize, limits), "휴지통이 5GB를 넘었습니다.");
    EXPECT_EQ(sentence(Issue::lowDiskSpace, limits), "디스크 여유 공간이 100GB 미만입니다.");
    // Each sentence is one text, so a further language orders its own words.
    Language de("de");
    EXPECT_EQ(sentence(Issue::trashSize, limits), "Der Papierkorb enthält mehr als 5 GB.");
    EXPECT_EQ(sentence(Issue::lowDiskSpace, limits), "Weniger als 100 GB Speicherplatz sind frei.");
    EXPECT_EQ(days(3 * 86400), "3 T.");
}

// A Fix that opens a settings pane this system lacks is greyed and says so;
// every other Fix acts.
TEST(PopoverText, AFixThatCannotActHereSaysSo) {
    Reading r = calm();
    r.bluetooth = {{"Mouse", 12}};
    r.wifiSecurity = "WEP";
    r.smartOK = false;
    r.trashBytes = 5 * GB + 1;
    const Limits limits{true, 5, 100};
    struct Case {
        const char* lang;
        bool panes;
        std::vector<std::string> buttons;
    };
    const Case cases[] = {
        {"en", true, {"Fix enabled", "Fix enabled", "Fix enabled", "Fix enabled"}},
        {"en", false, {"No System Settings greyed", "Fix enabled", "No System Settings greyed", "Fix enabled"}},
        {"ko", false, {"시스템 설정 없음 greyed", "해결 enabled", "시스템 설정 없음 greyed", "해결 enabled"}},
    };
    for (const Case& c : cases) {
        Language language(c.lang);
        std::vector<std::string> asked;
        std::vector<std::string> buttons;
        for (const Row& row : issueRows(r, std::nullopt, limits, [&](const std::string& address) {
                 asked.push_back(address);
                 return c.panes;
             }))
            buttons.push_back(row.value + (row.enabled ? " enabled" : " greyed"));
        EXPECT_EQ(buttons, c.buttons) << c.lang << c.panes;
        EXPECT_EQ(asked, (std::vector<std::string>{bluetoothSettings, wifiSettings}));
    }
}

// Exactly 5 GB of trash raises nothing and one byte more does. The reading's own malware count of
// 7 raises nothing, and withMalware with no report sets it to 0.
TEST(PopoverText, TheTrashLimitIsExclusiveAndOnlyTheCheckupCountsMalware) {
    Reading r = calm();
    r.trashBytes = 5 * GB;
    r.malware = 7;
    const Limits limits{true, 5, 100};
    EXPECT_TRUE(issues(r, std::nullopt, limits).empty());
    EXPECT_TRUE(issues(r, scored(90), limits).empty());
    r.trashBytes += 1;
    EXPECT_EQ(issues(r, std::nullopt, limits), std::vector<Issue>{Issue::trashSize});
    EXPECT_EQ(withMalware(r, std::nullopt).malware, 0);
}

TEST(PopoverText, EachFixGoesToItsPlaceOrNowhere) {
    struct Case {
        Issue issue;
        std::optional<Place> place;
    };
    // Bluetooth, drive health and Wi-Fi have no place; the presenter handles them with a settings
    // pane or an alert instead.
    const Case cases[] = {{Issue::bluetoothLowBattery, std::nullopt}, {Issue::externalDriveFull, Place::spaceLens},
                          {Issue::driveHealth, std::nullopt},         {Issue::malware, Place::checkup},
                          {Issue::weakWiFi, std::nullopt},            {Issue::lowRAM, Place::performance},
                          {Issue::batteryDrain, Place::performance},  {Issue::trashSize, Place::cleanup},
                          {Issue::lowDiskSpace, Place::spaceLens}};
    for (const auto& c : cases) EXPECT_EQ(fixPlace(c.issue), c.place) << name(c.issue);
}
