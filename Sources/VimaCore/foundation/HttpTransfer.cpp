#include "foundation/HttpTransfer.h"

#include "base/CurlCalls.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>

namespace {

constexpr long kMaxRedirects = 5;
constexpr double kLongestTimeout = 86400;
// Names that never go through a proxy, added to the user's own list.
constexpr const char* kLoopbackNames = "localhost,127.0.0.1,::1";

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

struct AddressParts {
    std::string scheme;
    std::string host;
};

// The scheme and host of a whole address as libcurl reads it; nothing for a
// text that is no address, has no host, or carries a user name or password
// (which would go out as credentials, and which hides the real host from a
// reader who looks at the start of the text).
std::optional<AddressParts> addressParts(std::string_view url) {
    const std::string text(url);
    if (text.find_first_of(std::string_view(" \t\r\n\0", 5)) != std::string::npos) return std::nullopt;
    const CurlCalls* curl = curlCalls();
    if (!curl) return std::nullopt;
    const CurlUrl handle = parsedUrl(*curl, text);
    if (!handle) return std::nullopt;
    auto part = [&](CURLUPart which) { return urlPart(*curl, handle.get(), which); };
    if (part(CURLUPART_USER) || part(CURLUPART_PASSWORD) || part(CURLUPART_OPTIONS)) return std::nullopt;
    auto scheme = part(CURLUPART_SCHEME);
    auto host = part(CURLUPART_HOST);
    if (!scheme || !host || host->empty()) return std::nullopt;
    return AddressParts{std::move(*scheme), std::move(*host)};
}

// The host as libcurl gives it: IPv6 in brackets, IPv4 normalised.
bool isLoopbackHost(std::string_view host) {
    if (host == "localhost" || host == "[::1]") return true;
    // The whole 127.0.0.0/8 block, written as four decimal numbers.
    if (!host.starts_with("127.")) return false;
    int dots = 0;
    for (char c : host) {
        if (c == '.')
            ++dots;
        else if (c < '0' || c > '9')
            return false;
    }
    return dots == 3;
}

}  // namespace

namespace HttpTransfer {

Response send(const Request& request) {
    Response response;
    const CurlCalls* calls = curlCalls(&response.failure);
    if (!calls) return response;
    // Checked here too, so that no caller can send in the clear off this
    // machine or hand out credentials hidden in an address.
    if (!askable(request.url)) {
        response.failure = "only https addresses, or http to this machine, are asked";
        return response;
    }
    CURL* curl = calls->easyInit();
    if (!curl) {
        response.failure = "cannot start a transfer";
        return response;
    }

    char errorText[CURL_ERROR_SIZE] = {0};
    Sink sink{&response.body, request.maxReplyBytes};
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers) headers = calls->slistAppend(headers, (name + ": " + value).c_str());
    // curl's own additions that the request did not ask for.
    headers = calls->slistAppend(headers, "Expect:");
    const std::string noProxy = noProxyList();
    // Zero would mean no time-out at all to curl; an absurd wait means a day.
    const double seconds = std::isnan(request.timeout) ? 0 : std::clamp(request.timeout, 0.0, kLongestTimeout);
    const long timeoutMs = std::max(1L, std::lround(seconds * 1000));

    calls->easySetopt(curl, CURLOPT_URL, request.url.c_str());
    calls->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Following a redirect may never leave TLS behind.
    calls->easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    calls->easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    calls->easySetopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    calls->easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    calls->easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    calls->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    calls->easySetopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    calls->easySetopt(curl, CURLOPT_NOPROXY, noProxy.c_str());
    calls->easySetopt(curl, CURLOPT_ERRORBUFFER, errorText);
    calls->easySetopt(curl, CURLOPT_WRITEFUNCTION, collect);
    calls->easySetopt(curl, CURLOPT_WRITEDATA, &sink);
    // Refused as soon as the announced length says so, before any byte of it.
    if (request.maxReplyBytes < static_cast<std::size_t>(std::numeric_limits<curl_off_t>::max()))
        calls->easySetopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxReplyBytes));
    calls->easySetopt(curl, CURLOPT_HTTPHEADER, headers);
    if (request.method == "GET") {
        calls->easySetopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "POST") {
        calls->easySetopt(curl, CURLOPT_POST, 1L);
    } else {
        calls->easySetopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (request.method != "GET" && (!request.body.empty() || request.method == "POST")) {
        calls->easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        calls->easySetopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    }

    const CURLcode code = calls->easyPerform(curl);
    if (code == CURLE_OK) {
        calls->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    } else {
        response.status = 0;
        response.body.clear();
        response.timedOut = code == CURLE_OPERATION_TIMEDOUT;
        response.failure = sink.overflowed || code == CURLE_FILESIZE_EXCEEDED ? "the reply is too large"
                           : errorText[0] ? errorText
                                          : calls->easyStrerror(code);
    }
    calls->slistFreeAll(headers);
    calls->easyCleanup(curl);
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
    const auto parts = addressParts(url);
    return parts && parts->scheme == "https";
}

bool askable(std::string_view url) {
    const auto parts = addressParts(url);
    return parts && (parts->scheme == "https" || (parts->scheme == "http" && isLoopbackHost(parts->host)));
}

}  // namespace HttpTransfer
