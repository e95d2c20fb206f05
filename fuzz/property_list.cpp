// Property lists (Info.plist files, launchd jobs) come from any program:
// reading one, in any of its forms, must never crash, exhaust the stack or memory,
// or read out of bounds, and what its bounds let through must stay within them.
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
    // Bounds that short inputs reach: what is read within them stays within
    // them, and reads the same within the usual ones, which are wider in
    // every way.
    static constexpr PropertyList::Limits narrow{8, 64, 4096};
    bool beyond = false;
    if (auto bounded = PropertyList::parse(bytes, &beyond, narrow)) {
        Size size;
        visit(*bounded, size);
        FUZZ_EXPECT(size.values <= static_cast<std::size_t>(narrow.values));
        FUZZ_EXPECT(!beyond);
        // Compared by shape: a real that is not a number equals nothing.
        FUZZ_EXPECT(parsed.has_value());
        Size usual;
        visit(*parsed, usual);
        FUZZ_EXPECT(usual.values == size.values && usual.bytes == size.bytes);
    }
    auto dictionary = PropertyList::readDictionary(FuzzInput::put("Info.plist", bytes));
    FUZZ_EXPECT(dictionary.has_value() == (parsed && parsed->is(PlistValue::Kind::dictionary)));
    if (dictionary) {
        dictionary->stringFor("CFBundleExecutable");
        dictionary->boolFor("RunAtLoad");
    }
    return 0;
}
