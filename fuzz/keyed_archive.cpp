// A keyed archive from outside may hold cycles, deep nesting, shared objects
// and references anywhere: every way of reading its objects must end, within
// bounds, with a value or nothing.
#include "FuzzInput.h"
#include "system/KeyedArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto archive = KeyedArchive::parse(FuzzInput::text(data, size));
    if (!archive) return 0;
    for (const char* key : {"root", "userStore", "$0"}) {
        auto top = archive->top(key);
        if (!top) continue;
        // Every object the top one reaches in one step, each read every way.
        std::vector<KeyedArchive::Ref> refs{*top};
        if (auto list = archive->array(*top)) refs.insert(refs.end(), list->begin(), list->end());
        if (auto entries = archive->dictionary(*top))
            for (auto [k, v] : *entries) refs.insert(refs.end(), {k, v});
        std::size_t textBytes = 0;
        for (KeyedArchive::Ref ref : refs) {
            archive->className(ref);
            if (auto text = archive->string(ref)) textBytes += text->size();
            FUZZ_EXPECT(textBytes <= KeyedArchive::maxTextBytes);
            archive->fieldReference(ref, "NS.objects");
            if (auto url = archive->url(ref)) {
                url->absoluteString();
                auto path = url->path();
                FUZZ_EXPECT(path.size() <= 1 || path.back() != '/');
                url->relativePath();
            }
        }
    }
    return 0;
}
