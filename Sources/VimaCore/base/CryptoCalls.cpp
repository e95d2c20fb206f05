/*
 * Binds the libcrypto digest, verification, raw-public-key and base64 entry points into one
 * CryptoCalls table. The library is loaded on the first call, and the table is held in a static
 * for every later call. When loading fails, the result is null and `why` receives the reason.
 */
#include "base/CryptoCalls.h"

#include "base/SharedLibrary.h"

const CryptoCalls* cryptoCalls(std::string* why) {
    // Each bind fills one field of the table with the named symbol.
    static const LibraryCalls<CryptoCalls> loaded({"libcrypto.so.3"}, [](SharedLibrary& library, CryptoCalls& calls) {
        library.bind(calls.sha256, "EVP_sha256");
        library.bind(calls.mdCtxNew, "EVP_MD_CTX_new");
        library.bind(calls.mdCtxFree, "EVP_MD_CTX_free");
        library.bind(calls.mdCtxCopyEx, "EVP_MD_CTX_copy_ex");
        library.bind(calls.digestInitEx, "EVP_DigestInit_ex");
        library.bind(calls.digestUpdate, "EVP_DigestUpdate");
        library.bind(calls.digestFinalEx, "EVP_DigestFinal_ex");
        library.bind(calls.digest, "EVP_Digest");
        library.bind(calls.digestVerifyInit, "EVP_DigestVerifyInit");
        library.bind(calls.digestVerify, "EVP_DigestVerify");
        library.bind(calls.pkeyNewRawPublicKey, "EVP_PKEY_new_raw_public_key");
        library.bind(calls.pkeyFree, "EVP_PKEY_free");
        library.bind(calls.encodeBlock, "EVP_EncodeBlock");
    });
    return loaded.get(why);
}
