// Folder names ordered as versions come from disk: whatever they are, the
// order must be a strict total order, or sorting them is undefined.
#include "FuzzInput.h"
#include "foundation/VersionOrder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = FuzzInput::parts(FuzzInput::text(data, size), 3);
    const auto a = parts[0], b = parts[1], c = parts[2];
    FUZZ_EXPECT(!versionLess(a, a));
    FUZZ_EXPECT(!(versionLess(a, b) && versionLess(b, a)));
    // Total: only equal names compare neither way.
    if (a != b) FUZZ_EXPECT(versionLess(a, b) || versionLess(b, a));
    if (versionLess(a, b) && versionLess(b, c)) FUZZ_EXPECT(versionLess(a, c));
    return 0;
}
