#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/IgnoreList.h"
#include "protection/HealthReport.h"
#include "protection/HomePage.h"
#include "protection/Permissions.h"
#include "protection/PrivacyScanner.h"
#include "protection/Threats.h"

// What the Protection page says and in which order it lists things, decided
// here so that the views only lay it out. Every sentence is built in English
// and Korean and chosen by T(); numbers are plain digits, never grouped.
namespace CheckupText {

// The progress line of a running checkup: the rules read so far, or the
// stage sentence once every rule is read.
std::string progress(int checked, int total, const std::string& stage);

std::string noneRan(const HealthReport& report);
// That no check of the report could run, without the score's words.
std::string noneCouldRun(const HealthReport& report);
std::string attention(const HealthReport& report);
std::string notRunClause(const HealthReport& report);
std::string ignoredClause(const HealthReport& report);
std::string spoken(int score, Grade grade);
// The hero's sentence; `progressText` is used only while checking.
std::string heroSentence(const HealthReport& report, bool checking, const std::string& progressText);

// The emblem of the hero: an icon name and the tone that colours it.
struct Look {
    std::string icon;
    Tone tone = Tone::neutral;
    bool operator==(const Look&) const = default;
};
Look heroLook(std::optional<Grade> grade);
// The icon and tone of a rule row; an ignored result is dimmed.
Look rowLook(const RuleResult& result);
Look toneLook(Tone tone);

// The application's own login registration, said for the startup panes.
std::string ownStatus(bool registered);
// Registered when the desktop's autostart folder of `home` holds our entry
// and it is not switched off.
bool registeredAtLogin(const std::filesystem::path& home);

// The results of one category, failures first and ignored ones last; equal
// ranks keep the rule pack's order.
std::vector<RuleResult> sortedRows(const std::vector<RuleResult>& results, RuleCategory category);
// "3 of 4 pass", with ", 1 ignored" when some of the rows are ignored.
std::string countLine(const std::vector<RuleResult>& rows);
// "NIST rule · first CCE"; empty without a reference.
std::string nistLine(const std::optional<NistRef>& nist);

std::string osSentence(const OSUpdateStatus& status);
Tone osTone(OSUpdateState state);
std::string osSource(const std::string& host);
// In its place when no service is asked.
std::string osNotAsked();

// The five ways to ignore a check, in the menu's order.
enum class IgnoreFor { untilTomorrow, oneDay, threeDays, oneWeek, forGood };
std::string title(IgnoreFor choice);
// The end of an ignore chosen at `now`, nothing for good. "Until tomorrow"
// ends at the next local midnight, also on days of 23 or 25 hours.
std::optional<std::chrono::system_clock::time_point> ignoreEnd(IgnoreFor choice,
                                                               std::chrono::system_clock::time_point now);

// The matches that count: the card lists them, malware first, then tools,
// then the test files; the hero's attention line and Smart Vima count their
// malware, and the main button removes them. A scan that stopped early
// still found what it found, so its matches count.
std::vector<ThreatMatch> countedMatches(const ThreatScan& scan);
std::string patternCount(std::int64_t rules);
// The card's row on a scan that did not run to its end: that the startup
// programs were not compared, or that part of the scan failed where the
// rest still counts. Empty when it ran.
std::string unfinishedSentence(const ThreatScan& scan);
std::string scopeSentence(const ThreatScan& scan);
// Where the loaded rules come from, each once, in alphabetical order: the
// repository a rule's source opens with, or the whole source where it
// names none.
std::vector<std::string> ruleSources(const std::vector<ThreatRule>& index);
// The intro's line on the patterns: how many sources, and Apple's rules
// only where the scanner has them. Empty without rules.
std::string patternCredit(const std::vector<std::string>& sources, bool systemRules);
// The card's note on the patterns; it tells when a stored rule update was
// refused, so that the sources it names are the shipped rules'.
std::string patternList(std::int64_t rules, const std::vector<std::string>& sources, bool systemRules,
                        bool updateRefused);
std::string matchSentence(const ThreatMatch& match);
std::string matchAdvice(const ThreatMatch& match);
// The name and explanation of what a match is: its threat type's, or the
// test file's own.
std::string matchTag(const ThreatMatch& match);
std::string matchDetail(const ThreatMatch& match);
std::string patternLine(const ThreatMatch& match);
std::string homepageSentence(const HomepageFinding& finding);
std::string fieldLabel(const std::string& field);

// Browser names as the privacy card groups them: plain byte order, so
// "macOS" follows capitalised names.
std::vector<std::string> browsers(const std::vector<PrivacyItem>& items);
std::int64_t browserBytes(const std::vector<PrivacyItem>& items, const std::string& browser);

// Counts only the grants of the services the card lists, so that the
// sentence and the rows below it agree.
std::string permissionSummary(const PermissionScan& scan);
// The services of the card's table that have an allowed grant, in its order.
std::vector<Permissions::Service> shownServices(const PermissionScan& scan);
std::string allowedOn(std::chrono::system_clock::time_point changed);
bool canRevoke(const AppPermission& grant);

// Opens a closed row and closes an open one, leaving every other key.
std::set<std::string> toggled(std::set<std::string> open, const std::string& key);

}  // namespace CheckupText
