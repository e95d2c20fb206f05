/*
 * Sends JSON bodies by POST to the service and turns each reply into a ServiceReply or a
 * ServiceError. postThen encodes the body, builds the request and hands it to
 * HttpTransfer::sendThen, whose callback passes the response through interpret and then through a
 * finishing function. interpret classifies in order: no reply, not a JSON object or array, an
 * array, "ok" set to true, otherwise a refusal whose "retry_at" is read by date. post keeps the
 * whole reply; newsletter and events keep only the error. date accepts ISO-8601 text with or
 * without fractional seconds.
 */
#include "foundation/ServiceClient.h"

#include <nlohmann/json.hpp>

#include "foundation/HttpTransfer.h"
#include "foundation/Iso8601.h"
#include "foundation/JsonFile.h"

using json = nlohmann::json;
using Clock = std::chrono::system_clock;

namespace {

constexpr const char* kNewsletterPath = "orvel/v1/newsletter";
constexpr const char* kEventsPath = "orvel/v1/events";
constexpr const char* kUnnamedRefusal = "error";
constexpr const char* kNotAnObject = "bad_response";
constexpr int kPositionAfterSeconds = 19;  // "YYYY-MM-DDTHH:MM:SS" is 19 characters
// The service answers with a small object; anything far larger or deeper is
// no answer of it and is not read.
constexpr std::size_t kMaxServiceReplyBytes = 64u << 10;
constexpr JsonFile::Bounds kReplyBounds{16, 4096, std::nullopt};

ServiceReply failed(ServiceError error) { return ServiceReply{{}, std::move(error)}; }

ServiceReply interpret(const HttpTransfer::Response& response) {
    if (!response.arrived()) return failed(TransportError{response.failure, response.timedOut});
    json reply;
    // Only an object or an array counts as JSON here; a bare value does not.
    if (!JsonFile::parse(response.body, reply, kReplyBounds) || !(reply.is_object() || reply.is_array()))
        return failed(JSONError{"the reply is not a JSON document"});
    // An array passed the JSON check above but is still no answer of the service, so it becomes
    // the "bad_response" refusal rather than a JSONError.
    if (!reply.is_object()) return failed(APIError{kNotAnObject, std::nullopt});

    auto ok = reply.find("ok");
    // Only a JSON boolean true counts as success; "ok": 1 or "ok": "true" falls through to the
    // refusal below. On success the body text is kept as it arrived, not re-encoded.
    if (ok != reply.end() && ok->is_boolean() && ok->get<bool>()) return ServiceReply{response.body, std::nullopt};

    APIError refusal{kUnnamedRefusal, std::nullopt};
    auto code = reply.find("error");
    if (code != reply.end() && code->is_string()) refusal.code = code->get<std::string>();
    auto retry = reply.find("retry_at");
    // A "retry_at" that is not a date text leaves retryAt empty; the reply is still a refusal.
    if (retry != reply.end()) refusal.retryAt = ServiceClient::date(*retry);
    return failed(std::move(refusal));
}

// Drops the reply object, so callers that only need success or failure get the error alone.
std::optional<ServiceError> outcome(ServiceReply reply) { return std::move(reply.error); }
ServiceReply whole(ServiceReply reply) { return reply; }

// The body is written before anything is sent: a body that is no valid
// JSON (text that is not UTF-8) fails at once and sends nothing.
template <class Result>
std::future<Result> postThen(const ServiceClient& client, const std::string& path, const json& body,
                             Result (*finish)(ServiceReply)) {
    HttpTransfer::Request request;
    request.method = "POST";
    request.url = HttpTransfer::appendingPath(client.base, path);
    request.headers = {{"Content-Type", "application/json"}};
    request.timeout = client.timeout;
    request.maxReplyBytes = kMaxServiceReplyBytes;
    std::optional<std::string> text = JsonFile::encodeUtf8(body);
    if (!text) {
        // A promise set at once gives a future that is already ready, and the caller sees the
        // encoding failure through the same finish path as a reply.
        std::promise<Result> unsent;
        unsent.set_value(finish(failed(JSONError{"the request holds text that is not UTF-8"})));
        return unsent.get_future();
    }
    request.body = std::move(*text);
    return HttpTransfer::sendThen<Result>(std::move(request), [finish](const HttpTransfer::Response& response) {
        return finish(interpret(response));
    });
}

// "…SS.fffZ": the whole-second text and the fraction, or nothing when the
// fraction is missing or malformed.
std::optional<Clock::time_point> withFraction(const std::string& text) {
    // The fraction must start with a dot right after the seconds; anything else, including a text
    // too short to reach it, is no fractional date.
    if (text.size() <= kPositionAfterSeconds || text[kPositionAfterSeconds] != '.') return std::nullopt;
    std::size_t end = kPositionAfterSeconds + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    const std::size_t digits = end - kPositionAfterSeconds - 1;
    // More than nine digits would go below a nanosecond and is refused rather than cut.
    if (digits == 0 || digits > 9) return std::nullopt;
    // The digits are removed and the rest rejoined, so "…SS.123Z" is parsed as "…SSZ" by the plain
    // parser.
    auto whole = parseIso8601(text.substr(0, kPositionAfterSeconds) + text.substr(end));
    if (!whole) return std::nullopt;
    std::int64_t nanos = std::stoll(text.substr(kPositionAfterSeconds + 1, digits));
    // Scales to nanoseconds: three digits "123" become 123,000,000, and one digit "5" becomes
    // 500,000,000.
    for (std::size_t i = digits; i < 9; ++i) nanos *= 10;
    const auto fraction = std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(nanos));
    // The last second the clock can hold ends before its fraction does.
    if (*whole > Clock::time_point::max() - fraction) return std::nullopt;
    return *whole + fraction;
}

}  // namespace

std::string ServiceClient::defaultBase() { return VIMA_SERVICE_BASE_URL; }

std::optional<std::string> ServiceClient::chosenBase(const char* overridden) {
    // A null value means the variable is unset, so the address fixed in the build is used.
    if (!overridden) return defaultBase();
    if (HttpTransfer::askable(overridden)) return std::string(overridden);
    return std::nullopt;
}

ServiceClient::ServiceClient(std::string base) : base(std::move(base)) {}

std::future<ServiceReply> ServiceClient::post(const std::string& path, const json& body) const {
    return postThen<ServiceReply>(*this, path, body, whole);
}

std::future<std::optional<ServiceError>> ServiceClient::newsletter(const std::string& email) const {
    const json body = {{"email", email}, {"product", product}};
    return postThen<std::optional<ServiceError>>(*this, kNewsletterPath, body, outcome);
}

std::future<std::optional<ServiceError>> ServiceClient::events(const std::map<std::string, std::int64_t>& counters,
                                                               const std::string& app, const std::string& os) const {
    const json body = {{"product", product}, {"events", counters}, {"app", app}, {"os", os}};
    return postThen<std::optional<ServiceError>>(*this, kEventsPath, body, outcome);
}

std::optional<Clock::time_point> ServiceClient::date(const json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    // The plain form is tried first; only when it fails is the fractional form looked for.
    if (auto plain = parseIso8601(text)) return plain;
    return withFraction(text);
}
