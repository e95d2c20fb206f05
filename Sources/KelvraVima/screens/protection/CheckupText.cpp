/*
 * Builds the texts, icon-and-tone looks and sorted row lists that the Protection page shows. Its
 * inputs are a health report, a threat scan, an OS update status, privacy items and a permission
 * scan. Each function is free-standing and keeps no state. Most hand an English and a Korean form
 * to T or Tn, or to pair, which forwards to T. The hero sentence is joined from smaller clauses:
 * notRunClause and ignoredClause return either nothing or text that starts with a space, so they
 * can be appended straight after the pass-and-fix counts. The only outside inputs are the
 * autostart entry read from the home folder in registeredAtLogin and the local time zone that
 * ignoreEnd uses.
 */
#include "screens/protection/CheckupText.h"

#include <algorithm>
#include <ctime>

#include "base/FileIO.h"
#include "base/Text.h"
#include "design/DisplayText.h"
#include "foundation/Localization.h"

namespace CheckupText {
namespace {

using std::to_string;
using TimePoint = std::chrono::system_clock::time_point;

// Forwards to T, so call sites can build both forms first and pass them as two ready strings.
std::string pair(const std::string& english, const std::string& korean) { return T(english, korean); }

// Sort key for a category's rows: fail 0, needsAdmin 1, error 2, pass 3. An ignored result ranks 4
// whatever its status, so an ignored failing rule sorts after a passing one. The return after the
// switch covers a status outside the listed enumerators.
int rank(const RuleResult& result) {
    if (result.isIgnored()) return 4;
    switch (result.status) {
        case CheckStatus::fail: return 0;
        case CheckStatus::needsAdmin: return 1;
        case CheckStatus::error: return 2;
        case CheckStatus::pass: return 3;
    }
    return 3;
}

// Advice for a malware match, chosen in matchAdvice; the tool texts below serve every other match
// that is not a test file.
const std::string kMalwareAdviceEn =
    "This file has the traits of a program publicly reported as Mac malware. Move it to the Trash, then restart the "
    "Mac so a copy that is already running stops.";
const std::string kMalwareAdviceKo =
    "이 파일은 맥 악성 프로그램으로 공개 보고된 프로그램의 특징을 갖고 있습니다. 휴지통으로 옮긴 뒤 맥을 다시 시작해 이미 "
    "실행 중인 사본도 멈추세요.";
const std::string kToolAdviceEn =
    "Tools like this are sometimes installed on purpose by developers or administrators. If you did not install it, "
    "move it to the Trash.";
const std::string kToolAdviceKo = "이런 도구는 개발자나 관리자가 일부러 설치하기도 합니다. 직접 설치하지 않았다면 휴지통으로 옮기세요.";

// The repository a source opens with ("owner/name" before the path inside
// it), else the whole source, which then names no repository.
std::string repository(const std::string& source) {
    const std::string first = source.substr(0, source.find(' '));
    return first.find('/') != std::string::npos ? first : source;
}

// Puts ", " between names but not before the first one; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& each : names) text += (text.empty() ? "" : ", ") + each;
    return text;
}

}  // namespace

// Once every check is counted and a stage name is given, the stage replaces the count. Before
// that, or with an empty stage, the text reads like "Reading settings: 3 of 10 checked". The
// Korean form puts the total before the checked count.
std::string progress(int checked, int total, const std::string& stage) {
    if (checked >= total && !stage.empty()) return stage;
    return pair("Reading settings: " + to_string(checked) + " of " + to_string(total) + " checked",
                "설정을 읽는 중: " + to_string(total) + "개 중 " + to_string(checked) + "개 확인");
}

