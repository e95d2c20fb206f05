/*
 * Loads libcurl on first use and binds its easy-transfer, header-list and URL-parsing entry points
 * into one static table. It then wraps two common URL tasks: parsing a text into an owned handle,
 * and copying one part of that handle out as a std::string.
 */
#include "base/CurlCalls.h"

#include "base/SharedLibrary.h"

const CurlCalls* curlCalls(std::string* why) {
    static const LibraryCalls<CurlCalls> loaded({"libcurl.so.4"}, [](SharedLibrary& library, CurlCalls& calls) {
        library.bind(calls.easyInit, "curl_easy_init");
        library.bind(calls.easySetopt, "curl_easy_setopt");
        library.bind(calls.easyPerform, "curl_easy_perform");
        library.bind(calls.easyGetinfo, "curl_easy_getinfo");
        library.bind(calls.easyCleanup, "curl_easy_cleanup");
        library.bind(calls.easyStrerror, "curl_easy_strerror");
        library.bind(calls.easyEscape, "curl_easy_escape");
        library.bind(calls.slistAppend, "curl_slist_append");
        library.bind(calls.slistFreeAll, "curl_slist_free_all");
        library.bind(calls.url, "curl_url");
        library.bind(calls.urlSet, "curl_url_set");
        library.bind(calls.urlGet, "curl_url_get");
        library.bind(calls.urlCleanup, "curl_url_cleanup");
        library.bind(calls.free, "curl_free");
        // Bound into a local rather than the table because only this set-up calls it. It runs only
        // when no bind has recorded an error.
        decltype(&::curl_global_init) globalInit = nullptr;
        library.bind(globalInit, "curl_global_init");
        // Before any thread can make a handle: the global set-up is not
        // safe to race with one.
        if (library.error().empty()) globalInit(CURL_GLOBAL_DEFAULT);
    });
    return loaded.get(why);
}

CurlUrl parsedUrl(const CurlCalls& curl, const std::string& text, unsigned int flags) {
    CurlUrl url(curl.url(), curl.urlCleanup);
    // A handle that curl could not make stays null, and one that fails to parse is dropped, so a
    // null result covers both cases.
    if (url && curl.urlSet(url.get(), CURLUPART_URL, text.c_str(), flags) != CURLUE_OK) url.reset();
    return url;
}

std::optional<std::string> urlPart(const CurlCalls& curl, CURLU* url, CURLUPart which) {
    char* value = nullptr;
    std::optional<std::string> out;
    if (curl.urlGet(url, which, &value, 0) == CURLUE_OK && value) out = value;
    // Frees whatever curl handed back after its text has been copied into out.
    curl.free(value);
    return out;
}
