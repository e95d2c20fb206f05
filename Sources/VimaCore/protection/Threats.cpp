/*
 * Reads, writes and classifies the records of a threat scan: rule index entries, matches and whole
 * scans are read from JSON through the StrictJson helpers, which throw Malformed on a missing or
 * ill-typed field, and the two decode entry points catch that and return an error or nothing. The
 * to_json functions write the same keys back and leave out empty optional fields, so a written
 * record decodes to the same values. Enum names come from string tables indexed by the enum value,
 * so each table must keep the order of its enum. A match's threat type is derived from keywords in
 * its rule and family names, and every user-facing text is chosen between English and Korean by T.
 */
#include "protection/Threats.h"

#include <algorithm>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "base/Text.h"
#include "foundation/Iso8601.h"
#include "foundation/JsonFile.h"
#include "foundation/Localization.h"
#include "foundation/StrictJson.h"
#include "protection/RecordReaders.h"

using json = nlohmann::json;
using namespace StrictJson;

namespace {

// Indexed by the ThreatKind value, both to name a kind and to look one up by name, so the order
// must follow the enum.
constexpr std::array<std::string_view, 2> kKindNames{"malware", "tool"};
// Indexed by ThreatScan::State in the same way; these strings are what the "state" key holds in a
// stored scan.
constexpr std::array<std::string_view, 5> kScanStateNames{"ran", "noEngine", "failed", "stopped", "timedOut"};
// The 18 names follow ThreatType and match the 18 rows of kTypeTexts and the size of
// allThreatTypes; a type added in one place needs all three.
constexpr std::array<std::string_view, 18> kTypeNames{
    "adware", "backdoor", "miner",   "ransomware", "spyware",   "worm",     "keylogger", "pua",     "botnet",
    "rootkit", "browserHijacker", "dropper", "exploit", "installer", "riskware", "stealer", "trojan", "other"};

// English and Korean pairs; title() and detail() hand both to T, which picks one for the user's
// language.
struct TypeText {
    const char* name;
    const char* nameKo;
    const char* detail;
    const char* detailKo;
};

// In the order of ThreatType.
const TypeText kTypeTexts[] = {
    {"Adware", "애드웨어",
     "Shows ads you did not ask for, in the browser or in pop-ups. It often changes search results and slows the Mac "
     "down.",
     "원하지 않는 광고를 브라우저나 팝업으로 보여 줍니다. 검색 결과를 바꾸고 Mac을 느리게 만드는 경우가 많습니다."},
    {"Backdoor", "백도어",
     "Lets someone else control this Mac from a distance. They can run programs, read files and install more malware.",
     "다른 사람이 멀리서 이 Mac을 조종하게 합니다. 프로그램을 실행하고 파일을 읽고 악성 코드를 더 설치할 수 "
     "있습니다."},
    {"Cryptominer", "암호화폐 채굴기",
     "Uses this Mac's processor to make cryptocurrency for someone else. The Mac runs hot, the fans spin and the "
     "battery drains.",
     "이 Mac의 프로세서로 다른 사람을 위해 암호화폐를 만듭니다. Mac이 뜨거워지고 팬이 돌며 배터리가 빨리 닳습니다."},
    {"Ransomware", "랜섬웨어",
     "Locks your files and asks for money to unlock them. Back up regularly; paying does not guarantee the files come "
     "back.",
     "파일을 잠그고 풀어 주는 대가로 돈을 요구합니다. 정기적으로 백업하십시오. 돈을 내도 파일이 돌아온다는 보장은 "
     "없습니다."},
    {"Spyware", "스파이웨어",
     "Watches what you do and sends it away: screens, messages, browsing. It tries hard to stay hidden.",
     "사용자가 하는 일을 지켜보고 화면, 메시지, 웹 사용 기록을 밖으로 보냅니다. 드러나지 않으려고 애씁니다."},
    {"Worm", "웜",
     "Copies itself to other computers over the network or removable drives. One infected Mac can spread it to "
     "others.",
     "네트워크나 이동식 드라이브를 통해 다른 컴퓨터로 자신을 복사합니다. 감염된 Mac 한 대가 다른 컴퓨터로 퍼뜨릴 수 "
     "있습니다."},
    {"Keylogger", "키로거",
     "Records the keys you press, passwords included. What it records is usually sent to someone else.",
     "누르는 키를 암호까지 모두 기록합니다. 기록한 내용은 대개 다른 사람에게 보내집니다."},
    {"Potentially Unwanted App", "원치 않는 앱",
     "An app that came bundled with something else and does more than it says. Not always harmful, but rarely "
     "wanted.",
     "다른 프로그램에 끼워져 들어와 설명보다 많은 일을 하는 앱입니다. 늘 해롭지는 않지만 원하는 경우는 드뭅니다."},
    {"Botnet", "봇넷",
     "Joins this Mac to a network of infected computers that someone controls. It can be used to attack others or "
     "send spam.",
     "누군가가 조종하는 감염된 컴퓨터 네트워크에 이 Mac을 끌어들입니다. 다른 컴퓨터를 공격하거나 스팸을 보내는 데 "
     "쓰일 수 있습니다."},
    {"Rootkit", "루트킷",
     "Hides deep in the system so other malware and its own files cannot be seen. Removing it may need a restart.",
     "시스템 깊숙이 숨어 다른 악성 코드와 자신의 파일이 보이지 않게 합니다. 제거하려면 재시동이 필요할 수 있습니다."},
    {"Browser Hijacker", "브라우저 하이재커",
     "Changes the browser's home page, new tab or search engine to one it profits from. It often comes back after you "
     "change it.",
     "브라우저의 홈페이지, 새 탭 또는 검색 엔진을 자신에게 이익이 되는 것으로 바꿉니다. 되돌려 놓아도 다시 바뀌는 "
     "경우가 많습니다."},
    {"Dropper", "드로퍼",
     "A small program whose job is to download and install other malware. Removing it stops new installs.",
     "다른 악성 코드를 내려받아 설치하는 일을 하는 작은 프로그램입니다. 제거하면 새로 설치되는 일이 멈춥니다."},
    {"Exploit", "익스플로잇",
     "Uses a flaw in macOS or an app to get more rights than it should. Keeping macOS updated closes most of these.",
     "macOS나 앱의 결함을 이용해 가져서는 안 될 권한을 얻습니다. macOS를 최신으로 유지하면 대부분 막힙니다."},
    {"Malicious Installer", "악성 설치 프로그램",
     "An installer that puts more on the Mac than the app it promised, often adware. Get apps from their makers or "
     "the App Store.",
     "약속한 앱보다 많은 것을, 흔히 애드웨어를 Mac에 설치하는 설치 프로그램입니다. 앱은 만든 곳이나 App Store에서 "
     "받으십시오."},
    {"Riskware", "위험 소프트웨어",
     "A legitimate tool that can be misused, for example to read saved passwords. Keep it only if you installed it on "
     "purpose.",
     "저장된 암호를 읽는 등 악용될 수 있는 정상 도구입니다. 직접 설치한 경우에만 남겨 두십시오."},
    {"Stealer", "정보 탈취",
     "Collects passwords, browser cookies, crypto wallets and files and sends them away. Change your passwords after "
     "removing it.",
     "암호, 브라우저 쿠키, 암호화폐 지갑과 파일을 모아 밖으로 보냅니다. 제거한 뒤에는 암호를 바꾸십시오."},
    {"Trojan", "트로이 목마", "Pretends to be a useful app while doing something harmful in the background.",
     "쓸모 있는 앱인 척하면서 뒤에서 해로운 일을 합니다."},
    {"Other Threat", "기타 위협", "Matches a pattern of a known Mac threat that fits none of the other types.",
     "다른 어떤 유형에도 맞지 않는 알려진 Mac 위협의 패턴과 일치합니다."},
};

// The words are plain lower-case fragments matched anywhere inside the lower-cased names, not
// whole words.
struct KeywordRow {
    ThreatType type;
    std::initializer_list<std::string_view> words;
};

// Rows are tried top to bottom and the words of a row left to right: an
// earlier row wins when a name holds words of several.
const KeywordRow kKeywords[] = {
    {ThreatType::ransomware, {"ransom", "lckmac", "keranger"}},
    {ThreatType::stealer,
     {"stealer", "amos", "atomic", "cuckoo", "poseidon", "realst", "keychain", "chainbreaker", "keysteal",
      "metastealer"}},
    {ThreatType::keylogger, {"keylog", "logkext"}},
    {ThreatType::miner, {"miner", "xmrig", "coin"}},
    {ThreatType::spyware, {"spy", "fruitfly", "crisis", "mokes"}},
    {ThreatType::backdoor,
     {"backdoor", "_rat", "bella", "evilosx", "eggshell", "xagent", "spectralblur", "proton", "leverage", "ikitten",
      "eleanor", "dok", "rustbucket", "kandykorn", "gardna"}},
    {ThreatType::exploit, {"exploit", "cve", "tpwn"}},
    {ThreatType::rootkit, {"rootkit"}},
    {ThreatType::worm, {"worm"}},
    {ThreatType::botnet, {"botnet"}},
    {ThreatType::adware, {"adload", "pirrit", "adware", "mughthesec", "crossrider", "sheepswap", "smolgolf"}},
    {ThreatType::dropper, {"dropper", "shlayer", "magicplant", "loader"}},
    {ThreatType::installer, {"install", "bundlore", "vsearch", "genieo", "trovi"}},
    {ThreatType::browserHijacker, {"hijack", "homepage", "searchpage"}},
    {ThreatType::pua, {"pua", "mackeeper", "pup"}},
    {ThreatType::trojan, {"trojan", "revir", "smssend", "rsplug", "soma", "xcodeghost"}},
};

// The rules that find a test file rather than a threat, by the name the rule
// file declares.
constexpr std::string_view kTestFileRules[] = {"EICAR_Test_File"};

// Keywords are ASCII: lower-casing bytes leaves other letters as they are.
ThreatRule threatRule(const json& value) {
    // The rule name is read first so that an unknown kind can name the rule it came from in the
    // Malformed message.
    ThreatRule out;
    out.rule = text(required(value, "rule"));
    auto kind = threatKind(text(required(value, "kind")));
    if (!kind) throw Malformed("unknown kind in " + out.rule);
    out.kind = *kind;
    out.family = text(required(value, "family"));
    // family_ko may be absent; ThreatRule::name() then falls back to the English family.
    if (const json* ko = optional(value, "family_ko")) out.familyKo = text(*ko);
    out.source = text(required(value, "source"));
    out.license = text(required(value, "license"));
    return out;
}

// Test files are left out here, so a match of kind malware whose rule is a test-file rule shows up
// only in testFiles(), never in malware().
std::vector<ThreatMatch> ofKind(const std::vector<ThreatMatch>& matches, ThreatKind kind) {
    std::vector<ThreatMatch> out;
    std::copy_if(matches.begin(), matches.end(), std::back_inserter(out),
                 [kind](const ThreatMatch& match) { return match.kind == kind && !match.isTestFile(); });
    return out;
}

}  // namespace