// Used when the report has no score. If every check that ran is ignored, that is said instead of a
// failure. Otherwise the reason shown is taken from the first result with an error status, or
// failing that from the first result. The reason is appended only when it is present and
// non-empty.
std::string noneRan(const HealthReport& report) {
    if (report.onlyIgnored())
        return pair("Every check that ran is ignored, so there is no score. Stop ignoring one to see it scored.",
                    "실행한 점검을 모두 무시해 점수가 없습니다. 하나라도 다시 켜면 점수에 들어갑니다.");
    const std::string n = to_string(report.results.size());
    std::optional<std::string> reason;
    const auto error = std::find_if(report.results.begin(), report.results.end(),
                                    [](const RuleResult& r) { return r.status == CheckStatus::error; });
    if (error != report.results.end()) reason = error->reason();
    if (!reason && !report.results.empty()) reason = report.results.front().reason();
    // Tn is keyed by the number of results, so a single result reads "The check could not run",
    // and 4 read "None of the 4 checks could run".
    std::string text = Tn(static_cast<std::int64_t>(report.results.size()), "The check could not run, so there is no score.",
                          "None of the " + n + " checks could run, so there is no score.",
                          "점검 " + n + "개가 모두 실행되지 못해 점수가 없습니다.");
    if (reason && !reason->empty()) text += " " + *reason;
    return text;
}

// The same count sentence as noneRan, but with no ending period, no reason and no ignored case.
std::string noneCouldRun(const HealthReport& report) {
    const auto count = static_cast<std::int64_t>(report.results.size());
    const std::string n = to_string(count);
    return Tn(count, "The check could not run", "None of the " + n + " checks could run",
              "점검 " + n + "개가 모두 실행되지 못했습니다");
}

// The malware count is 0 when the report has no threat scan. heroSentence calls this only when
// there is malware. Example: 2 matches and 3 failed settings give "2 files on this Mac match known
// Mac malware patterns. 3 settings also need attention."
std::string attention(const HealthReport& report) {
    const std::size_t malware = report.threats ? report.threats->malware().size() : 0;
    const std::string count = to_string(malware);
    std::string text = pair(malware == 1 ? "A file on this Mac matches a known Mac malware pattern."
                                         : count + " files on this Mac match known Mac malware patterns.",
                            "이 맥의 파일 " + count + "개가 알려진 맥 악성 프로그램 패턴과 일치합니다.");
    // The settings clause is added only when at least one setting failed.
    if (report.failed >= 1) {
        const std::string f = to_string(report.failed);
        text += " " + Tn(report.failed, "1 setting also needs attention.", f + " settings also need attention.",
                         "설정 " + f + "개도 확인해야 합니다.");
    }
    return text;
}

// Tn is keyed by report.total(), not by notRun, so the singular text appears only when the total
// is 1, which means 1 of 1. Example: notRun 2 with total 30 gives " 2 of 30 checks could not run."
std::string notRunClause(const HealthReport& report) {
    const int notRun = report.notRun();
    if (notRun == 0) return {};
    const std::string n = to_string(notRun), total = to_string(report.total());
    return " " + Tn(report.total(), "1 of 1 check could not run.", n + " of " + total + " checks could not run.",
                    total + "개 중 " + n + "개는 확인하지 못했습니다.");
}

// An absent ignoredCount counts as 0 and adds nothing.
std::string ignoredClause(const HealthReport& report) {
    const int count = report.ignoredCount.value_or(0);
    if (count == 0) return {};
    const std::string n = to_string(count);
    return " " + pair(count == 1 ? "1 check is ignored." : n + " checks are ignored.", "무시한 점검 " + n + "개.");
}

// Joins the score and the grade's word, as in "Score 82, " followed by word(grade).
std::string spoken(int score, Grade grade) {
    const std::string n = to_string(score);
    return pair("Score " + n + ", " + word(grade), "점수 " + n + ", " + word(grade));
}

