/*
 * Checks addresses for the update check and sends its plain GET requests through HttpTransfer. An
 * address that HttpTransfer will not ask is refused here, before any request is built.
 */
#include "apps/UpdateRequest.h"

namespace {

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

namespace UpdateRequest {

bool askable(std::string_view url) { return HttpTransfer::askable(url); }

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