// The enum value is used directly as the index into kKindNames.
std::string_view name(ThreatKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }
// The raw text is looked up in the same table that name() reads, so name() and threatKind() turn a
// kind into text and back again.
std::optional<ThreatKind> threatKind(std::string_view raw) { return caseNamed<ThreatKind>(kKindNames, raw); }

// The Korean family is used only when the language code is "ko" and the rule has one; the
// reference points into this rule, so it stays valid only while the rule does.
const std::string& ThreatRule::name() const { return Lang::code() == "ko" && familyKo ? *familyKo : family; }

// A single malformed rule fails the whole index: the loop is inside one try, so no partial index
// is returned, and the Error carries the Malformed message.
std::variant<ThreatIndex, ThreatIndex::Error> ThreatIndex::decode(std::string_view bytes) {
    json document;
    if (!JsonFile::parse(bytes, document)) return Error{"the index is not JSON"};
    try {
        ThreatIndex index;
        for (const json& item : array(required(document, "rules"))) index.rules.push_back(threatRule(item));
        return index;
    } catch (const Malformed& fault) {
        return Error{fault.what()};
    }
}

// Filled once during static initialization by casting 0 to 17, which relies on the ThreatType
// values being contiguous from zero in the order of kTypeNames.
const std::array<ThreatType, 18> allThreatTypes = [] {
    std::array<ThreatType, 18> all{};
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<ThreatType>(i);
    return all;
}();