// Checks cases in order: while checking it shows the progress text with a period; with no score it
// uses noneRan; otherwise it shows any malware first, then counts, not-run, ignored and the date.
// Example: 20 passed, 3 failed, 1 ignored, nothing unrun gives "20 pass, 3 to fix. 1 check is
// ignored. Checked " and the date.
std::string heroSentence(const HealthReport& report, bool checking, const std::string& progressText) {
    if (checking) return progressText + ".";
    if (!report.score) return noneRan(report);
    std::string text;
    if (report.threats && !report.threats->malware().empty()) text += attention(report) + " ";
    const std::string passed = to_string(report.passed), failed = to_string(report.failed);
    text += pair(passed + " pass, " + failed + " to fix.", "통과 " + passed + "개, 조치 " + failed + "개.");
    text += notRunClause(report);
    text += ignoredClause(report);
    const std::string date = day(report.generatedAt, true);
    text += " " + pair("Checked " + date + ".", date + " 점검.");
    return text;
}

// Maps each tone to an icon name and keeps the tone. A value outside the enumerators falls back to
// the neutral lock.
Look toneLook(Tone tone) {
    switch (tone) {
        case Tone::good: return {"circle-check", Tone::good};
        case Tone::warn: return {"circle-alert", Tone::warn};
        case Tone::bad: return {"circle-x", Tone::bad};
        case Tone::neutral: return {"lock", Tone::neutral};
    }
    return {"lock", Tone::neutral};
}

// A comparison with an empty optional is false, so no grade, like any grade other than the three
// named ones, gets the warning triangle.
Look heroLook(std::optional<Grade> grade) {
    if (grade == Grade::excellent || grade == Grade::good) return {"shield-check", Tone::good};
    if (grade == Grade::atRisk) return {"circle-x", Tone::bad};
    return {"triangle-alert", Tone::warn};
}

// An ignored row looks neutral with eye-off, whatever tone its result has.
Look rowLook(const RuleResult& result) {
    if (result.isIgnored()) return {"eye-off", Tone::neutral};
    return toneLook(result.tone());
}

// The registered sentence is shown only when registeredAtLogin found an enabled entry.
std::string ownStatus(bool registered) {
    return registered ? T("Kelvra Vima is registered to open at login.",
                          "Kelvra Vima가 로그인할 때 열리도록 등록되어 있습니다.")
                      : T("Kelvra Vima itself is not registered to start at login and has no background helper.",
                          "Kelvra Vima는 로그인할 때 시작하도록 등록되어 있지 않고, 백그라운드 도우미도 없습니다.");
}

// Reads at most 1u << 20 bytes, which is 1,048,576. A missing or unreadable entry counts as not
// registered. Each line must equal one of the two switch-off keys exactly for the entry to count
// as disabled.
bool registeredAtLogin(const std::filesystem::path& home) {
    // The same entry the onboarding writes; a desktop skips one marked
    // hidden, as it does one switched off in its own settings.
    // A few lines; what is no plain file of a sensible size starts nothing.
    const auto entry = FileIO::read(home / ".config/autostart/kelvra-vima.desktop", 1u << 20);
    if (!entry) return false;
    for (std::string_view line : Text::pieces(*entry, '\n')) {
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
    }
    return true;
}

// Keeps only one category's results. The stable sort keeps each rank's rows in the order the
// report lists them.
std::vector<RuleResult> sortedRows(const std::vector<RuleResult>& results, RuleCategory category) {
    std::vector<RuleResult> rows;
    for (const RuleResult& result : results)
        if (result.rule.category == category) rows.push_back(result);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const RuleResult& a, const RuleResult& b) { return rank(a) < rank(b); });
    return rows;
}

// Ignored rows are left out of both counts and reported on their own. Example: 5 rows, 1 ignored,
// 3 of the rest passing gives "3 of 4 pass, 1 ignored".
std::string countLine(const std::vector<RuleResult>& rows) {
    int kept = 0, passed = 0;
    for (const RuleResult& row : rows) {
        if (row.isIgnored()) continue;
        ++kept;
        // The comparison adds 1 for a passing row and 0 otherwise.
        passed += row.status == CheckStatus::pass;
    }
    const int ignored = static_cast<int>(rows.size()) - kept;
    std::string english = to_string(passed) + " of " + to_string(kept) + " pass";
    std::string korean = to_string(kept) + "개 중 " + to_string(passed) + "개 통과";
    if (ignored > 0) {
        english += ", " + to_string(ignored) + " ignored";
        korean += ", 무시 " + to_string(ignored) + "개";
    }
    return pair(english, korean);
}

