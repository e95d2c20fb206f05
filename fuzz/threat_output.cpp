// The pattern matchers' answers read back against the paths they were given:
// whatever they print, a match names a known rule and a listed file, a line
// is read at most once, and each file told finished, unreadable or given up
// on is one that was listed.
// Input: the listed paths (separated by tabs), the separator, the standard
// output, the separator, the error output.
#include <string>

#include "FuzzInput.h"
#include "protection/ThreatOutput.h"

namespace {

std::size_t linesIn(std::string_view text) {
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n';
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = FuzzInput::parts(FuzzInput::text(data, size), 3);
    ThreatOutput::Listed listed;
    std::size_t start = 0;
    while (start <= parts[0].size() && listed.size() < 64) {
        std::size_t end = parts[0].find('\t', start);
        if (end == std::string_view::npos) end = parts[0].size();
        // A listed path never holds a line feed.
        const auto path = parts[0].substr(start, end - start);
        if (!path.empty() && path.find('\n') == std::string_view::npos) listed.emplace(std::string(path), listed.size());
        start = end + 1;
    }
    const auto known = [](std::string_view rule) { return rule == "Own" || rule == "Apple"; };
    const auto reading = ThreatOutput::read(parts[1], listed, "Read", known);
    FUZZ_EXPECT(reading.matches.size() + reading.finished.size() + static_cast<std::size_t>(reading.unattributed) <=
                linesIn(parts[1]));
    for (const auto& match : reading.matches) {
        FUZZ_EXPECT(known(match.rule));
        FUZZ_EXPECT(match.file < listed.size());
    }
    for (std::size_t file : reading.finished) FUZZ_EXPECT(file < listed.size());

    const auto errors = ThreatOutput::errors(parts[2], listed);
    FUZZ_EXPECT(errors.unreadable.size() + errors.unfinished.size() + static_cast<std::size_t>(errors.unattributed) <=
                linesIn(parts[2]));
    for (auto* files : {&errors.unreadable, &errors.unfinished})
        for (std::size_t file : *files) FUZZ_EXPECT(file < listed.size());
    return 0;
}
