#pragma once

// Threat rules signed as the maker's service signs an update, with a key pair
// made for the test. Programs that include it link OpenSSL's libcrypto and
// the protection engine.

#include <filesystem>
#include <string>

#include "protection/ThreatRuleUpdate.h"
#include "support/TestKeyPair.h"

class RuleSigner : public TestKeyPair {
public:
    // The service's answer to `nonce`, signed.
    ThreatRuleUpdate::Answer answer(const std::string& nonce, const std::string& version, const std::string& yar,
                                    const std::string& index) const {
        ThreatRuleUpdate::Answer a{ThreatRuleUpdate::kProduct,   version, nonce, ThreatRuleUpdate::sha256(yar),
                                   ThreatRuleUpdate::sha256(index), "",      yar,   index};
        a.signature = sign(ThreatRuleUpdate::signedMessage(a));
        return a;
    }

    // Leaves `yar` and `index` in `dir` as an update signed with this key
    // leaves them.
    bool store(const std::filesystem::path& dir, const std::string& yar, const std::string& index,
               const std::string& version = "1") const {
        const auto a = answer("0123456789ABCDEF0123456789ABCDEF", version, yar, index);
        ThreatRuleUpdate::StoreOptions options;
        options.check = [](const std::filesystem::path&) { return true; };
        return ThreatRuleUpdate::store({a.version, a.yar, a.index, a.product, a.nonce, a.signature}, dir, options);
    }
};
