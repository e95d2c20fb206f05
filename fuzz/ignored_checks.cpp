// The ignored checks "ignored-checks.json" may have been edited: reading
// them gives the entries or none, and asking which are in force drops the
// expired ones from the file for good.
#include <chrono>

#include "FuzzInput.h"
#include "foundation/IgnoreList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const IgnoreList list(FuzzInput::put("ignored-checks.json", FuzzInput::text(data, size)));
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
    const auto active = list.active(now);
    for (const auto& entry : list.load()) {
        FUZZ_EXPECT(!entry.until || *entry.until > now);
        FUZZ_EXPECT(active.contains(entry.id));
    }
    list.ignore("fuzz.rule", std::nullopt);
    FUZZ_EXPECT(list.active(now).contains("fuzz.rule"));
    return 0;
}
