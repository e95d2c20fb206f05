#include "foundation/HttpTransfer.h"

#include <gtest/gtest.h>

#include "support/LoopbackServer.h"

namespace {

TEST(HttpTransfer, OnlyHttpsOrPlainHttpToThisMachineIsAskedAndNeverWithAUserName) {
    const std::pair<const char*, bool> cases[] = {
        {"https://feed.example.test/v1", true},
        {"http://127.0.0.1:8080/feed", true},
        {"http://127.200.0.9/", true},
        {"http://localhost:9", true},
        {"http://[::1]:80/", true},
        {"http://example.test/", false},
        {"http://localhost:8471@192.0.2.2:8471", false},
        {"http://127.0.0.1@192.0.2.2/", false},
        {"http://me:secret@127.0.0.1:8080", false},
        {"https://me@feed.example.test", false},
        {"http://127.0.0.1.example.test/", false},
        {"http://localhost.example.test/", false},
        {"http://[::1].example.test/", false},
        {"http://[::ffff:192.0.2.2]/", false},
        {"http://127.0.0.1:8080/\n", false},
        {"ftp://127.0.0.1/", false},
        {"127.0.0.1:8080", false},
        {"", false},
    };
    for (const auto& [url, askable] : cases) EXPECT_EQ(HttpTransfer::askable(url), askable) << url;
}

TEST(HttpTransfer, AnAddressThatMayNotBeAskedIsRefusedBeforeAnyConnection) {
    LoopbackServer server;
    server.on("GET", "/feed", LoopbackServer::Reply(200, "{}"));
    const std::string hostAndPort = server.base().substr(std::string("http://").size());
    HttpTransfer::Request request;
    request.url = "http://me:secret@" + hostAndPort + "/feed";
    const HttpTransfer::Response response = HttpTransfer::send(request);
    EXPECT_FALSE(response.arrived());
    EXPECT_EQ(response.status, 0);
    request.url = server.base() + "/feed";
    EXPECT_EQ(HttpTransfer::send(request).status, 200);
    // Only the allowed request reached the server.
    EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
