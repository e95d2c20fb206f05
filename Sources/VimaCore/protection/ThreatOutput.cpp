#include "protection/ThreatOutput.h"

#include <sys/stat.h>

#include <optional>
#include <set>
#include <utility>

namespace ThreatOutput {

namespace {

bool isRuleName(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!word) return false;
    }
    return true;
}

// `rest` under `folder`, one plain folder after the other down to a
// regular file.
bool reachable(std::string folder, std::string_view rest) {
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = rest.find('/', start);
        const std::string_view part =
            rest.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (folder.empty() || folder.back() != '/') folder += '/';
        folder += part;
        struct stat st;
        if (::lstat(folder.c_str(), &st) != 0) return false;
        if (slash == std::string_view::npos) return S_ISREG(st.st_mode);
        if (!S_ISDIR(st.st_mode)) return false;
        start = slash + 1;
    }
}

struct Head {
    std::string_view rule;
    std::string_view rest;
};

std::optional<Head> headOf(std::string_view line) {
    const auto space = line.find(' ');
    if (space == std::string_view::npos || !isRuleName(line.substr(0, space))) return std::nullopt;
    return Head{line.substr(0, space), line.substr(space + 1)};
}

}  // namespace

bool Places::holds(const std::string& path) const {
    if (path.empty() || path.front() != '/' || path.size() > longestPath) return false;
    if (files.count(path)) {
        struct stat st;
        return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
    if (folders.count("/") && reachable("/", std::string_view(path).substr(1))) return true;
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (folders.count(folder) && reachable(folder, std::string_view(path).substr(slash + 1))) return true;
    }
    return false;
}

Reading read(std::string_view output, const Places& places, const std::function<bool(std::string_view)>& known,
             const Confirm& confirm, bool complete) {
    Reading out;
    // Every match ends with a line feed; text after the last one was cut off.
    const auto lastFeed = output.rfind('\n');
    const std::string_view cut = lastFeed == std::string_view::npos ? output : output.substr(lastFeed + 1);
    if (auto head = headOf(cut); head && known(head->rule)) ++out.unattributed;
    output = lastFeed == std::string_view::npos ? std::string_view() : output.substr(0, lastFeed);

    std::vector<std::string_view> lines;
    if (!output.empty() || lastFeed != std::string_view::npos) {
        std::size_t start = 0;
        while (true) {
            const auto feed = output.find('\n', start);
            lines.push_back(output.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start));
            if (feed == std::string_view::npos) break;
            start = feed + 1;
        }
    }
    const std::size_t count = lines.size();

    // The last lines that line `i` may reach as one path, with that path.
    using Ends = std::vector<std::pair<std::size_t, std::string>>;
    auto ends = [&](std::size_t i, const Head& head) {
        Ends found;
        std::string joined(head.rest);
        for (std::size_t j = i; j < count && joined.size() <= longestPath; ++j) {
            if (j > i) {
                joined += '\n';
                joined += lines[j];
            }
            if (places.holds(joined)) found.emplace_back(j, joined);
        }
        return found;
    };

    // The usual case: each line is one match of one file, and nothing else
    // could be read from it.
    {
        std::vector<Record> plain;
        bool clean = true;
        for (std::size_t i = 0; i < count && clean;) {
            const auto head = headOf(lines[i]);
            Ends found = head ? ends(i, *head) : Ends{};
            if (found.size() != 1) {
                clean = false;
                break;
            }
            if (known(head->rule)) plain.push_back(Record{std::string(head->rule), std::move(found.front().second)});
            i = found.front().first + 1;
        }
        if (clean) {
            // The line feed of a path may have been the last thing written.
            if (!complete && !plain.empty() && !confirm(plain.back().rule, plain.back().path)) {
                plain.pop_back();
                ++out.unattributed;
            }
            out.records = std::move(plain);
            return out;
        }
    }

    // Otherwise only what the matcher confirms file by file counts; a line
    // inside a confirmed match's path is never read as a match of its own.
    std::set<std::pair<std::string, std::string>> seen;
    std::vector<bool> covered(count, false);
    int confirmations = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (covered[i]) continue;
        const auto head = headOf(lines[i]);
        if (!head || !known(head->rule)) continue;
        bool confirmed = false;
        for (auto& [end, path] : ends(i, *head)) {
            if (confirmations >= mostConfirmations) break;
            ++confirmations;
            const std::string rule(head->rule);
            if (!confirm(rule, path)) continue;
            confirmed = true;
            for (std::size_t k = i + 1; k <= end; ++k) covered[k] = true;
            if (seen.insert({rule, path}).second) out.records.push_back(Record{rule, std::move(path)});
        }
        if (!confirmed) ++out.unattributed;
    }
    return out;
}

bool names(std::string_view output, const std::string& rule, const std::string& path) {
    while (!output.empty()) {
        const auto space = output.find(' ');
        if (space == std::string_view::npos) return false;
        const auto found = output.substr(0, space);
        const auto rest = output.substr(space + 1);
        if (rest.size() <= path.size() || rest.substr(0, path.size()) != path || rest[path.size()] != '\n')
            return false;
        if (found == rule) return true;
        output = rest.substr(path.size() + 1);
    }
    return false;
}

}  // namespace ThreatOutput
