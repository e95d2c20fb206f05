// The outside persistence lister's answer is JSON of its own making: any
// answer gives items or is refused as a whole, and each item is consistent.
#include "FuzzInput.h"
#include "system/KnockKnock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto items = KnockKnock::parse(FuzzInput::text(data, size), [](const std::string&) { return std::optional<std::string>(); });
    if (!items) return 0;
    for (const auto& item : *items) {
        FUZZ_EXPECT(item.scope == BackgroundItem::Scope::other && item.program && item.targets);
        FUZZ_EXPECT(item.programMissing == item.targets->empty());
    }
    return 0;
}
