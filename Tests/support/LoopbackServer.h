#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// An HTTP server on 127.0.0.1 at a free port, answering from what the test
// sets and recording every request it receives. Stops when the object goes.
class LoopbackServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::string body;
        // Header names as the client sent them.
        std::multimap<std::string, std::string> headers;
        // The query's items, decoded.
        std::multimap<std::string, std::string> query;
    };

    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        std::vector<std::pair<std::string, std::string>> headers;
        // Held back this long before answering; stopping the server cuts it short.
        std::chrono::milliseconds delay{0};
        // Sends the status line and headers, then closes the connection
        // without the announced body.
        bool drop = false;
        // Sends the body a few bytes at a time, this long apart.
        std::chrono::milliseconds drip{0};

        Reply(int status = 200, std::string body = {}, std::string contentType = "application/json")
            : status(status), body(std::move(body)), contentType(std::move(contentType)) {}
        Reply& header(std::string name, std::string value) {
            headers.emplace_back(std::move(name), std::move(value));
            return *this;
        }
        Reply& delayed(std::chrono::milliseconds by) {
            delay = by;
            return *this;
        }
        Reply& dropped() {
            drop = true;
            return *this;
        }
        Reply& dripped(std::chrono::milliseconds every) {
            drip = every;
            return *this;
        }
    };

    using Responder = std::function<Reply(const Request&)>;

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // "http://127.0.0.1:<port>", without a trailing slash.
    std::string base() const;

    // Requests to a path without an answer get 404 with an empty body.
    void on(const std::string& method, const std::string& path, Reply reply);
    void on(const std::string& method, const std::string& path, Responder responder);

    std::vector<Request> requests() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A loopback address at which nothing listens: connections are refused.
std::string refusingBase();