std::string_view name(ThreatType type) { return kTypeNames[static_cast<std::size_t>(type)]; }
std::optional<ThreatType> threatType(std::string_view raw) { return caseNamed<ThreatType>(kTypeNames, raw); }

std::string title(ThreatType type) {
    const TypeText& text = kTypeTexts[static_cast<std::size_t>(type)];
    return T(text.name, text.nameKo);
}

std::string detail(ThreatType type) {
    const TypeText& text = kTypeTexts[static_cast<std::size_t>(type)];
    return T(text.detail, text.detailKo);
}

// The space keeps a keyword from being formed across the end of the rule and the start of the
// family, since no keyword holds a space. For example, rule "OSX_Atomic" and family "AMOS" give
// "osx_atomic amos"; no ransomware word is in it, and the stealer row's "amos" matches first, so
// the type is stealer.
ThreatType threatTypeOf(std::string_view rule, std::string_view family, ThreatKind kind) {
    const std::string haystack = Text::lowercased(std::string(rule) + " " + std::string(family));
    for (const KeywordRow& row : kKeywords)
        for (std::string_view word : row.words)
            if (haystack.find(word) != std::string::npos) return row.type;
    // With no keyword found, a tool counts as riskware and malware as other.
    return kind == ThreatKind::tool ? ThreatType::riskware : ThreatType::other;
}

