#include "protection/ThreatRuleUpdate.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <memory>
#include <system_error>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/CryptoCalls.h"
#include "base/CurlCalls.h"
#include "base/FileIO.h"
#include "base/RunFolder.h"
#include "foundation/HttpTransfer.h"
#include "foundation/JsonFile.h"
#include "foundation/StrictJson.h"
#include "platform/FolderSwap.h"
#include "protection/Threats.h"

#ifndef VIMA_RULES_PUBLIC_KEY
#define VIMA_RULES_PUBLIC_KEY ""
#endif

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr const char* kRulesPath = "orvel/v1/rules/vima-mac";
constexpr const char* kRuleFile = "threat-rules.yar";
constexpr const char* kIndexFile = "threat-rules.json";
constexpr const char* kVersionFile = "threat-rules.version";
// What the maker signed, kept so that the set can be checked at each load.
constexpr const char* kSignedFile = "threat-rules.signed";
// Six short fields.
constexpr std::size_t kMaxSignedBytes = 64u << 10;
constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kSignatureBytes = 64;

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

std::optional<ThreatRuleUpdate::Answer> answer(const json& document) {
    if (!document.is_object()) return std::nullopt;
    try {
        using StrictJson::required;
        using StrictJson::text;
        return ThreatRuleUpdate::Answer{
            text(required(document, "product")),      text(required(document, "version")),
            text(required(document, "nonce")),        text(required(document, "yar_sha256")),
            text(required(document, "index_sha256")), text(required(document, "signature")),
            text(required(document, "yar")),          text(required(document, "index")),
        };
    } catch (const StrictJson::Malformed&) {
        return std::nullopt;
    }
}

// Two rule texts and six short fields, or the six alone: a flat object.
std::optional<json> flatObject(std::string_view bytes) {
    json document;
    if (!JsonFile::parse(bytes, document, {2, 64, std::nullopt}) || !document.is_object()) return std::nullopt;
    return document;
}

int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Standard base64 with its padding, nothing else: no line breaks, no spaces,
// no URL alphabet, no bits left over in the last digit.
std::optional<std::string> base64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        const int digit = base64Digit(text[i]);
        if (digit < 0) return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(digit);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    if (count > 0 && (bits & ((1u << count) - 1)) != 0) return std::nullopt;
    return out;
}

