// The background-task store and property lists in launch folders come from
// outside: reading one must never crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/PropertyList.h"
#include "system/BackgroundTaskStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    PropertyList::parse(bytes);
    BTMRecord::decode(bytes);
    return 0;
}
