// Translation speed: an exact entry is a map look-up, a template text is
// matched once and then remembered, and no text can stall the matcher.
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
    ok &= bench::report("T() of an exact entry", bench::per<std::micro>(start, exactCalls), 2, "us");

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
    ok &= bench::report("first translation of a template text", bench::per<std::micro>(start, distinct), 500, "us");

    start = Clock::now();
    for (int i = 0; i < distinct; ++i)
        sink += table.translate("Removed " + std::to_string(i) + " files from folder " + std::to_string(i % 200) +
                                " in 3 seconds").size();
    ok &= bench::report("repeated translation of a template text", bench::per<std::micro>(start, distinct), 20, "us");

    // Many separators and no final "and": a matcher that tried every way of
    // sharing the text among the placeholders would never end.
    std::string hostile;
    for (int i = 0; i < 3'000; ++i) hostile += "x, ";
    start = Clock::now();
    sink += table.translate(hostile).size();
    ok &= bench::report("hostile text against a six-part template", bench::per<std::micro>(start, 1), 1'000, "us");

    // Printed so that the translations cannot be optimised away.
    std::printf("characters translated: %zu\n", sink);
    return ok ? 0 : 1;
}
