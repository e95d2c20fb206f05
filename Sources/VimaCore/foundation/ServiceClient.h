#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json_fwd.hpp>

// The service refused: its "error" code, or "error" when it gave no text
// code, or "bad_response" when the reply was JSON but not an object.
struct APIError {
    std::string code;
    std::optional<std::chrono::system_clock::time_point> retryAt;
    bool operator==(const APIError&) const = default;
};

// No reply arrived: no connection, the time-out, a dropped connection, a
// reply larger than any answer of the service.
struct TransportError {
    std::string message;
    bool timedOut = false;
    bool operator==(const TransportError&) const = default;
};

// The request body could not be written as JSON, or the reply could not be
// read as JSON (also an empty reply, a page of HTML, a bare number, or one
// nested or listed far beyond any answer of the service).
struct JSONError {
    std::string message;
    bool operator==(const JSONError&) const = default;
};

using ServiceError = std::variant<APIError, TransportError, JSONError>;

struct ServiceReply {
    // The reply object, as the JSON text the service sent; empty on failure.
    std::string object;
    std::optional<ServiceError> error;
};

// The client of the maker's web service for what is sent to it. With an
// empty base no service is asked: every request fails before any connection.
struct ServiceClient {
    std::string base;
    std::string product = "vima-mac";
    // Kept as a field so that tests need not wait the full time-out.
    double timeout = 10;

    // The address fixed in the build (VIMA_SERVICE_BASE_URL).
    static std::string defaultBase();
    // The variable that moves the service elsewhere, for tests.
    static constexpr const char* baseVariable = "KELVRA_VIMA_SERVICE_BASE";
    // The base address the variable's value `overridden` gives: the value
    // when the program may ask it (https, or http to this machine only, never
    // with a user name), nothing when it may not (and then no service is
    // asked in its place), and the fixed one when it is unset.
    static std::optional<std::string> chosenBase(const char* overridden);

    explicit ServiceClient(std::string base = defaultBase());

    // POSTs `body` as compact JSON to `path` under `base` on a worker thread.
    // The reply body alone decides the outcome; the HTTP status is not looked at.
    std::future<ServiceReply> post(const std::string& path, const nlohmann::json& body) const;

    // Fails exactly as post() does; nothing on success.
    std::future<std::optional<ServiceError>> newsletter(const std::string& email) const;
    std::future<std::optional<ServiceError>> events(const std::map<std::string, std::int64_t>& counters,
                                                    const std::string& app, const std::string& os) const;

    // An ISO-8601 date from a reply value, with or without fractional
    // seconds; nothing when the value is not such a text.
    static std::optional<std::chrono::system_clock::time_point> date(const nlohmann::json& value);
};
