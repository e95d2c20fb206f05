// The cleanup rule file is a resource, but it is data: a malformed one must be
// refused with a reason, and an adopted upstream path may never lead out of
// the home folder.
#include "FuzzInput.h"
#include "cleanup/CleanupPaths.h"
#include "cleanup/ScanSupport.h"

namespace {

// The scanner appends the result to the home folder as text.
void checkRelative(std::string_view path) {
    auto relative = CleanupPaths::homeRelative(path);
    if (!relative) return;
    FUZZ_EXPECT(!relative->rel.empty());
    const std::string location = ScanSupport::appended("/Users/someone", relative->rel).lexically_normal().string();
    FUZZ_EXPECT(location.starts_with("/Users/someone/") && location.size() > 15);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = FuzzInput::text(data, size);
    checkRelative(input);
    std::string error;
    auto rules = CleanupPaths::decode(input, error);
    if (!rules) {
        FUZZ_EXPECT(!error.empty());
        return 0;
    }
    for (const auto& entry : rules->macCleanupPy.usable()) {
        checkRelative(entry.path);
        FUZZ_EXPECT(CleanupPaths::homeRelative(entry.path).has_value());
    }
    for (const auto& entry : rules->macCleanupPy.adopted) checkRelative(entry.path);
    return 0;
}
