#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The request a second start of the program ("--uninstall PATH", the file
// manager's service) sends to the running one over its local socket: the
// paths, one a line, then an empty line. A path that would change the lines
// (a line feed) or be cut short by a reader (a NUL) never travels: the
// sender refuses it and the receiver refuses a request holding one.
namespace HandOver {

// A request is a few paths long; anything larger is no request of ours.
inline constexpr std::size_t kLargestRequest = 64 * 1024;

// Whether `path` can travel: not empty, no line feed, no NUL.
bool sendable(std::string_view path);

// The bytes of the request for `paths`; nothing when one cannot travel or
// the request would be larger than a receiver reads.
std::optional<std::string> request(const std::vector<std::string>& paths);

enum class Status { incomplete, complete, refused };

struct Received {
    Status status = Status::incomplete;
    // The paths of a complete request, in order.
    std::vector<std::string> paths;
};

// What the bytes received so far on one connection are: incomplete until
// the empty line; refused when they hold a NUL, go on after the empty line
// or pass the largest request.
Received read(std::string_view received);

}  // namespace HandOver