// Empty when there is no reference. Only the first CCE identifier is added after the rule, joined
// by " · ".
std::string nistLine(const std::optional<NistRef>& nist) {
    if (!nist) return {};
    std::string line = "NIST " + nist->rule;
    if (!nist->cce.empty()) line += " · " + nist->cce.front();
    return line;
}

// With no latest version, an available update is said without a number. The unknown state breaks
// out of the switch to the "could not compare" wordings, which name the installed version only
// when it is known.
std::string osSentence(const OSUpdateStatus& status) {
    const std::string& installed = status.installed;
    const std::string latest = status.latest.value_or("");
    switch (status.state) {
        case OSUpdateState::upToDate:
            return pair("macOS " + installed + " is the latest release", "macOS " + installed + "는 최신 버전입니다");
        case OSUpdateState::updateAvailable:
            if (latest.empty())
                return pair("A newer macOS is available and this Mac has " + installed,
                            "새 macOS를 설치할 수 있습니다. 지금은 " + installed + "입니다");
            return pair("macOS " + latest + " is available and this Mac has " + installed,
                        "macOS " + latest + "를 설치할 수 있습니다. 지금은 " + installed + "입니다");
        case OSUpdateState::newerThanFeed:
            return pair("macOS " + installed + " is newer than the latest public release (" + latest + ")",
                        "macOS " + installed + "는 최신 공개 버전(" + latest + ")보다 높습니다");
        case OSUpdateState::unknown:
            break;
    }
    if (installed.empty())
        return pair("Could not compare this Mac's macOS with the latest release",
                    "이 맥의 macOS를 최신 버전과 비교하지 못했습니다");
    return pair("Could not compare macOS " + installed + " with the latest release",
                "macOS " + installed + "를 최신 버전과 비교하지 못했습니다");
}

// A system newer than the feed counts as good, like one that is up to date. Unknown, and anything
// outside the enumerators, is neutral.
Tone osTone(OSUpdateState state) {
    switch (state) {
        case OSUpdateState::upToDate:
        case OSUpdateState::newerThanFeed: return Tone::good;
        case OSUpdateState::updateAvailable: return Tone::bad;
        case OSUpdateState::unknown: break;
    }
    return Tone::neutral;
}

// host names the service the version number was fetched from; both forms mention it.
std::string osSource(const std::string& host) {
    return pair("The latest version number comes from " + host + ", which copies it from the public macadmins SOFA feed.",
                "최신 버전 번호는 " + host + "에서 받으며, " + host + "는 공개된 macadmins SOFA 피드에서 가져옵니다.");
}

// Shown in place of the source line when no service was asked for the feed.
std::string osNotAsked() {
    return T("The latest version number was not asked for: KELVRA_VIMA_SERVICE_BASE names no address this program "
             "asks.",
             "최신 버전 번호를 묻지 않았습니다. KELVRA_VIMA_SERVICE_BASE에 이 프로그램이 묻는 주소가 없습니다.");
}

// Menu titles for the ignore lengths. forGood and any value outside the enumerators read
// "Forever".
std::string title(IgnoreFor choice) {
    switch (choice) {
        case IgnoreFor::untilTomorrow: return T("Until tomorrow", "내일까지");
        case IgnoreFor::oneDay: return T("For 1 day", "1일 동안");
        case IgnoreFor::threeDays: return T("For 3 days", "3일 동안");
        case IgnoreFor::oneWeek: return T("For 1 week", "1주 동안");
        case IgnoreFor::forGood: break;
    }
    return T("Forever", "영구히");
}

