// Executables inside application bundles come from any program: reading the
// architectures from a header must never read past the bytes given, and
// answers only what the file can hold.
#include "FuzzInput.h"
#include "apps/MachO.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = FuzzInput::text(data, size);
    // The bytes exactly as long as they are, so that the sanitizer sees any
    // read beyond them.
    const std::string head(bytes.substr(0, MachO::headBytes));
    const auto archs = MachO::architectures(head, bytes.size());
    FUZZ_EXPECT(archs.size() <= MachO::mostSlices);
    FUZZ_EXPECT(archs.empty() || bytes.size() >= 8);
    FUZZ_EXPECT(MachO::architectures(FuzzInput::put("App", bytes)) == archs);
    // A file claimed longer or shorter than its bytes never adds slices.
    FUZZ_EXPECT(MachO::architectures(head, bytes.size() / 2).size() <= MachO::mostSlices);
    return 0;
}