bool signatureHolds(const std::string& key, const std::string& signature, std::string_view message) {
    const CryptoCalls* crypto = cryptoCalls();
    if (!crypto) return false;
    PKey pkey(crypto->pkeyNewRawPublicKey(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                                          key.size()),
              crypto->pkeyFree);
    DigestContext context(crypto->mdCtxNew(), crypto->mdCtxFree);
    if (!pkey || !context) return false;
    // Ed25519 hashes the message itself: no digest is named.
    if (crypto->digestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
    return crypto->digestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

bool isLoopbackHost(std::string_view host) { return host == "127.0.0.1" || host == "localhost" || host == "[::1]"; }

// Moves `from` to `to`, which must not exist or be an empty folder.
bool moveFolder(const fs::path& from, const fs::path& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

// The names of the folders a store makes beside `dir`, before their random part.
std::string besidePrefix(const fs::path& dir, const char* purpose) {
    return "." + dir.filename().string() + "." + purpose + "-";
}

std::optional<fs::path> privateFolderBeside(const fs::path& dir, const char* purpose) {
    std::string pattern = (dir.parent_path() / (besidePrefix(dir, purpose) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return std::nullopt;
    return fs::path(pattern);
}

// "rules/" names the same folder as "rules".
fs::path folderOf(const fs::path& given) { return given.has_filename() ? given : given.parent_path(); }

// The sample a new set is checked over: as large as many a file it will
// scan, so that a rule whose work grows with the file shows it.
constexpr std::size_t kSampleBytes = 64 * 1024;
// Beyond the matcher's own time-out, for loading the rules.
constexpr double kCheckMargin = 10;

}  // namespace

namespace ThreatRuleUpdate {

std::string publicKey() { return VIMA_RULES_PUBLIC_KEY; }

std::string sha256(std::string_view text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    const CryptoCalls* crypto = cryptoCalls();
    if (!crypto || crypto->digest(text.data(), text.size(), digest.data(), &length, crypto->sha256(), nullptr) != 1)
        return {};
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::string signedMessage(const Answer& answer) {
    return answer.product + "\n" + answer.version + "\n" + answer.yar_sha256 + "\n" + answer.index_sha256 + "\n" +
           answer.nonce;
}

namespace {

// The checks of an answer after it was decoded, the same for one that
// arrives and for a stored set put together again from its files.
std::optional<Rules> checked(const std::optional<Answer>& decoded, std::string_view nonce, std::string_view product,
                             std::string_view key) {
    if (!decoded || decoded->product != product || decoded->nonce != nonce) return std::nullopt;
    if (sha256(decoded->yar) != decoded->yar_sha256 || sha256(decoded->index) != decoded->index_sha256)
        return std::nullopt;
    const auto rawKey = base64(key);
    if (!rawKey || rawKey->size() != kKeyBytes) return std::nullopt;
    const auto signature = base64(decoded->signature);
    if (!signature || signature->size() != kSignatureBytes) return std::nullopt;
    if (!signatureHolds(*rawKey, *signature, signedMessage(*decoded))) return std::nullopt;
    if (!std::holds_alternative<ThreatIndex>(ThreatIndex::decode(decoded->index))) return std::nullopt;
    return Rules{decoded->version, decoded->yar,   decoded->index,
                 decoded->product, decoded->nonce, decoded->signature};
}

}  // namespace

std::optional<Rules> verify(std::string_view bytes, std::string_view nonce, std::string_view product,
                            std::string_view key) {
    const auto document = flatObject(bytes);
    return checked(document ? answer(*document) : std::nullopt, nonce, product, key);
}

std::optional<Rules> stored(const fs::path& given, std::string_view key) {
    const fs::path dir = folderOf(given);
    const auto record = FileIO::read(dir / kSignedFile, kMaxSignedBytes);
    auto document = record ? flatObject(*record) : std::nullopt;
    if (!document) return std::nullopt;
    auto yar = FileIO::read(dir / kRuleFile, kMaxReplyBytes);
    auto index = FileIO::read(dir / kIndexFile, kMaxReplyBytes);
    if (!yar || !index) return std::nullopt;
    // The texts are the files as they are now, whatever the record holds.
    (*document)["yar"] = std::move(*yar);
    (*document)["index"] = std::move(*index);
    const auto decoded = answer(*document);
    return checked(decoded, decoded ? decoded->nonce : std::string(), kProduct, key);
}

std::string newNonce() {
    std::string nonce = newUuid();
    std::erase(nonce, '-');
    return nonce;
}

std::optional<std::string> requestUrl(std::string_view base, std::string_view nonce) {
    const CurlCalls* curl = curlCalls();
    if (!curl) return std::nullopt;
    const CurlUrl url = parsedUrl(*curl, std::string(base));
    if (!url) return std::nullopt;
    auto part = [&](CURLUPart which) { return urlPart(*curl, url.get(), which).value_or(""); };
    const std::string scheme = part(CURLUPART_SCHEME);
    const std::string host = part(CURLUPART_HOST);
    if (host.empty() || !(scheme == "https" || (scheme == "http" && isLoopbackHost(host)))) return std::nullopt;
    const std::string path = HttpTransfer::appendingPath(part(CURLUPART_PATH), kRulesPath);
    const std::string query = "nonce=" + std::string(nonce);
    if (curl->urlSet(url.get(), CURLUPART_PATH, path.c_str(), 0) != CURLUE_OK ||
        curl->urlSet(url.get(), CURLUPART_QUERY, nullptr, 0) != CURLUE_OK ||
        curl->urlSet(url.get(), CURLUPART_QUERY, query.c_str(), CURLU_APPENDQUERY | CURLU_URLENCODE) != CURLUE_OK ||
        curl->urlSet(url.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK)
        return std::nullopt;
    const std::string whole = part(CURLUPART_URL);
    if (whole.empty()) return std::nullopt;
    return whole;
}

bool writeFile(const fs::path& file, std::string_view data) { return FileIO::writeAtomically(file, data, false); }

Check matcherCheck(const std::optional<fs::path>& engine, const Environment::RunnerFor& runners, double seconds) {
    return [engine, runners, seconds](const fs::path& ruleFile) {
        if (!engine) return false;
        const auto folder = RunFolder::make(RunFolder::checkPrefix);
        const auto text = FileIO::read(ruleFile);
        if (!folder || !text) return false;
        std::string sample = *text + "\n";
        while (sample.size() < kSampleBytes) sample += sample.empty() ? std::string(kSampleBytes, 'x') : sample;
        const auto written = folder->put("sample", sample);
        if (!written) return false;
        const fs::path& file = *written;
        const long long whole = std::max(1LL, static_cast<long long>(seconds));
        const ShellResult result = runners(seconds + kCheckMargin, nullptr)
                                       ->run(engine->string(), {"-w", "-a", std::to_string(whole), ruleFile.string(),
                                                                file.string()});
        // The matcher tells a file it gave up on in its error output, and
        // still ends well.
        return result.status == 0 && !result.timedOut &&
               result.stderrText.find("error scanning") == std::string::npos;
    };
}

void recover(const fs::path& given) {
    const fs::path dir = folderOf(given);
    const auto names = FileIO::names(dir.parent_path());
    if (!names) return;
    const std::string staged = besidePrefix(dir, "new"), aside = besidePrefix(dir, "old");
    struct stat info {};
    bool present = ::lstat(dir.c_str(), &info) == 0;
    for (const auto& name : *names) {
        const bool old = name.rfind(aside, 0) == 0;
        if (!old && name.rfind(staged, 0) != 0) continue;
        const fs::path leftover = dir.parent_path() / name;
        // Moved aside by a store that ended before the new set took its
        // place: the whole old set comes back.
        if (old && !present && fs::exists(leftover / kRuleFile) && fs::exists(leftover / kIndexFile) &&
            moveFolder(leftover, dir)) {
            present = true;
            continue;
        }
        FileIO::removeItem(leftover);
    }
}

bool store(const Rules& rules, const fs::path& given, const StoreOptions& options) {
    const fs::path dir = folderOf(given);
    std::error_code error;
    fs::create_directories(dir.parent_path(), error);
    recover(dir);
    const auto step = [&](std::string_view name) {
        if (options.step) options.step(name);
    };
    const auto staging = privateFolderBeside(dir, "new");
    if (!staging) return false;
    // The record goes last: a set cut short before it never checks.
    const json record = {{"product", rules.product},
                         {"version", rules.version},
                         {"yar_sha256", sha256(rules.yar)},
                         {"index_sha256", sha256(rules.index)},
                         {"nonce", rules.nonce},
                         {"signature", rules.signature}};
    const std::string recordText = record.dump(-1, ' ', false, json::error_handler_t::replace);
    const bool written = options.write(*staging / kRuleFile, rules.yar) &&
                         options.write(*staging / kIndexFile, rules.index) &&
                         options.write(*staging / kVersionFile, rules.version) &&
                         options.write(*staging / kSignedFile, recordText);
    // A signed set the matcher cannot compile would leave every scan failing.
    const bool compiles = written && options.check && options.check(*staging / kRuleFile);
    // mkdtemp made the folder for the owner alone; the rules are no secret.
    const bool opened = compiles && ::chmod(staging->c_str(), 0755) == 0;
    if (!opened) {
        FileIO::removeItem(*staging);
        return false;
    }
    step("staged");
    struct stat info {};
    if (::lstat(dir.c_str(), &info) != 0) {
        if (moveFolder(*staging, dir)) return true;
        FileIO::removeItem(*staging);
        return false;
    }
    // One step where the system can: the new set and the old trade names,
    // and the old one, now under the staging name, goes.
    const auto swap = options.swap ? options.swap : FolderSwap::swap;
    if (swap(*staging, dir) == 0) {
        step("placed");
        FileIO::removeItem(*staging);
        return true;
    }
    // Otherwise the old folder goes to an empty folder of its own first,
    // which a rename may replace, so that the new one can take its name; when
    // that fails, the old one comes back (and so does it after a kill, at
    // the next store or start).
    const auto old = privateFolderBeside(dir, "old");
    if (!old || !moveFolder(dir, *old)) {
        if (old) FileIO::removeItem(*old);
        FileIO::removeItem(*staging);
        return false;
    }
    step("aside");
    if (!moveFolder(*staging, dir)) {
        // Another update that put its set in place meanwhile wins.
        if (!moveFolder(*old, dir) && ::lstat(dir.c_str(), &info) == 0) FileIO::removeItem(*old);
        FileIO::removeItem(*staging);
        return false;
    }
    step("placed");
    FileIO::removeItem(*old);
    return true;
}

std::future<std::optional<std::string>> fetch(const std::string& base, const fs::path& dir, const Check& check,
                                              const std::string& key, double timeout) {
    const std::string nonce = newNonce();
    const auto url = requestUrl(base, nonce);
    if (!url) {
        std::promise<std::optional<std::string>> none;
        none.set_value(std::nullopt);
        return none.get_future();
    }
    HttpTransfer::Request request;
    request.url = *url;
    request.timeout = timeout;
    request.maxReplyBytes = kMaxReplyBytes;
    return HttpTransfer::sendThen<std::optional<std::string>>(
        std::move(request), [nonce, dir, key, check](HttpTransfer::Response reply) -> std::optional<std::string> {
            if (!reply.arrived() || reply.status != 200) return std::nullopt;
            const auto rules = verify(reply.body, nonce, kProduct, key);
            if (!rules) return std::nullopt;
            // Compared as it is stored, nothing trimmed; a set whose
            // signature no longer holds (or an older one that kept none) is
            // written again.
            if (FileIO::read(dir / kVersionFile) == rules->version) {
                const auto kept = stored(dir, key);
                if (kept && kept->version == rules->version) return std::nullopt;
            }
            StoreOptions options;
            options.check = check;
            if (!store(*rules, dir, options)) return std::nullopt;
            return rules->version;
        });
}

}  // namespace ThreatRuleUpdate
