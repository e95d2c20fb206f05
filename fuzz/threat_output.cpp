// The pattern matcher's answer, with paths that hold line feeds of their
// own: whatever it prints, a match names a known rule and a regular file that
// was given or lies under a given folder, and no line is told twice over.
// Input: file names under the target folder (separated by tabs, so that they
// may hold line feeds), the separator, then the output, in which "@T" stands
// for the target folder.
#include <set>

#include "FuzzInput.h"
#include "protection/ThreatOutput.h"

namespace {

bool plainName(std::string_view name) {
    if (name.empty() || name.size() > 200 || name.front() == '/' || name.back() == '/') return false;
    if (name.find('\0') != std::string_view::npos || name.find("//") != std::string_view::npos) return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const auto part = name.substr(start, end - start);
        if (part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput::clearScratch();
    const auto parts = FuzzInput::parts(FuzzInput::text(data, size), 2);
    const std::string folder = (FuzzInput::scratch() / "T").string();
    std::filesystem::create_directories(folder);
    std::size_t start = 0;
    for (int made = 0; start <= parts[0].size() && made < 16; ++made) {
        std::size_t end = parts[0].find('\t', start);
        if (end == std::string_view::npos) end = parts[0].size();
        const auto name = parts[0].substr(start, end - start);
        if (plainName(name)) {
            std::error_code error;
            const std::filesystem::path file = std::filesystem::path(folder) / std::string(name);
            std::filesystem::create_directories(file.parent_path(), error);
            if (!error && !std::filesystem::exists(file, error)) FileIO::writeAtomically(file, "x", false);
        }
        start = end + 1;
    }
    const std::string given = FuzzInput::put("given", "x").string();

    std::string output(parts[1]);
    for (auto at = output.find("@T"); at != std::string::npos; at = output.find("@T", at + folder.size()))
        output.replace(at, 2, folder);

    ThreatOutput::Places places;
    places.folders = {folder};
    places.files = {given};
    int asked = 0;
    const auto reading = ThreatOutput::read(
        output, places, [](std::string_view rule) { return rule == "Own" || rule == "Apple"; },
        [&](const std::string& rule, const std::string& path) {
            ++asked;
            FUZZ_EXPECT(places.holds(path));
            return (rule.size() + path.size()) % 2 == 0;
        },
        output.size() % 3 != 0);

    std::size_t lines = 0;
    for (char c : output) lines += c == '\n';
    FUZZ_EXPECT(reading.records.size() <= lines);
    FUZZ_EXPECT(reading.unattributed >= 0);
    FUZZ_EXPECT(asked <= ThreatOutput::mostConfirmations + 1);
    for (const auto& record : reading.records) {
        FUZZ_EXPECT(record.rule == "Own" || record.rule == "Apple");
        FUZZ_EXPECT(places.holds(record.path));
        FUZZ_EXPECT(output.find(record.rule + " " + record.path + "\n") != std::string::npos);
    }
    return 0;
}