// The same rule matching two files gives two ids, and two rules matching one file give two ids as
// well.
std::string ThreatMatch::id() const { return rule + ":" + path; }
// The type is worked out again on each call and is never stored; to_json does not write it.
ThreatType ThreatMatch::type() const { return threatTypeOf(rule, family, kind); }
// An exact, case-sensitive comparison of the rule name against kTestFileRules.
bool ThreatMatch::isTestFile() const {
    return std::find(std::begin(kTestFileRules), std::end(kTestFileRules), rule) != std::end(kTestFileRules);
}

std::vector<ThreatMatch> ThreatScan::malware() const { return ofKind(matches, ThreatKind::malware); }
std::vector<ThreatMatch> ThreatScan::tools() const { return ofKind(matches, ThreatKind::tool); }
std::vector<ThreatMatch> ThreatScan::testFiles() const {
    std::vector<ThreatMatch> out;
    std::copy_if(matches.begin(), matches.end(), std::back_inserter(out),
                 [](const ThreatMatch& match) { return match.isTestFile(); });
    return out;
}

// For failed, a scan that did not fail only in part gets the could-not-start text. Otherwise the
// detail follows a colon, for example detail "disk full" gives "Part of the scan failed: disk
// full." The second sentence depends on matches being empty, and matches includes test files.
std::optional<std::string> ThreatScan::reason() const {
    switch (state) {
        case State::ran: return std::nullopt;
        case State::noEngine:
            return T("The pattern matcher is not in this copy of Kelvra Vima, so startup programs were not compared "
                     "with known threats.",
                     "패턴 검사기가 이 Kelvra Vima에 들어 있지 않아 시동 프로그램을 알려진 위협과 비교하지 못했습니다.");
        case State::failed: {
            if (!failedInPart())
                return T("The pattern matcher could not start on this Mac.", "이 Mac에서 패턴 검사기를 시작하지 못했습니다.");
            const std::string what = detail ? ": " + *detail : std::string();
            if (matches.empty())
                return T("Part of the scan failed" + what + ". Nothing in the rest matched a known threat.",
                         "검사 일부가 실패했습니다" + what + ". 나머지에서는 알려진 위협과 일치하는 항목이 없었습니다.");
            return T("Part of the scan failed" + what + ". The threats below were found in the rest.",
                     "검사 일부가 실패했습니다" + what + ". 아래 위협은 나머지에서 찾았습니다.");
        }
        case State::stopped:
            return T("The known-threat check was stopped before it finished.",
                     "알려진 위협 검사가 끝나기 전에 중단되었습니다.");
        case State::timedOut:
            return T("The known-threat check did not finish in the time this scan mode allows, so it was stopped. A "
                     "quicker mode in Settings, Protection finishes sooner.",
                     "알려진 위협 검사가 이 검사 모드에 허용된 시간 안에 끝나지 않아 중단되었습니다. 설정의 보호에서 더 "
                     "빠른 모드를 고르면 더 빨리 끝납니다.");
    }
    // Reached only for a state value outside the five cases above.
    return std::nullopt;
}

