#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// Declaration order is the order of allCases.
enum class ThreatKind { malware, tool };
std::string_view name(ThreatKind kind);
std::optional<ThreatKind> threatKind(std::string_view raw);

// One entry of the index of the program's own pattern rules.
struct ThreatRule {
    // Exactly as the rule file declares it; the matcher reports this name.
    std::string rule;
    ThreatKind kind = ThreatKind::malware;
    std::string family;
    std::optional<std::string> familyKo;
    std::string source;
    std::string license;
    bool operator==(const ThreatRule&) const = default;

    // The Korean family only when the language is exactly Korean and there
    // is one; the translation tables are not used for it.
    const std::string& name() const;
};

// The index file "threat-rules.json": {"rules": [...]}.
struct ThreatIndex {
    std::vector<ThreatRule> rules;
    bool operator==(const ThreatIndex&) const = default;

    struct Error {
        std::string message;
        bool operator==(const Error&) const = default;
    };
    // One malformed entry or unknown kind makes the whole index unreadable.
    static std::variant<ThreatIndex, Error> decode(std::string_view bytes);
};

// Declaration order is the order of allCases.
enum class ThreatType {
    adware,
    backdoor,
    miner,
    ransomware,
    spyware,
    worm,
    keylogger,
    pua,
    botnet,
    rootkit,
    browserHijacker,
    dropper,
    exploit,
    installer,
    riskware,
    stealer,
    trojan,
    other,
};
extern const std::array<ThreatType, 18> allThreatTypes;
std::string_view name(ThreatType type);
std::optional<ThreatType> threatType(std::string_view raw);

// The type's name and a one-sentence explanation, in the user's language.
std::string title(ThreatType type);
std::string detail(ThreatType type);
// The first keyword row that hits `rule` + " " + `family`, lower-cased;
// without a hit, riskware for a tool and other for malware.
ThreatType threatTypeOf(std::string_view rule, std::string_view family, ThreatKind kind);

// One file that matched one rule.
struct ThreatMatch {
    std::string rule;
    ThreatKind kind = ThreatKind::malware;
    // As shown, fixed when the match was made.
    std::string family;
    std::string source;
    std::string path;
    // What the file belongs to (a startup item, a running program, an
    // unpacked archive), when known.
    std::optional<std::string> item;
    bool operator==(const ThreatMatch&) const = default;

    // rule + ":" + path
    std::string id() const;
    ThreatType type() const;
    // A harmless file made to check that a scan finds what it should,
    // whichever kind its index entry names: no threat, so no count of
    // threats holds it.
    bool isTestFile() const;
};

// The result of one known-threat scan.
struct ThreatScan {
    enum class State { ran, noEngine, failed, stopped, timedOut };

    State state = State::ran;
    std::chrono::system_clock::time_point date;
    std::int64_t rules = 0;
    std::int64_t read = 0;
    std::int64_t unreadable = 0;
    // The Downloads folder was among the places scanned.
    bool downloads = false;
    std::vector<ThreatMatch> matches;
    // Files the matcher never finished and folders the walk never listed to
    // their end because its time ran out, at most mostUnfinished of them:
    // the scan is then timedOut, never ran.
    std::vector<std::string> unfinished{};
    static constexpr std::size_t mostUnfinished = 1000;
    // What is there and could not be read (folders, files, targets that are
    // neither), in path order, at most mostUnreadable of them; `unreadable`
    // counts them all.
    std::vector<std::string> unreadablePaths{};
    static constexpr std::size_t mostUnreadable = 1000;
    // Why part of the scan failed or did not finish, in the program's own
    // words (English, as the report's other texts); nothing when it ran.
    std::optional<std::string> detail{};
    bool operator==(const ThreatScan&) const = default;

    bool ran() const { return state == State::ran; }
    // Failed after the matchers read some files or found something: what
    // the rest of the scan found still stands.
    bool failedInPart() const { return state == State::failed && (read > 0 || !matches.empty()); }
    // The matches by kind, test files aside; then the test files.
    std::vector<ThreatMatch> malware() const;
    std::vector<ThreatMatch> tools() const;
    std::vector<ThreatMatch> testFiles() const;
    // Why the scan did not run to its end; nothing when it did. A scan that
    // failed in part says what failed, in `detail`'s words.
    std::optional<std::string> reason() const;

    // Nothing when a required key is missing, a value has the wrong type or
    // a state or kind is unknown.
    static std::optional<ThreatScan> decode(std::string_view bytes);
};
std::string_view name(ThreatScan::State state);
std::optional<ThreatScan::State> threatScanState(std::string_view raw);

void to_json(nlohmann::json& j, const ThreatRule& rule);
void to_json(nlohmann::json& j, const ThreatMatch& match);
void to_json(nlohmann::json& j, const ThreatScan& scan);
