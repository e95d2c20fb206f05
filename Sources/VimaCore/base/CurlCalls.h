#pragma once

#include <memory>
#include <optional>
#include <string>

#include <curl/curl.h>

// The calls into libcurl that the program makes, bound when a run first needs
// one: libcurl brings some thirty libraries with it (TLS, Kerberos, LDAP, ...)
// that a run which sends no request and reads no address should not load.
struct CurlCalls {
    decltype(&::curl_easy_init) easyInit;
    decltype(&::curl_easy_setopt) easySetopt;
    decltype(&::curl_easy_perform) easyPerform;
    decltype(&::curl_easy_getinfo) easyGetinfo;
    decltype(&::curl_easy_cleanup) easyCleanup;
    decltype(&::curl_easy_strerror) easyStrerror;
    decltype(&::curl_easy_escape) easyEscape;
    decltype(&::curl_slist_append) slistAppend;
    decltype(&::curl_slist_free_all) slistFreeAll;
    decltype(&::curl_url) url;
    decltype(&::curl_url_set) urlSet;
    decltype(&::curl_url_get) urlGet;
    decltype(&::curl_url_cleanup) urlCleanup;
    decltype(&::curl_free) free;
};

// libcurl's calls, initialised once for the whole process; null when the
// library cannot be loaded, with `why` saying so.
const CurlCalls* curlCalls(std::string* why = nullptr);

// An address parsed by libcurl, freed with its owner.
using CurlUrl = std::unique_ptr<CURLU, decltype(&::curl_url_cleanup)>;

// `text` parsed with `flags` (CURLU_...), or null when it is no address.
CurlUrl parsedUrl(const CurlCalls& curl, const std::string& text, unsigned int flags = 0);

// One part of a parsed address, or nothing when it has none.
std::optional<std::string> urlPart(const CurlCalls& curl, CURLU* url, CURLUPart which);
