// Property lists (Info.plist files, launchd jobs) come from any program:
// reading one, binary or XML, must never crash, exhaust the stack or memory,
// or read out of bounds.
#include "FuzzInput.h"
#include "foundation/PropertyList.h"

namespace {

// Every value is visited, as a reader of the list would.
std::size_t visit(const PlistValue& value) {
    std::size_t count = 1;
    if (value.is(PlistValue::Kind::dictionary)) FUZZ_EXPECT(value.keys.size() == value.items.size());
    for (const auto& item : value.items) count += visit(item);
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = FuzzInput::text(data, size);
    auto parsed = PropertyList::parse(bytes);
    if (parsed) FUZZ_EXPECT(visit(*parsed) <= static_cast<std::size_t>(PropertyList::maxValues) + 1);
    auto dictionary = PropertyList::readDictionary(FuzzInput::put("Info.plist", bytes));
    FUZZ_EXPECT(dictionary.has_value() == (parsed && parsed->is(PlistValue::Kind::dictionary)));
    if (dictionary) {
        dictionary->stringFor("CFBundleExecutable");
        dictionary->boolFor("RunAtLoad");
    }
    return 0;
}