// Returns when an ignore ends; nullopt means it never ends. The fixed lengths are 86,400 s (24 h),
// 259,200 s (3 × 86,400) and 604,800 s (7 × 86,400).
std::optional<TimePoint> ignoreEnd(IgnoreFor choice, TimePoint now) {
    using std::chrono::seconds;
    switch (choice) {
        case IgnoreFor::untilTomorrow: {
            // The calendar's next day, not the day of now + 24 hours: on the
            // night clocks go back that would land on a midnight already past.
            const std::time_t t = std::chrono::system_clock::to_time_t(now);
            std::tm local{};
            localtime_r(&t, &local);
            // mktime normalises a day past the month's end, so 23:30 on 31 March gives 1 April at
            // 00:00 local time.
            local.tm_mday += 1;
            local.tm_hour = local.tm_min = local.tm_sec = 0;
            // -1 lets mktime decide whether daylight saving applies to the new midnight.
            local.tm_isdst = -1;
            return std::chrono::system_clock::from_time_t(std::mktime(&local));
        }
        case IgnoreFor::oneDay: return now + seconds(86'400);
        case IgnoreFor::threeDays: return now + seconds(259'200);
        case IgnoreFor::oneWeek: return now + seconds(604'800);
        case IgnoreFor::forGood: break;
    }
    return std::nullopt;
}

// Lists malware first, then tools, then test files.
std::vector<ThreatMatch> countedMatches(const ThreatScan& scan) {
    std::vector<ThreatMatch> matches = scan.malware();
    for (ThreatMatch& tool : scan.tools()) matches.push_back(std::move(tool));
    for (ThreatMatch& test : scan.testFiles()) matches.push_back(std::move(test));
    return matches;
}

// Tn picks "1 public pattern" for one rule; otherwise the count goes before "public patterns".
std::string patternCount(std::int64_t rules) {
    return Tn(rules, "1 public pattern", to_string(rules) + " public patterns", "공개 패턴 " + to_string(rules) + "개");
}

// Empty when the scan ran. Otherwise it tells a scan that failed in part from one that compared
// nothing.
std::string unfinishedSentence(const ThreatScan& scan) {
    if (scan.ran()) return {};
    if (scan.failedInPart()) return T("Part of the known-threat check failed", "알려진 위협 검사의 일부가 실패했습니다");
    return T("Startup programs were not compared with known threats", "시작 프로그램을 알려진 위협과 비교하지 못했습니다");
}

// Example: read 1, no Downloads and 2 unreadable give "Read 1 file of startup programs, extensions
// and folders; 2 could not be opened."
std::string scopeSentence(const ThreatScan& scan) {
    // `read` counts the files the matchers read, inside the programs,
    // extensions and folders that were the scan's places.
    const std::string files = to_string(scan.read) + (scan.read == 1 ? " file" : " files");
    std::string english = "Read " + files + " of startup programs, extensions and folders";
    std::string korean = "시작 프로그램, 확장 프로그램, 폴더의 파일 " + to_string(scan.read) + "개를 읽었습니다";
    if (scan.downloads) {
        english += ", including Downloads";
        korean += "(다운로드 폴더 포함)";
    }
    if (scan.unreadable > 0) {
        english += "; " + to_string(scan.unreadable) + " could not be opened";
        korean += ". " + to_string(scan.unreadable) + "개는 열지 못했습니다";
    }
    return pair(english + ".", korean + ".");
}

// Reduces each rule's source to its repository, orders the list case-insensitively, then drops
// equal neighbours.
std::vector<std::string> ruleSources(const std::vector<ThreatRule>& index) {
    std::vector<std::string> sources;
    for (const ThreatRule& rule : index) sources.push_back(repository(rule.source));
    std::sort(sources.begin(), sources.end(), [](const std::string& a, const std::string& b) {
        return Text::lowercased(a) < Text::lowercased(b);
    });
    sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
    return sources;
}

// Empty when there are no sources, even if system rules are in use. XProtect is named as an extra
// source only when systemRules is set.
std::string patternCredit(const std::vector<std::string>& sources, bool systemRules) {
    if (sources.empty()) return {};
    const auto count = static_cast<std::int64_t>(sources.size());
    const std::string n = to_string(count);
    if (systemRules)
        return Tn(count, "Patterns from 1 rule source and XProtect", "Patterns from " + n + " rule sources and XProtect",
                  "규칙 출처 " + n + "곳과 XProtect의 패턴");
    return Tn(count, "Patterns from 1 rule source", "Patterns from " + n + " rule sources",
              "규칙 출처 " + n + "곳의 패턴");
}

// Chooses one of three wordings: with system rules (the XProtect note is added), with no names at
// all, or with names only. A refused update adds a note that the bundled rules are the ones in
// use.
std::string patternList(std::int64_t rules, const std::vector<std::string>& sources, bool systemRules,
                        bool updateRefused) {
    const std::string n = to_string(rules);
    std::vector<std::string> named = sources;
    // XProtect goes after the sorted repositories, so it is always named last.
    if (systemRules) named.push_back("XProtect");
    const std::string from = joined(named);
    std::string text;
    // macOS checks apps against XProtect as they open only where it has it.
    if (systemRules)
        text = pair("This compares files with " + n + " open patterns of known Mac malware and password-reading tools (" +
                        from + "). It is a short public list, not an antivirus; macOS XProtect also checks apps when "
                               "they open.",
                    "알려진 맥 악성 프로그램과 암호를 읽는 도구의 공개 패턴 " + n + "개와 파일을 비교합니다(" + from +
                        "). 짧은 공개 목록이며 백신이 아닙니다. 앱을 열 때는 macOS XProtect도 검사합니다.");
    else if (named.empty())
        text = pair("This compares files with " + n +
                        " open patterns of known Mac malware and password-reading tools. It is a short public list, "
                        "not an antivirus.",
                    "알려진 맥 악성 프로그램과 암호를 읽는 도구의 공개 패턴 " + n +
                        "개와 파일을 비교합니다. 짧은 공개 목록이며 백신이 아닙니다.");
    else
        text = pair("This compares files with " + n + " open patterns of known Mac malware and password-reading tools (" +
                        from + "). It is a short public list, not an antivirus.",
                    "알려진 맥 악성 프로그램과 암호를 읽는 도구의 공개 패턴 " + n + "개와 파일을 비교합니다(" + from +
                        "). 짧은 공개 목록이며 백신이 아닙니다.");
    if (updateRefused)
        text += " " + T("The stored rule update was not used because its signature did not check; these are the "
                        "rules that came with Kelvra Vima.",
                        "저장된 규칙 업데이트는 서명이 확인되지 않아 쓰지 않았습니다. Kelvra Vima와 함께 온 "
                        "규칙입니다.");
    return text;
}

// A test file is checked before the kind, so it never reads as malware or as a tool. The family
// name ends each sentence.
std::string matchSentence(const ThreatMatch& match) {
    if (match.isTestFile())
        return T("A test file planted to check the scan: " + match.family,
                 "검사를 확인하려고 둔 테스트 파일: " + match.family);
    return match.kind == ThreatKind::malware
               ? T("Matches known Mac malware: " + match.family, "알려진 맥 악성 프로그램과 일치: " + match.family)
               : T("A tool that can read private data: " + match.family,
                   "개인 데이터를 읽을 수 있는 도구: " + match.family);
}

// Test files get advice of their own; other matches get the malware text only for the malware
// kind, and the tool text otherwise.
std::string matchAdvice(const ThreatMatch& match) {
    if (match.isTestFile())
        return T("It cannot run or change anything. Move it to the Trash once the test is done.",
                 "실행되거나 무엇을 바꿀 수 없습니다. 시험이 끝나면 휴지통으로 옮기세요.");
    return match.kind == ThreatKind::malware ? pair(kMalwareAdviceEn, kMalwareAdviceKo)
                                             : pair(kToolAdviceEn, kToolAdviceKo);
}

// Test files get their own tag; every other match uses the title of its type.
std::string matchTag(const ThreatMatch& match) {
    return match.isTestFile() ? T("Test File", "테스트 파일") : title(match.type());
}

// Test files get a fixed explanation; other matches get the detail of their type.
std::string matchDetail(const ThreatMatch& match) {
    if (match.isTestFile())
        return T("A harmless file made to check that a malware scan works. Finding it shows the scan reads the files "
                 "there.",
                 "악성 코드 검사가 제대로 되는지 확인하려고 만든 해롭지 않은 파일입니다. 이 파일을 찾았다면 검사가 그곳의 "
                 "파일을 읽는다는 뜻입니다.");
    return detail(match.type());
}

// Names the matched rule and the source it came from.
std::string patternLine(const ThreatMatch& match) {
    return pair("Pattern " + match.rule + ", from " + match.source + ".", "패턴 " + match.rule + ", 출처 " + match.source + ".");
}

// Names the browser and the known domain that it opens.
std::string homepageSentence(const HomepageFinding& finding) {
    return pair(finding.browser + " opens a known hijacker: " + finding.domain,
                finding.browser + "이(가) 알려진 하이재커를 엽니다: " + finding.domain);
}

// Only "search" and "startup" have their own labels; any other field, including an unknown one,
// reads "Home page".
std::string fieldLabel(const std::string& field) {
    if (field == "search") return T("Search engine", "검색 엔진");
    if (field == "startup") return T("Start page", "시작 페이지");
    return T("Home page", "홈페이지");
}

// Putting the names through a set removes repeats and sorts them, so each browser appears once, in
// sorted order.
std::vector<std::string> browsers(const std::vector<PrivacyItem>& items) {
    std::set<std::string> names;
    for (const PrivacyItem& item : items) names.insert(item.browser);
    return {names.begin(), names.end()};
}

// Adds up the bytes of only the named browser's items; an unknown browser sums to 0.
std::int64_t browserBytes(const std::vector<PrivacyItem>& items, const std::string& browser) {
    std::int64_t sum = 0;
    for (const PrivacyItem& item : items)
        if (item.browser == browser) sum += item.bytes;
    return sum;
}

// Apps are counted once per distinct client, and grants once each. Example: one app with 2 allowed
// grants and another with 1 gives "2 apps hold 3 permissions."
std::string permissionSummary(const PermissionScan& scan) {
    // Every allowed grant counts, also one of a service that has no row of
    // its own on the card.
    std::set<std::string> apps;
    int grants = 0;
    for (const AppPermission& grant : scan.grants) {
        if (!grant.allowed) continue;
        apps.insert(grant.client);
        ++grants;
    }
    const std::string a = to_string(apps.size()), g = to_string(grants);
    const std::string held = Tn(grants, "1 permission", g + " permissions", "권한 " + g + "개");
    return Tn(static_cast<std::int64_t>(apps.size()), "1 app holds " + held + ".", a + " apps hold " + held + ".",
              "앱 " + a + "개가 " + held + "를 갖고 있습니다.");
}

// Keeps the order of Permissions::services() and shows only services with at least one allowed
// grant.
std::vector<Permissions::Service> shownServices(const PermissionScan& scan) {
    std::vector<Permissions::Service> shown;
    for (const Permissions::Service& service : Permissions::services())
        if (!scan.allowed(service.key).empty()) shown.push_back(service);
    return shown;
}

// Passes false to day, where the hero's checked date passes true.
std::string allowedOn(TimePoint changed) {
    const std::string date = day(changed, false);
    return pair("allowed " + date, date + " 허용");
}

// A client given as an absolute path, starting with "/", is reported as not revocable; any other
// client is.
bool canRevoke(const AppPermission& grant) { return !grant.client.starts_with("/"); }

// erase returns 0 when the key is absent, and then the key is inserted. So toggling "a" in {"a"}
// gives {}, and toggling "b" gives {"a", "b"}. The set is taken by value and the new set returned.
std::set<std::string> toggled(std::set<std::string> open, const std::string& key) {
    if (!open.erase(key)) open.insert(key);
    return open;
}

}  // namespace CheckupText
