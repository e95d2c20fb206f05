// The background-task store comes from outside: decoding one must never
// crash, hang or read out of bounds, whatever its records refer to.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "system/BackgroundTaskStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    BTMRecord::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
