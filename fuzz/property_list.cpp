// Property lists (Info.plist files, launchd jobs) come from any program:
// reading one, in any of its forms, must never crash, exhaust the stack or memory,
// or read out of bounds.
#include "FuzzInput.h"
#include "foundation/PropertyList.h"

namespace {

// Every value is visited, as a reader of the list would: how many there are
// and how much text and data they hold, shared objects counted each time.
struct Size {
    std::size_t values = 0;
    std::size_t bytes = 0;
};

void visit(const PlistValue& value, Size& size) {
    ++size.values;
    size.bytes += value.text.size();
    if (value.is(PlistValue::Kind::dictionary)) FUZZ_EXPECT(value.keys.size() == value.items.size());
    for (const auto& key : value.keys) size.bytes += key.size();
    for (const auto& item : value.items) visit(item, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = FuzzInput::text(data, size);
    auto parsed = PropertyList::parse(bytes);
    // No readable list begins in a way the first-bytes check calls hopeless.
    if (parsed) FUZZ_EXPECT(PropertyList::couldBegin(bytes.substr(0, bytes.size() / 2)));
    if (parsed) {
        Size size;
        visit(*parsed, size);
        FUZZ_EXPECT(size.values <= static_cast<std::size_t>(PropertyList::maxValues));
        // However often a text is shared, the copies stay within what a
        // file may hold.
        FUZZ_EXPECT(size.bytes <= 2 * PropertyList::maxFileBytes);
    }
    auto dictionary = PropertyList::readDictionary(FuzzInput::put("Info.plist", bytes));
    FUZZ_EXPECT(dictionary.has_value() == (parsed && parsed->is(PlistValue::Kind::dictionary)));
    if (dictionary) {
        dictionary->stringFor("CFBundleExecutable");
        dictionary->boolFor("RunAtLoad");
    }
    return 0;
}
