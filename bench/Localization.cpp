// Translation speed: an exact entry is a map look-up, a template text is
// matched once and then remembered, and no text can stall the matcher. There
// is no peer to time against, so the figures are shown beside their aims;
// the run fails only when a translation comes out wrong.
#include <cstdio>
#include <map>
#include <string>

#include "Timing.h"
#include "foundation/Localization.h"

using bench::Clock;

int main() {
    bool ok = true;

    Lang::setForced("de");
    constexpr int exactCalls = 1'000'000;
    auto start = Clock::now();
    std::size_t sink = 0;
    for (int i = 0; i < exactCalls; ++i) sink += T("Cache", "캐시").size();
    bench::figure("T() of an exact entry", bench::per<std::micro>(start, exactCalls), "us", 2);

    std::map<std::string, std::string> entries;
    for (int i = 0; i < 200; ++i) {
        entries["Removed {0} files from folder " + std::to_string(i) + " in {1} seconds"] =
            "{1} s: {0} Dateien aus Ordner " + std::to_string(i);
        entries["Plain text number " + std::to_string(i)] = "Klartext " + std::to_string(i);
    }
    entries["{0}, {1}, {2}, {3}, {4} and {5}"] = "{5}";
    const L10n table(entries);

    constexpr int distinct = 2'000;
    start = Clock::now();
    for (int i = 0; i < distinct; ++i)
        sink += table.translate("Removed " + std::to_string(i) + " files from folder " + std::to_string(i % 200) +
                                " in 3 seconds").size();
    bench::figure("first translation of a template text", bench::per<std::micro>(start, distinct), "us", 500);

    start = Clock::now();
    for (int i = 0; i < distinct; ++i)
        sink += table.translate("Removed " + std::to_string(i) + " files from folder " + std::to_string(i % 200) +
                                " in 3 seconds").size();
    bench::figure("repeated translation of a template text", bench::per<std::micro>(start, distinct), "us", 20);
    const std::string sample = table.translate("Removed 7 files from folder 7 in 3 seconds");
    ok &= bench::expect(sample == "3 s: 7 Dateien aus Ordner 7", "a template text came out as \"" + sample + "\"");

    // Many separators and no final "and": a matcher that tried every way of
    // sharing the text among the placeholders would never end.
    std::string hostile;
    for (int i = 0; i < 3'000; ++i) hostile += "x, ";
    start = Clock::now();
    const std::string untouched = table.translate(hostile);
    bench::figure("hostile text against a six-part template", bench::per<std::micro>(start, 1), "us", 1'000);
    ok &= bench::expect(untouched == hostile, "a text that fits no template was changed");
    sink += untouched.size();

    // Printed so that the translations cannot be optimised away.
    std::printf("characters translated: %zu\n", sink);
    return ok ? 0 : 1;
}
