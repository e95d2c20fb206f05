#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/HttpTransfer.h"

// The GET requests of the update check: application feeds, store look-ups
// and the maker's cask feed.
namespace UpdateRequest {

inline constexpr std::string_view secureScheme = "https://";
// The store's own scheme, which opens an application's page in the store.
inline constexpr std::string_view storeScheme = "macappstore://";

// Whether an address may be asked: https, or plain http to this machine's
// loopback, where nothing on the way can read or change the reply.
bool askable(std::string_view url);

// Whether an address may be offered to the user to open: https, or the
// store's own "macappstore://" scheme.
bool offerable(std::string_view url);

// GETs `url` with no added header; a reply larger than `maxReplyBytes` or an
// address that may not be asked fails without a status.
HttpTransfer::Response get(const std::string& url, double timeout, std::size_t maxReplyBytes);

}  // namespace UpdateRequest
