#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Environment.h"

// Replaces the threat rules with newer ones from the maker's web service,
// accepting only an answer the maker signed for this very request.
namespace ThreatRuleUpdate {

inline constexpr const char* kProduct = "vima-mac";
inline constexpr double kTimeout = 15;
// Far above any rule set we ship, so that a hostile server cannot fill the memory.
inline constexpr std::size_t kMaxReplyBytes = 8u << 20;

// The maker's Ed25519 public key as base64 of its 32 raw bytes, fixed in the
// build (VIMA_RULES_PUBLIC_KEY). A build without it accepts no update.
std::string publicKey();

// The service's answer; every key is required.
struct Answer {
    std::string product;
    std::string version;
    std::string nonce;
    std::string yar_sha256;
    std::string index_sha256;
    std::string signature;
    std::string yar;
    std::string index;
    bool operator==(const Answer&) const = default;
};

// What a checked answer gives: the three files of the rules folder, and
// what the maker's signature covers besides the two texts, which is kept
// beside them so that they can be checked again whenever they are loaded.
struct Rules {
    std::string version;
    std::string yar;
    std::string index;
    std::string product{};
    std::string nonce{};
    std::string signature{};
    bool operator==(const Rules&) const = default;
};

// SHA-256 of the text's bytes as 64 lower-case hexadecimal digits.
std::string sha256(std::string_view text);

// The text the maker signs: product, version, both digests and the nonce,
// joined by line feeds, with none at the end.
std::string signedMessage(const Answer& answer);

// The answer's rules when every check passes, in this order: it decodes,
// is for `product`, echoes `nonce`, both digests match, the key and the
// signature decode and the signature holds, the index decodes. Nothing at
// the first check that fails.
std::optional<Rules> verify(std::string_view bytes, std::string_view nonce, std::string_view product,
                            std::string_view key);

// The rules an update left in `dir`, when the maker's signature kept beside
// them still holds for the files as they are now: each file read within the
// answer's bound, both digests made again and the signature checked under
// `key` as when the update came. Nothing when a file is missing, too large
// or changed since, or the record was not signed with `key`: a process of
// the user can write that folder, and must not be able to choose the rules.
std::optional<Rules> stored(const std::filesystem::path& dir, std::string_view key = publicKey());

// 32 upper-case hexadecimal digits from a new random UUID.
std::string newNonce();

// <base>/orvel/v1/rules/vima-mac?nonce=<nonce>; nothing when `base` is not
// an address (https, or http to this machine).
std::optional<std::string> requestUrl(std::string_view base, std::string_view nonce);

// Writes one file whole, or reports that it could not.
using Writer = std::function<bool(const std::filesystem::path& file, std::string_view data)>;
bool writeFile(const std::filesystem::path& file, std::string_view data);

// Whether the matcher accepts a rule file.
using Check = std::function<bool(const std::filesystem::path& ruleFile)>;
// Seconds a new set may take over the check's sample.
inline constexpr double kCheckSeconds = 10;
// Runs `engine` with the rule file over a sample of some size (the rule
// text, filled up): a set it cannot compile fails, and so does one that does
// not finish the sample within `seconds`, since a rule that never ends would
// pass over an empty file and then leave every scan without a result.
// Without an engine nothing can be checked and nothing passes.
Check matcherCheck(const std::optional<std::filesystem::path>& engine,
                   const Environment::RunnerFor& runners = Environment::shellRunners(),
                   double seconds = kCheckSeconds);

struct StoreOptions {
    Check check;
    Writer write = writeFile;
    // Swaps two folders in one step; when it fails the old folder is moved
    // aside and the new one put in its place, two steps.
    std::function<int(const std::filesystem::path&, const std::filesystem::path&)> swap;
    // Told each step before it is taken ("staged", "aside", "placed"), so
    // that a test can end the program there.
    std::function<void(std::string_view step)> step;
};

// Puts the three files in place as one set, with the record of what the
// maker signed written last: they are written into a new folder beside
// `dir` and checked there, and the folder then takes the place of `dir`. A
// set that the check refuses, or a failure at any step, leaves `dir` as it
// was, so a reader never sees new rules beside an old index. False on
// failure.
bool store(const Rules& rules, const std::filesystem::path& dir, const StoreOptions& options);

// After a program was ended in the middle of a store: puts the old set back
// when `dir` is missing, and removes the folders a store leaves beside it.
void recover(const std::filesystem::path& dir);

// Asks for the current rules on a worker thread and stores them when they
// are new and pass `check`: the version, or nothing on any failure, an
// unchanged version included. A stored set whose signature no longer holds
// is not the current version, whatever its version file says.
std::future<std::optional<std::string>> fetch(const std::string& base, const std::filesystem::path& dir,
                                              const Check& check, const std::string& key = publicKey(),
                                              double timeout = kTimeout);

}  // namespace ThreatRuleUpdate
