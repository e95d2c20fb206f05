#include "protection/ThreatOutput.h"

namespace ThreatOutput {

namespace {

constexpr std::string_view kUnreadableMarker = "error scanning ";
// How the matcher tells a file it gave up on at its time-out.
constexpr std::string_view kTimeOutWords[] = {"timed out", "timeout"};

// Each whole line; a last one without its line feed was cut short.
template <class Visit>
std::string_view eachLine(std::string_view text, Visit visit) {
    std::size_t start = 0;
    for (std::size_t feed = text.find('\n'); feed != std::string_view::npos; feed = text.find('\n', start)) {
        visit(text.substr(start, feed - start));
        start = feed + 1;
    }
    return text.substr(start);
}

}  // namespace

Reading read(std::string_view output, const Listed& listed, std::string_view readRule,
             const std::function<bool(std::string_view)>& known) {
    Reading out;
    std::string path;
    const auto cut = eachLine(output, [&](std::string_view line) {
        const auto space = line.find(' ');
        if (space == std::string_view::npos) return;
        const auto rule = line.substr(0, space);
        const bool isRead = rule == readRule;
        if (!isRead && !known(rule)) return;
        path.assign(line.substr(space + 1));
        const auto file = listed.find(path);
        if (file == listed.end()) {
            if (!isRead) ++out.unattributed;
        } else if (isRead) {
            out.finished.push_back(file->second);
        } else {
            out.matches.push_back({std::string(rule), file->second});
        }
    });
    if (const auto space = cut.find(' '); space != std::string_view::npos && known(cut.substr(0, space)))
        ++out.unattributed;
    return out;
}

Errors errors(std::string_view errorOutput, const Listed& listed) {
    Errors out;
    std::string path;
    const auto visit = [&](std::string_view line) {
        if (!line.starts_with(kUnreadableMarker)) return;
        const auto rest = line.substr(kUnreadableMarker.size());
        // The path may hold ": " itself: the longest listed one counts.
        for (auto colon = rest.rfind(": "); colon != std::string_view::npos;
             colon = colon == 0 ? std::string_view::npos : rest.rfind(": ", colon - 1)) {
            path.assign(rest.substr(0, colon));
            const auto file = listed.find(path);
            if (file == listed.end()) continue;
            const auto why = rest.substr(colon + 2);
            bool timedOut = false;
            for (auto words : kTimeOutWords) timedOut = timedOut || why.find(words) != std::string_view::npos;
            (timedOut ? out.unfinished : out.unreadable).push_back(file->second);
            return;
        }
        ++out.unattributed;
    };
    // A last line without its line feed is read all the same: a run ended
    // by its time-out may not have written it.
    visit(eachLine(errorOutput, visit));
    return out;
}

}  // namespace ThreatOutput
