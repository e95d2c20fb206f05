#pragma once

#include <string>

#include <openssl/evp.h>

// The calls into libcrypto that the program makes, bound when a run first
// needs one (a duplicate search that hashes, a signature check, a property
// list with data): most runs hash nothing and should not load it.
struct CryptoCalls {
    decltype(&::EVP_sha256) sha256;
    decltype(&::EVP_MD_CTX_new) mdCtxNew;
    decltype(&::EVP_MD_CTX_free) mdCtxFree;
    decltype(&::EVP_MD_CTX_copy_ex) mdCtxCopyEx;
    decltype(&::EVP_DigestInit_ex) digestInitEx;
    decltype(&::EVP_DigestUpdate) digestUpdate;
    decltype(&::EVP_DigestFinal_ex) digestFinalEx;
    decltype(&::EVP_Digest) digest;
    decltype(&::EVP_DigestVerifyInit) digestVerifyInit;
    decltype(&::EVP_DigestVerify) digestVerify;
    decltype(&::EVP_PKEY_new_raw_public_key) pkeyNewRawPublicKey;
    decltype(&::EVP_PKEY_free) pkeyFree;
    decltype(&::EVP_EncodeBlock) encodeBlock;
};

// libcrypto's calls; null when the library cannot be loaded, with `why`
// saying so.
const CryptoCalls* cryptoCalls(std::string* why = nullptr);
