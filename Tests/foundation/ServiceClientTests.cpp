/*
 * Exercises ServiceClient against a LoopbackServer that serves canned replies: each test registers
 * routes with server.on, points a client at server.base(), makes calls that return futures, and
 * then checks both the result and what the server logged in requests(). Together the tests fix how
 * a reply body maps to success, APIError, JSONError or TransportError whatever the status code.
 * They also fix which bodies and headers the client sends and how time-outs, dropped connections
 * and redirects come back. The last tests cover how ServiceClient::date reads retry times and what
 * the defaults are.
 */
#include "foundation/ServiceClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include <nlohmann/json.hpp>

#include "support/LoopbackServer.h"

namespace {

using json = nlohmann::json;
using namespace std::chrono;
using Reply = LoopbackServer::Reply;

// Reference instant that the retry-time rows compare against; the fraction and offset rows are
// expressed as this instant plus a duration or as the same instant.
const system_clock::time_point kNewYear2030 = sys_days{year{2030} / 1 / 1};

// Collects only the top-level member names, so a test can assert the exact key set and catch an
// extra field that value checks alone would miss.
std::set<std::string> keys(const json& object) {
    std::set<std::string> out;
    for (const auto& item : object.items()) out.insert(item.key());
    return out;
}

// One row of the reply table: a label for SCOPED_TRACE, the reply the server gives, and the
// expected error variant, if any.
struct ReplyCase {
    const char* name;
    Reply reply;
    // Success when nothing is expected to go wrong.
    std::optional<ServiceError> error;
};

// Row i is served at /case/i. The rows show that the HTTP status is ignored (500 with ok:true
// succeeds), that only the boolean true counts as ok, and that a missing or non-string error code
// becomes "error". A top level that is not an object gives "bad_response". Unparsable bodies,
// 100-deep nesting and ten thousand values give JSONError, and a 100000-byte body is refused as a
// TransportError.
const ReplyCase replyCases[] = {
    {"ok true wins over status 500", {500, R"({"ok":true,"n":1})"}, std::nullopt},
    {"refusal with code and retry time",
     {429, R"({"ok":false,"error":"rate_limited","retry_at":"2030-01-01T00:00:00Z"})"},
     APIError{"rate_limited", kNewYear2030}},
    {"retry time with a fraction",
     {200, R"({"error":"busy","retry_at":"2030-01-01T00:00:00.250Z"})"},
     APIError{"busy", kNewYear2030 + milliseconds(250)}},
    {"retry time as an offset", {200, R"({"error":"busy","retry_at":"2030-01-01T09:00:00+09:00"})"},
     APIError{"busy", kNewYear2030}},
    {"a date without a time is no retry time", {200, R"({"error":"busy","retry_at":"2030-01-01"})"},
     APIError{"busy", std::nullopt}},
    {"a number is no retry time", {200, R"({"error":"busy","retry_at":1893456000})"}, APIError{"busy", std::nullopt}},
    {"empty object", {200, "{}"}, APIError{"error", std::nullopt}},
    {"ok as text is no success", {200, R"({"ok":"true"})"}, APIError{"error", std::nullopt}},
    {"ok as 1 is no success", {200, R"({"ok":1})"}, APIError{"error", std::nullopt}},
    {"numeric error code", {200, R"({"ok":false,"error":42})"}, APIError{"error", std::nullopt}},
    {"array", {200, "[1,2]"}, APIError{"bad_response", std::nullopt}},
    {"empty body", {200, ""}, JSONError{}},
    {"HTML page", {502, "<html><body>Bad gateway</body></html>", "text/html"}, JSONError{}},
    {"bare number", {200, "42"}, JSONError{}},
    {"truncated object", {200, R"({"ok":tr)"}, JSONError{}},
    {"nested a hundred deep", {200, R"({"ok":true,"x":)" + std::string(100, '[') + std::string(100, ']') + "}"},
     JSONError{}},
    {"ten thousand values", {200, R"({"ok":true,"x":)" + json(std::vector<int>(10000, 0)).dump() + "}"}, JSONError{}},
    {"larger than any answer", {200, R"({"ok":true,"x":")" + std::string(100000, 'x') + "\"}"}, TransportError{}},
};

