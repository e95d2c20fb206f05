#include "foundation/HandOver.h"

namespace HandOver {

bool sendable(std::string_view path) {
    return !path.empty() && path.find('\n') == std::string_view::npos && path.find('\0') == std::string_view::npos;
}

std::optional<std::string> request(const std::vector<std::string>& paths) {
    std::string out;
    for (const auto& path : paths) {
        if (!sendable(path)) return std::nullopt;
        out += path;
        out += '\n';
    }
    out += '\n';
    if (out.size() > kLargestRequest) return std::nullopt;
    return out;
}

Received read(std::string_view received) {
    if (received.size() > kLargestRequest || received.find('\0') != std::string_view::npos)
        return {Status::refused, {}};
    // The request ends at its first empty line: at the very start when no
    // path is given, else at the first pair of line feeds.
    std::size_t end = std::string_view::npos;
    if (received.starts_with('\n'))
        end = 1;
    else if (const auto pair = received.find("\n\n"); pair != std::string_view::npos)
        end = pair + 2;
    if (end == std::string_view::npos) return {Status::incomplete, {}};
    if (end != received.size()) return {Status::refused, {}};
    Received whole{Status::complete, {}};
    std::string_view rest = received.substr(0, end - 1);
    while (!rest.empty()) {
        const auto line = rest.find('\n');
        whole.paths.emplace_back(rest.substr(0, line));
        rest.remove_prefix(line + 1);
    }
    return whole;
}

}  // namespace HandOver
