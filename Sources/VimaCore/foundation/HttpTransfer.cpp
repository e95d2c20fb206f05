#include "foundation/HttpTransfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>

namespace {

constexpr long kMaxRedirects = 5;
constexpr double kLongestTimeout = 86400;
// Names that never go through a proxy, added to the user's own list.
constexpr const char* kLoopbackNames = "localhost,127.0.0.1,::1";

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
    std::string* body;
    std::size_t limit;
    bool overflowed = false;
};

size_t collect(char* data, size_t size, size_t count, void* context) {
    auto* sink = static_cast<Sink*>(context);
    const size_t bytes = size * count;
    if (bytes > sink->limit - sink->body->size()) {
        sink->overflowed = true;
        return 0;
    }
    sink->body->append(data, bytes);
    return bytes;
}

std::string noProxyList() {
    std::string list = kLoopbackNames;
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            list += ",";
            list += value;
        }
    }
    return list;
}

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

std::string percentEncoded(std::string_view component) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : component) {
        if (unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

namespace HttpTransfer {

Response send(const Request& request) {
    initialiseOnce();
    Response response;
    CURL* curl = curl_easy_init();
    if (!curl) {
        response.failure = "cannot start a transfer";
        return response;
    }

    char errorText[CURL_ERROR_SIZE] = {0};
    Sink sink{&response.body, request.maxReplyBytes};
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());
    // curl's own additions that the request did not ask for.
    headers = curl_slist_append(headers, "Expect:");
    const std::string noProxy = noProxyList();
    // Zero would mean no time-out at all to curl; an absurd wait means a day.
    const double seconds = std::isnan(request.timeout) ? 0 : std::clamp(request.timeout, 0.0, kLongestTimeout);
    const long timeoutMs = std::max(1L, std::lround(seconds * 1000));

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Following a redirect may never leave TLS behind.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, noProxy.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    // Refused as soon as the announced length says so, before any byte of it.
    if (request.maxReplyBytes < static_cast<std::size_t>(std::numeric_limits<curl_off_t>::max()))
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxReplyBytes));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (request.method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (request.method != "GET" && (!request.body.empty() || request.method == "POST")) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    }

    const CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    } else {
        response.status = 0;
        response.body.clear();
        response.timedOut = code == CURLE_OPERATION_TIMEDOUT;
        response.failure = sink.overflowed || code == CURLE_FILESIZE_EXCEEDED ? "the reply is too large"
                           : errorText[0] ? errorText
                                          : curl_easy_strerror(code);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return response;
}

std::string appendingPath(std::string_view base, std::string_view path) {
    std::string url(base);
    while (!url.empty() && url.back() == '/') url.pop_back();
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) {
            url += '/';
            url += percentEncoded(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return url;
}

bool isSecureUrl(std::string_view url) {
    CURLU* handle = curl_url();
    if (!handle) return false;
    bool secure = false;
    const std::string text(url);
    if (text.find_first_of(" \t\r\n") == std::string::npos &&
        curl_url_set(handle, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        if (curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
            secure = std::string_view(scheme) == "https" && host[0] != '\0';
        }
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(handle);
    return secure;
}

}  // namespace HttpTransfer