// Every route is registered before the first request, so one server and one client serve all rows.
TEST(ServiceClient, ReplyBodyAloneDecidesTheOutcome) {
    LoopbackServer server;
    ServiceClient client(server.base());
    for (std::size_t i = 0; i < std::size(replyCases); ++i)
        server.on("POST", "/case/" + std::to_string(i), replyCases[i].reply);

    for (std::size_t i = 0; i < std::size(replyCases); ++i) {
        const ReplyCase& c = replyCases[i];
        SCOPED_TRACE(c.name);
        // get() blocks on the future; each row gets its own path, so the rows cannot answer for
        // one another.
        ServiceReply reply = client.post("case/" + std::to_string(i), json::object()).get();
        if (!c.error) {
            ASSERT_FALSE(reply.error.has_value());
            // Parsed JSON is compared rather than text, so key order and spacing in the echoed
            // object don't matter.
            EXPECT_EQ(json::parse(reply.object), json::parse(c.reply.body));
        } else if (const auto* expected = std::get_if<APIError>(&*c.error)) {
            ASSERT_TRUE(reply.error.has_value());
            ASSERT_TRUE(std::holds_alternative<APIError>(*reply.error));
            EXPECT_EQ(std::get<APIError>(*reply.error), *expected);
            // On an API refusal the success object must stay empty, not carry the refusal body.
            EXPECT_EQ(reply.object, "");
        } else {
            ASSERT_TRUE(reply.error.has_value());
            // Other errors are compared only by variant index, because their fields, such as
            // timedOut, are not fixed by the table.
            EXPECT_EQ(reply.error->index(), c.error->index());
        }
    }
}

TEST(ServiceClient, SendsExactlyTheDocumentedBodies) {
    LoopbackServer server;
    server.on("POST", "/orvel/v1/events", Reply{200, R"({"ok":true})"});
    server.on("POST", "/orvel/v1/newsletter", Reply{200, R"({"ok":true})"});

    // The base may or may not end in a slash.
    ServiceClient plain(server.base());
    // With the slash, the path checked below must still come out without a doubled slash.
    ServiceClient slashed(server.base() + "/");
    EXPECT_FALSE(plain.events({{"open.cleanup", 2}, {"hang", 1}}, "1.4.0", "15").get().has_value());
    EXPECT_FALSE(slashed.newsletter("someone@example.com").get().has_value());

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    const json events = json::parse(requests[0].body);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/orvel/v1/events");
    // An exact key set, so no field beyond the four is sent.
    EXPECT_EQ(keys(events), (std::set<std::string>{"product", "events", "app", "os"}));
    EXPECT_EQ(events["product"], "vima-mac");
    EXPECT_EQ(events["events"], (json{{"open.cleanup", 2}, {"hang", 1}}));
    EXPECT_EQ(events["app"], "1.4.0");
    EXPECT_EQ(events["os"], "15");

    const json newsletter = json::parse(requests[1].body);
    EXPECT_EQ(requests[1].path, "/orvel/v1/newsletter");
    EXPECT_EQ(newsletter, (json{{"email", "someone@example.com"}, {"product", "vima-mac"}}));

    // Each request must declare a JSON content type and carry none of the listed credential or
    // identity headers.
    for (const auto& request : requests) {
        EXPECT_EQ(request.headers.find("Content-Type")->second, "application/json");
        for (const char* absent : {"Cookie", "Authorization", "User-Agent", "Proxy-Authorization"})
            EXPECT_EQ(request.headers.count(absent), 0u) << absent;
    }
}

