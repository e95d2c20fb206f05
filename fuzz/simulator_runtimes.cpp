// The simulator tool's JSON list of runtimes: any answer gives the deletable
// runtimes, largest first, or none.
#include "FuzzInput.h"
#include "cleanup/VersionsAndRuntimes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto items = SpecialItems::runtimes(FuzzInput::text(data, size));
    for (std::size_t i = 0; i < items.size(); ++i) {
        FUZZ_EXPECT(items[i].path.starts_with(SpecialItems::runtime));
        if (i > 0) FUZZ_EXPECT(items[i - 1].bytes >= items[i].bytes);
    }
    return 0;
}