// Unlike ThreatIndex::decode, every fault, whether bad JSON or a bad field, gives nothing and its
// reason is dropped.
std::optional<ThreatScan> ThreatScan::decode(std::string_view bytes) {
    json document;
    if (!JsonFile::parse(bytes, document)) return std::nullopt;
    try {
        return RecordReaders::threatScan(document);
    } catch (const Malformed&) {
        return std::nullopt;
    }
}

// An unparseable date throws Malformed, so it fails the decode the same way a missing field does.
std::chrono::system_clock::time_point RecordReaders::date(const json& value) {
    auto parsed = parseIso8601(text(value));
    if (!parsed) throw Malformed("not an ISO-8601 date");
    return *parsed;
}

// Same kind check as a rule, but a match carries a path and an optional item in place of a license
// and a Korean family.
ThreatMatch RecordReaders::threatMatch(const json& value) {
    ThreatMatch out;
    out.rule = text(required(value, "rule"));
    auto kind = threatKind(text(required(value, "kind")));
    if (!kind) throw Malformed("unknown kind in " + out.rule);
    out.kind = *kind;
    out.family = text(required(value, "family"));
    out.source = text(required(value, "source"));
    out.path = text(required(value, "path"));
    if (const json* item = optional(value, "item")) out.item = text(*item);
    return out;
}

// Fields are read in this order and the first missing or ill-typed one throws, so a scan without
// "downloads" fails even when everything else is present.
ThreatScan RecordReaders::threatScan(const json& value) {
    ThreatScan out;
    auto state = threatScanState(text(required(value, "state")));
    if (!state) throw Malformed("unknown scan state");
    out.state = *state;
    out.date = date(required(value, "date"));
    out.rules = integer(required(value, "rules"));
    out.read = integer(required(value, "read"));
    out.unreadable = integer(required(value, "unreadable"));
    // An absent key leaves the list empty, which mirrors to_json leaving empty lists out, so a
    // written scan reads back the same.
    if (const json* unfinished = optional(value, "unfinished"))
        for (const json& path : array(*unfinished)) out.unfinished.push_back(text(path));
    if (const json* unreadable = optional(value, "unreadablePaths"))
        for (const json& path : array(*unreadable)) out.unreadablePaths.push_back(text(path));
    if (const json* detail = optional(value, "detail")) out.detail = text(*detail);
    out.downloads = boolean(required(value, "downloads"));
    for (const json& match : array(required(value, "matches"))) out.matches.push_back(threatMatch(match));
    return out;
}

std::string_view name(ThreatScan::State state) { return kScanStateNames[static_cast<std::size_t>(state)]; }
std::optional<ThreatScan::State> threatScanState(std::string_view raw) {
    return caseNamed<ThreatScan::State>(kScanStateNames, raw);
}

// family_ko is written only when set, the same key threatRule reads it from.
void to_json(json& j, const ThreatRule& rule) {
    j = {{"rule", rule.rule},   {"kind", name(rule.kind)},     {"family", rule.family},
         {"source", rule.source}, {"license", rule.license}};
    if (rule.familyKo) j["family_ko"] = *rule.familyKo;
}

void to_json(json& j, const ThreatMatch& match) {
    j = {{"rule", match.rule},     {"kind", name(match.kind)}, {"family", match.family},
         {"source", match.source}, {"path", match.path}};
    if (match.item) j["item"] = *match.item;
}

// The matches array is written element by element through to_json for ThreatMatch. Empty lists and
// a missing detail are left out, and decode reads their absence as empty or none.
void to_json(json& j, const ThreatScan& scan) {
    j = {{"state", name(scan.state)}, {"date", iso8601(scan.date)},     {"rules", scan.rules},
         {"read", scan.read},         {"unreadable", scan.unreadable}, {"downloads", scan.downloads},
         {"matches", scan.matches}};
    if (!scan.unfinished.empty()) j["unfinished"] = scan.unfinished;
    if (!scan.unreadablePaths.empty()) j["unreadablePaths"] = scan.unreadablePaths;
    if (scan.detail) j["detail"] = *scan.detail;
}
