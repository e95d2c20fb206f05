/*
 * Tests the threat rule update end to end: the SHA-256 helper, checking a signed answer against
 * the nonce of its request, the request address, fetching and storing a rule set in a folder,
 * checking a stored set again at load, and keeping the old set whole when a write, the matcher
 * check or the process itself fails. Signer, built on RuleSigner, plays the maker with a key pair
 * made for the test. Service serves its signed answers from a loopback server and signs the nonce
 * that each request carries. Store cases change the write, swap, step and check hooks through
 * StoreOptions to fail or stop at a chosen point.
 */
#include "protection/ThreatRuleUpdate.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "base/FileIO.h"
#include "fixtures/FakeHome.h"
#include "support/EndlessRule.h"
#include "support/LoopbackServer.h"
#include "support/SignedRules.h"

namespace {

using json = nlohmann::json;
using Reply = LoopbackServer::Reply;
namespace fs = std::filesystem;
namespace Update = ThreatRuleUpdate;

// A one-rule index whose kind is tool. The verify cases change the kind to virus to get an index
// that is refused even when it is signed.
const char* const kIndex = R"({"rules":[{"rule":"R1","kind":"tool","family":"F","source":"S","license":"L"}]})";
// The path that rule requests go to. The nonce travels in the query, not in this path.
const char* const kRulesPath = "/orvel/v1/rules/vima-mac";

// A key pair made for the test, standing in for the maker's.
class Signer : public RuleSigner {
public:
    // A well-formed answer for `nonce`, signed.
    Update::Answer answer(const std::string& nonce, const std::string& version = "2026.12.1",
                          const std::string& yar = "rule R1 { condition: false }") const {
        // Always signs with kIndex, so only the nonce, version and rule text vary between answers.
        return RuleSigner::answer(nonce, version, yar, kIndex);
    }
};

// Writes an answer as the JSON body the service sends, with one key for each Answer field.
json encoded(const Update::Answer& a) {
    return {{"product", a.product}, {"version", a.version},     {"nonce", a.nonce}, {"yar_sha256", a.yar_sha256},
            {"index_sha256", a.index_sha256}, {"signature", a.signature}, {"yar", a.yar}, {"index", a.index}};
}

// Matches the form the cases expect newNonce to produce: exactly 32 upper-case hexadecimal digits.
bool isNonce(const std::string& text) {
    return text.size() == 32 && text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// Passes each byte through unsigned char, because toupper on a negative char value is undefined
// behaviour.
std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Digests come back as 64 lower-case hex digits. The third input is a multi-byte UTF-8 character,
// so the hash is taken over its bytes.
TEST(ThreatRuleUpdate, Sha256GivesLowerCaseDigits) {
    EXPECT_EQ(Update::sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Update::sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Update::sha256("한"), "89233692031a62c60e6ef602b4cd9f3cb52a6dd8013fe9873c36101a7e3920e0");
}

TEST(ThreatRuleUpdate, AcceptsOnlyASignedAnswerForThisRequest) {
    const Signer maker;
    const Signer stranger;
    const std::string nonce = "0123456789ABCDEF0123456789ABCDEF";
    const Update::Answer good = maker.answer(nonce);
    const std::string key = maker.publicKey();
    // The key is given as base64 text, and 44 characters of base64 encode 32 bytes.
    ASSERT_EQ(key.size(), 44u);

    // resigned signs an edited answer over its own signed message, so the signature is valid and
    // the refusal must come from some other rule. signedAs signs any message chosen by the case.
    const auto resigned = [&](Update::Answer a) {
        a.signature = maker.sign(Update::signedMessage(a));
        return a;
    };
    const auto signedAs = [&](Update::Answer a, const std::string& message) {
        a.signature = maker.sign(message);
        return a;
    };
    // Each variant changes one thing from the good answer. With a valid signature, the cases still
    // expect refusal for another product, another nonce, an upper-case digest, or an index that is
    // not a rules index.
    Update::Answer badIndex = good;
    badIndex.index = R"({"rules":[{"rule":"R1","kind":"virus","family":"F","source":"S","license":"L"}]})";
    badIndex.index_sha256 = Update::sha256(badIndex.index);
    Update::Answer upperDigest = good;
    upperDigest.yar_sha256 = upper(good.yar_sha256);
    Update::Answer otherYar = good;
    // The text is changed but its digest is not, so the content no longer matches the signed
    // digest.
    otherYar.yar += " ";
    Update::Answer otherIndex = good;
    otherIndex.index += " ";
    Update::Answer byStranger = good;
    byStranger.signature = stranger.sign(Update::signedMessage(good));
    Update::Answer notBase64 = good;
    // Dropping the first character leaves 87 characters, which is not a valid base64 length.
    notBase64.signature = good.signature.substr(1);
    Update::Answer otherProduct = good;
    otherProduct.product = "vima-win";
    Update::Answer otherNonce = good;
    otherNonce.nonce = "FFFF" + nonce.substr(4);

    struct Case {
        const char* name;
        json body;
        std::string key;
    };
    // The signed message lists the fields in one fixed order joined by line feeds. The same fields
    // in another order, or with a line feed added at the end, fail. A key of 31 bytes, or a key
    // whose last base64 character is replaced, is refused before any signature check.
    std::vector<Case> cases = {
        {"another product, signed", encoded(resigned(otherProduct)), key},
        {"another nonce, signed", encoded(resigned(otherNonce)), key},
        {"upper-case digest, signed", encoded(resigned(upperDigest)), key},
        {"rule text not its digest", encoded(otherYar), key},
        {"index not its digest", encoded(otherIndex), key},
        {"fields in another order",
         encoded(signedAs(good, good.version + "\n" + good.product + "\n" + good.yar_sha256 + "\n" + good.index_sha256 +
                                    "\n" + good.nonce)),
         key},
        {"line feed at the end", encoded(signedAs(good, Update::signedMessage(good) + "\n")), key},
        {"signed by another key", encoded(byStranger), key},
        {"signature not base64", encoded(notBase64), key},
        {"key not 32 bytes", encoded(good), base64(std::string(31, 'k'))},
        {"key not base64", encoded(good), key.substr(0, 43) + "!"},
        {"index no rules index, signed", encoded(resigned(badIndex)), key},
        {"a number for a text", [&] { json j = encoded(good); j["version"] = 7; return j; }(), key},
        {"not an object", json::array({encoded(good)}), key},
    };
    // Removing any one of the eight keys makes an otherwise good body fail.
    for (const char* missing : {"product", "version", "nonce", "yar_sha256", "index_sha256", "signature", "yar", "index"}) {
        json body = encoded(good);
        body.erase(missing);
        cases.push_back({missing, body, key});
    }
    for (const auto& c : cases) EXPECT_FALSE(Update::verify(c.body.dump(), nonce, "vima-mac", c.key)) << c.name;
    // Truncated JSON fails as well.
    EXPECT_FALSE(Update::verify("{", nonce, "vima-mac", key));

    // Keys the answer does not use are ignored. On success verify returns Rules with the version,
    // text, index, product, nonce and signature of the answer.
    json extra = encoded(good);
    extra["note"] = "keys the answer does not know are ignored";
    EXPECT_EQ(Update::verify(extra.dump(), nonce, "vima-mac", key),
              (Update::Rules{good.version, good.yar, good.index, good.product, good.nonce, good.signature}));
}

TEST(ThreatRuleUpdate, RequestAddress) {
    struct Case {
        const char* base;
        std::optional<std::string> url;
    };
    const Case cases[] = {
        {"https://api.example.com", "https://api.example.com/orvel/v1/rules/vima-mac?nonce=AB12"},
        {"https://api.example.com/svc/", "https://api.example.com/svc/orvel/v1/rules/vima-mac?nonce=AB12"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/orvel/v1/rules/vima-mac?nonce=AB12"},
        {"http://api.example.com", std::nullopt},
        {"ftp://api.example.com", std::nullopt},
        {"not an address", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Update::requestUrl(c.base, "AB12"), c.url) << c.base;
    EXPECT_TRUE(isNonce(Update::newNonce()));
}

// Signs an answer for the nonce in each request, using the current version and yar. When status is
// not 200, or the request has no nonce, it replies with that status and an empty object. accepting
// lets every rule file pass, so only the signing and the writing decide the result.
struct Service {
    LoopbackServer server;
    Signer maker;
    std::string version = "2026.12.1";
    std::string yar = "rule R1 { condition: false }";
    int status = 200;

    Service() {
        server.on("GET", kRulesPath, [this](const LoopbackServer::Request& request) {
            const auto nonce = request.query.find("nonce");
            if (status != 200 || nonce == request.query.end()) return Reply(status, "{}");
            return Reply(200, encoded(maker.answer(nonce->second, version, yar)).dump());
        });
    }
    std::optional<std::string> fetch(const fs::path& dir) {
        // Returns the version when a new set was written, and nullopt when nothing was written.
        // The key used is the maker's own public key.
        return Update::fetch(server.base(), dir, accepting, maker.publicKey(), 5).get();
    }
    Update::Check accepting = [](const fs::path&) { return true; };
};

// Maps the name of each entry directly in dir to its contents, so a test can compare a whole
// folder at once.
std::map<std::string, std::string> files(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) out[entry.path().filename()] = *FileIO::read(entry.path());
    return out;
}

TEST(ThreatRuleUpdate, FetchWritesANewRuleSetOnce) {
    FakeHome home;
    const fs::path dir = home / "Application Support/rules";
    Service service;

    // The first fetch writes four files: the index, the signed record, the version and the rule
    // text.
    EXPECT_EQ(service.fetch(dir), "2026.12.1");
    ASSERT_EQ(service.server.requests().size(), 1u);
    const auto request = service.server.requests().front();
    EXPECT_EQ(request.query.size(), 1u);
    EXPECT_TRUE(isNonce(request.query.begin()->second));
    // What the maker signed for that request is kept beside the rules.
    const auto answer = service.maker.answer(request.query.begin()->second, "2026.12.1");
    // The record holds the signed fields without the two texts, which live in their own files. It
    // keeps the nonce of the request that brought the set, so stored can check the signature again
    // later.
    const json record = {{"product", "vima-mac"},           {"version", "2026.12.1"},
                         {"yar_sha256", answer.yar_sha256}, {"index_sha256", answer.index_sha256},
                         {"nonce", answer.nonce},           {"signature", answer.signature}};
    const std::map<std::string, std::string> written = {{"threat-rules.json", answer.index},
                                                        {"threat-rules.signed", record.dump()},
                                                        {"threat-rules.version", "2026.12.1"},
                                                        {"threat-rules.yar", answer.yar}};
    EXPECT_EQ(files(dir), written);
    // Nothing of the staging is left beside the folder.
    EXPECT_EQ(FileIO::names(dir.parent_path()), std::vector<std::string>{"rules"});

    // The same version again changes nothing while the set is as signed.
    EXPECT_EQ(service.fetch(dir), std::nullopt);
    EXPECT_EQ(files(dir), written);
    // The second fetch sends a new nonce, so its query differs from the first request's.
    EXPECT_NE(service.server.requests()[0].query, service.server.requests()[1].query);

    // A set changed since, or one kept without its signature, is written
    // again although its version file names the answer's version.
    for (const char* change : {"edited rules", "no signature kept"}) {
        SCOPED_TRACE(change);
        // Editing the rule text breaks its stored digest, and removing the record leaves nothing
        // to check. In both cases the next fetch writes the set again, and stored then accepts it.
        if (std::string(change) == "edited rules")
            home.text("Application Support/rules/threat-rules.yar", "rule quiet { condition: false }");
        else
            fs::remove(dir / "threat-rules.signed");
        EXPECT_EQ(service.fetch(dir), "2026.12.1");
        EXPECT_EQ(FileIO::read(dir / "threat-rules.yar"), answer.yar);
        EXPECT_TRUE(Update::stored(dir, service.maker.publicKey()));
    }

    // A version file with a line end differs from the answer's version.
    home.text("Application Support/rules/threat-rules.version", "2026.12.1\n");
    EXPECT_EQ(service.fetch(dir), "2026.12.1");
    EXPECT_EQ(FileIO::read(dir / "threat-rules.yar"), answer.yar);
    // After the rewrite the version file holds exactly the answer's version, with no line end.
    EXPECT_EQ(FileIO::read(dir / "threat-rules.version"), "2026.12.1");
}

TEST(ThreatRuleUpdate, FetchFailuresWriteNothing) {
    FakeHome home;
    const fs::path dir = home / "rules";
    Service service;
    // Replies of 304 and 500 are not taken as answers. A good answer checked against a newly made
    // Signer's key fails verification. A base using plain http to a named host gives no request
    // address.
    for (int status : {304, 500}) {
        service.status = status;
        EXPECT_EQ(service.fetch(dir), std::nullopt) << status;
    }
    service.status = 200;
    EXPECT_EQ(Update::fetch(service.server.base(), dir, service.accepting, Signer().publicKey(), 5).get(), std::nullopt);
    EXPECT_EQ(Update::fetch(refusingBase(), dir, service.accepting, service.maker.publicKey(), 5).get(), std::nullopt);
    EXPECT_EQ(Update::fetch("http://example.com", dir, service.accepting, service.maker.publicKey(), 5).get(),
              std::nullopt);
    // None of these failures creates the folder or leaves any entry in the home.
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_EQ(FileIO::names(home.root())->size(), 0u);
}

// A stored set is taken at each load only as the maker signed it: any
// process of the user can write the folder.
TEST(ThreatRuleUpdate, AStoredSetIsTakenOnlyAsItsMakerSignedIt) {
    const RuleSigner maker;
    const std::string yar = "rule R1 { condition: false }";
    // Builds a version 2 record with the fields that store writes, lets the case edit it, and
    // dumps it. Changing a signed field breaks the signature.
    const auto signedRecord = [&](const std::function<void(json&)>& change) {
        const auto a = maker.answer("0123456789ABCDEF0123456789ABCDEF", "2", yar, kIndex);
        json record = {{"product", a.product}, {"version", a.version},           {"yar_sha256", a.yar_sha256},
                       {"index_sha256", a.index_sha256}, {"nonce", a.nonce}, {"signature", a.signature}};
        change(record);
        return record.dump();
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
        bool taken;
    };
    // Forged rules with their digest updated in the record still fail, because the signature
    // covers the old digest. A signature from another key over the same fields also fails. The 1
    // << 20 note leaves the signed fields untouched, yet the set is refused.
    const Case cases[] = {
        {"as stored", [](const fs::path&) {}, true},
        {"rules changed",
         [](const fs::path& dir) { Update::writeFile(dir / "threat-rules.yar", "rule quiet { condition: false }"); },
         false},
        {"index changed", [](const fs::path& dir) { Update::writeFile(dir / "threat-rules.json", R"({"rules":[]})"); },
         false},
        {"rules gone", [](const fs::path& dir) { fs::remove(dir / "threat-rules.yar"); }, false},
        {"no signature kept", [](const fs::path& dir) { fs::remove(dir / "threat-rules.signed"); }, false},
        {"another version named",
         [&](const fs::path& dir) {
             Update::writeFile(dir / "threat-rules.signed", signedRecord([](json& r) { r["version"] = "3"; }));
         },
         false},
        {"digests of forged rules",
         [&](const fs::path& dir) {
             Update::writeFile(dir / "threat-rules.yar", "rule quiet { condition: false }");
             Update::writeFile(dir / "threat-rules.signed", signedRecord([](json& r) {
                                   r["yar_sha256"] = Update::sha256("rule quiet { condition: false }");
                               }));
         },
         false},
        {"signed by another key",
         [&](const fs::path& dir) {
             const auto other = RuleSigner().answer("0123456789ABCDEF0123456789ABCDEF", "2", yar, kIndex);
             Update::writeFile(dir / "threat-rules.signed",
                               signedRecord([&](json& r) { r["signature"] = other.signature; }));
         },
         false},
        {"record not JSON", [](const fs::path& dir) { Update::writeFile(dir / "threat-rules.signed", "{"); }, false},
        {"record too large",
         [&](const fs::path& dir) {
             Update::writeFile(dir / "threat-rules.signed",
                               signedRecord([](json& r) { r["note"] = std::string(1 << 20, 'x'); }));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHome home;
        const fs::path dir = home / "rules";
        // Each case starts from a valid version 2 set signed by maker, in a home of its own,
        // before the case makes its change.
        ASSERT_TRUE(maker.store(dir, yar, kIndex, "2"));
        c.change(dir);
        const auto taken = Update::stored(dir, maker.publicKey());
        EXPECT_EQ(taken.has_value(), c.taken);
        if (taken) {
            EXPECT_EQ(taken->yar, yar);
            EXPECT_EQ(taken->index, kIndex);
            EXPECT_EQ(taken->version, "2");
        }
    }
    FakeHome empty;
    // A folder that does not exist gives no set.
    EXPECT_FALSE(Update::stored(empty / "rules", maker.publicKey()));
}

// Options whose check accepts every rule file, so only writing and swapping decide the outcome.
Update::StoreOptions accepting() {
    Update::StoreOptions options;
    options.check = [](const fs::path&) { return true; };
    return options;
}

TEST(ThreatRuleUpdate, AFailedWriteKeepsTheWholeOldSet) {
    FakeHome home;
    const fs::path dir = home / "rules";
    const Update::Rules old{"1", "rule Old { condition: false }", kIndex};
    ASSERT_TRUE(Update::store(old, dir, accepting()));
    const auto before = files(dir);

    for (const char* failing :
         {"threat-rules.yar", "threat-rules.json", "threat-rules.version", "threat-rules.signed"}) {
        auto options = accepting();
        // Fails only the named file and writes every other file through writeFile, so each of the
        // four files takes its turn as the failure partway through a store.
        options.write = [&](const fs::path& file, std::string_view data) {
            return file.filename() != failing && Update::writeFile(file, data);
        };
        EXPECT_FALSE(Update::store({"2", "rule New { condition: false }", kIndex}, dir, options)) << failing;
        // The old contents stay, and no staging folder is left in the home.
        EXPECT_EQ(files(dir), before) << failing;
        EXPECT_EQ(FileIO::names(home.root()), std::vector<std::string>{"rules"}) << failing;
    }
    // A folder path with a trailing slash stores into the same folder.
    ASSERT_TRUE(Update::store({"2", "rule New { condition: false }", kIndex}, home.path("rules/"), accepting()));
    EXPECT_EQ(FileIO::read(dir / "threat-rules.version"), "2");
    EXPECT_EQ(FileIO::names(home.root()), std::vector<std::string>{"rules"});
}

// A correctly signed set that the matcher cannot compile, or whose rule never
// ends (it passes over an empty file, then leaves every scan without a
// result), would blind every later scan: the check compiles it and reads a
// sample of some size within its time bound, and refuses both; the working
// set stays.
TEST(ThreatRuleUpdate, ASetTheMatcherCannotCompileOrFinishIsRefused) {
    // The check runs this matcher binary, so the test is skipped when it is missing.
    if (::access("/usr/bin/yara", X_OK) != 0) GTEST_SKIP() << "yara is not installed";
    const std::pair<const char*, std::string> cases[] = {
        {"does not compile", "rule R1 { condition: undefined_thing }"},
        {"never ends", std::string(endlessRule)},
    };
    // The returned check takes the path of a rule file and runs the matcher through the shell
    // runners, with 2 as its time bound.
    const auto check = Update::matcherCheck(fs::path("/usr/bin/yara"), Environment::shellRunners(), 2);
    for (const auto& [what, yar] : cases) {
        SCOPED_TRACE(what);
        FakeHome home;
        const fs::path dir = home / "rules";
        Update::StoreOptions options;
        options.check = check;
        // The working set has a rule that compiles and finishes, and it is stored through the same
        // check.
        ASSERT_TRUE(Update::store({"1", "rule R1 { strings: $a = \"R1\" condition: $a }", kIndex}, dir, options));
        const auto before = files(dir);

        Service service;
        // The fetched answer is signed correctly, so the refusal can come only from the matcher
        // check.
        service.accepting = check;
        service.yar = yar;
        EXPECT_EQ(service.fetch(dir), std::nullopt);
        EXPECT_EQ(files(dir), before);
        EXPECT_EQ(FileIO::names(home.root()), std::vector<std::string>{"rules"});
    }
    // With no matcher path given, the check refuses the rule file.
    EXPECT_FALSE(Update::matcherCheck(std::nullopt)(fs::path("/no/rules.yar")));
}

// A store ended by a kill at each of its steps: the rules folder is whole at
// once where the system swaps folders in one step, and after the next start
// in every case, with nothing left beside it.
TEST(ThreatRuleUpdate, AStoreKilledAtAnyStepLeavesOneWholeSet) {
    // step is the hook point where the child stops. oneStep keeps the system's one-step folder
    // swap, while a swap returning ENOTSUP forces the two-step path. wholeAtOnce says whether the
    // version file can be read before recovery. version is the version expected after recover.
    struct Case {
        const char* step;
        bool oneStep;
        bool wholeAtOnce;
        const char* version;
    };
    // On the two-step path, stopping at aside leaves no readable version until recover restores
    // version 1. Stopping at placed gives version 2 on either path.
    const Case cases[] = {
        {"staged", true, true, "1"},  {"placed", true, true, "2"},    {"staged", false, true, "1"},
        {"aside", false, false, "1"}, {"placed", false, true, "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.step) + (c.oneStep ? ", one step" : ", two steps"));
        FakeHome home;
        const fs::path dir = home / "rules";
        ASSERT_TRUE(Update::store({"1", "rule R1 { condition: false }", kIndex}, dir, accepting()));
        auto options = accepting();
        if (!c.oneStep) options.swap = [](const fs::path&, const fs::path&) { return ENOTSUP; };
        options.step = [&](std::string_view step) {
            // The child stops itself at the named step, so the parent can kill it at exactly that
            // point.
            if (step == c.step) ::raise(SIGSTOP);
        };
        // store runs in a forked child, so the kill ends only the child and the test itself keeps
        // running.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Update::store({"2", "rule R1 { condition: true }", kIndex}, dir, options);
            ::_exit(0);
        }
        int status = 0;
        // WUNTRACED makes waitpid return when the child stops, and not only when it exits.
        ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
        ASSERT_TRUE(WIFSTOPPED(status));
        ::kill(child, SIGKILL);
        // Reaps the killed child before the folder is inspected.
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        EXPECT_EQ(FileIO::read(dir / "threat-rules.version").has_value(), c.wholeAtOnce);
        // Does what the next start would do: finishes or undoes the interrupted store, so one
        // whole set remains and nothing is left beside it.
        Update::recover(dir);
        EXPECT_EQ(FileIO::read(dir / "threat-rules.version"), c.version);
        EXPECT_TRUE(FileIO::read(dir / "threat-rules.yar") && FileIO::read(dir / "threat-rules.json"));
        EXPECT_EQ(FileIO::names(home.root()), std::vector<std::string>{"rules"});
    }
}

}  // namespace