TEST(ServiceClient, TransportFailuresComeBackAsThemselves) {
    LoopbackServer server;
    server.on("POST", "/slow", Reply(200, R"({"ok":true})").delayed(milliseconds(3000)));
    server.on("POST", "/dropped", Reply(200, R"({"ok":true})").dropped());
    // The body is short but is sent with 100 ms pauses, so the first bytes come quickly while the
    // whole reply takes much longer than the 0.2 time-out.
    server.on("POST", "/dripping", Reply(200, R"({"ok":true,"x":")" + std::string(100, 'x') + "\"}")
                                       .dripped(milliseconds(100)));
    ServiceClient client(server.base());
    client.timeout = 0.2;

    // The caller is not held while the server takes its time.
    auto slow = client.post("slow", json::object());
    // A zero wait that reports timeout shows that post returned before the delayed reply arrived.
    EXPECT_EQ(slow.wait_for(milliseconds(0)), std::future_status::timeout);
    ServiceReply timedOut = slow.get();
    ASSERT_TRUE(timedOut.error && std::holds_alternative<TransportError>(*timedOut.error));
    EXPECT_TRUE(std::get<TransportError>(*timedOut.error).timedOut);

    // The time-out covers the whole reply, not only its first bytes.
    ServiceReply dripping = client.post("dripping", json::object()).get();
    ASSERT_TRUE(dripping.error && std::holds_alternative<TransportError>(*dripping.error));
    EXPECT_TRUE(std::get<TransportError>(*dripping.error).timedOut);

    // A dropped connection is told from a late reply by a client that waits
    // for as long as the machine takes to notice it.
    ServiceClient patient(server.base());
    // The large time-out means an elapsed time-out cannot explain the failure, so timedOut must be
    // false for a connection the server closed.
    patient.timeout = 600;
    ServiceReply dropped = patient.post("dropped", json::object()).get();
    ASSERT_TRUE(dropped.error && std::holds_alternative<TransportError>(*dropped.error));
    EXPECT_FALSE(std::get<TransportError>(*dropped.error).timedOut);

    ServiceClient nobody(refusingBase());
    // newsletter yields only an optional error, so a refused connection is checked directly on it.
    auto refused = nobody.newsletter("someone@example.com").get();
    ASSERT_TRUE(refused && std::holds_alternative<TransportError>(*refused));
}

TEST(ServiceClient, BodyThatIsNoJsonIsNeverSent) {
    LoopbackServer server;
    server.on("POST", "/orvel/v1/newsletter", Reply{200, R"({"ok":true})"});
    ServiceClient client(server.base());

    // The 0xff byte is not valid UTF-8, so the body cannot be serialized as JSON; the empty
    // request log shows the check happens before anything is sent.
    auto error = client.newsletter("bad\xff@example.com").get();
    ASSERT_TRUE(error && std::holds_alternative<JSONError>(*error));
    EXPECT_TRUE(server.requests().empty());
}

TEST(ServiceClient, RedirectsNeverLeaveTls) {
    LoopbackServer server;
    // The Location points at the plain-HTTP loopback server. The GET route is there too, so a
    // redirect followed as a GET would still show up in the log.
    server.on("POST", "/moved", Reply(302, "", "text/plain").header("Location", server.base() + "/target"));
    server.on("POST", "/target", Reply{200, R"({"ok":true})"});
    server.on("GET", "/target", Reply{200, R"({"ok":true})"});

    ServiceReply reply = ServiceClient(server.base()).post("moved", json::object()).get();
    ASSERT_TRUE(reply.error && std::holds_alternative<TransportError>(*reply.error));
    // Only the original POST may reach the server; the redirect is reported as a TransportError,
    // not followed.
    ASSERT_EQ(server.requests().size(), 1u);
}

TEST(ServiceClient, DateReadsBothInternetForms) {
    struct Case {
        json value;
        std::optional<system_clock::time_point> date;
    };
    // Up to nine fraction digits are accepted, but a dot with no digits is not. The clock's last
    // instant maps to max(), while a value past it is rejected rather than wrapping. A date alone,
    // other text, numbers, null and arrays all give no date.
    const Case cases[] = {
        {"2030-01-01T00:00:00Z", kNewYear2030},
        {"2030-01-01T00:00:00.5Z", kNewYear2030 + milliseconds(500)},
        {"2030-01-01T00:00:00.123456789Z", kNewYear2030 + nanoseconds(123456789)},
        {"2030-01-01T00:00:00.Z", std::nullopt},
        // The clock ends at 2262-04-11T23:47:16.854775807Z.
        {"2262-04-11T23:47:16.854775807Z", system_clock::time_point::max()},
        {"2262-04-11T23:47:16.9Z", std::nullopt},
        {"2030-01-01", std::nullopt},
        {"yesterday", std::nullopt},
        {1893456000, std::nullopt},
        {nullptr, std::nullopt},
        {json::array({"2030-01-01T00:00:00Z"}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(ServiceClient::date(c.value), c.date);
    }
}

TEST(ServiceClient, DefaultsToTheServiceOverTls) {
    // The default base must use TLS, and the default product string must match the one the bodies
    // above carry.
    EXPECT_TRUE(ServiceClient().base.starts_with("https://"));
    EXPECT_EQ(ServiceClient().product, "vima-mac");
}

}  // namespace
