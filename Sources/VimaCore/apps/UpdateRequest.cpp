#include "apps/UpdateRequest.h"

#include <curl/curl.h>

#include <array>

namespace {

constexpr std::array<std::string_view, 4> kLoopbackHosts = {"localhost", "::1", "[::1]", "0:0:0:0:0:0:0:1"};

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool isLoopbackHost(std::string_view host) {
    for (std::string_view name : kLoopbackHosts)
        if (host == name) return true;
    // The whole 127.0.0.0/8 block, written as four decimal numbers.
    if (!startsWith(host, "127.")) return false;
    int dots = 0;
    for (char c : host) {
        if (c == '.')
            ++dots;
        else if (c < '0' || c > '9')
            return false;
    }
    return dots == 3;
}

bool isLoopbackHttp(std::string_view url) {
    if (url.find_first_of(" \t\r\n") != std::string_view::npos) return false;
    CURLU* handle = curl_url();
    if (!handle) return false;
    bool loopback = false;
    const std::string text(url);
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_set(handle, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK)
        loopback = std::string_view(scheme) == "http" && isLoopbackHost(host);
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(handle);
    return loopback;
}

}  // namespace

namespace UpdateRequest {

bool askable(std::string_view url) { return HttpTransfer::isSecureUrl(url) || isLoopbackHttp(url); }

bool offerable(std::string_view url) {
    if (startsWith(url, storeScheme))
        return HttpTransfer::isSecureUrl(std::string(secureScheme) + std::string(url.substr(storeScheme.size())));
    return HttpTransfer::isSecureUrl(url);
}

HttpTransfer::Response get(const std::string& url, double timeout, std::size_t maxReplyBytes) {
    if (!askable(url)) return HttpTransfer::Response{0, {}, "only https addresses are asked", false};
    HttpTransfer::Request request;
    request.url = url;
    request.timeout = timeout;
    request.maxReplyBytes = maxReplyBytes;
    return HttpTransfer::send(request);
}

}  // namespace UpdateRequest
