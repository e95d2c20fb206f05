#pragma once

#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ThreadPool.h"

// One HTTP exchange with the maker's web service or another server.
// TLS certificates and host names are always verified; no cookies, no
// credentials, no user agent and no proxy for loopback addresses.
namespace HttpTransfer {

// The bound of a request that names none.
inline constexpr std::size_t kLargestReply = 16u << 20;

struct Request {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The whole exchange, connection included, in seconds.
    double timeout = 60;
    // A longer reply is cut off as a failure, so that a runaway or hostile
    // server cannot fill the memory; each request sets what it needs.
    std::size_t maxReplyBytes = kLargestReply;
};

struct Response {
    // The HTTP status; 0 when no reply arrived.
    long status = 0;
    std::string body;
    // Why no reply arrived; empty when one did.
    std::string failure;
    bool timedOut = false;

    bool arrived() const { return failure.empty(); }
};

// Blocks until the reply or the time-out.
Response send(const Request& request);

// `base` with each component of `path` appended (percent-encoded as needed),
// exactly one slash between the base and the path.
std::string appendingPath(std::string_view base, std::string_view path);

// Whether `url` is a well-formed https address with a host and no user name
// or password.
bool isSecureUrl(std::string_view url);

// Whether the program may ask `url`: a secure address, or plain http to a
// loopback host (localhost, 127.0.0.0/8, ::1), never with a user name or
// password. Every request is checked with it before it is sent.
bool askable(std::string_view url);

// Runs `interpret(send(request))` on a pool worker. Dropping the future
// does not wait for the exchange.
template <class Result>
std::future<Result> sendThen(Request request, std::function<Result(Response)> interpret) {
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> future = promise->get_future();
    const bool queued = ThreadPool::post([promise, request = std::move(request), interpret]() {
        promise->set_value(interpret(send(request)));
    });
    if (!queued) promise->set_value(interpret(Response{0, {}, "no worker thread could be started", false}));
    return future;
}

}  // namespace HttpTransfer
