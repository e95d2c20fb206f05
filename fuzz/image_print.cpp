// Pictures found on disk come from anywhere: decoding one must never crash,
// hang or read out of bounds, whatever its bytes.
#include "FuzzInput.h"
#include "platform/ImagePrint.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = FuzzInput::put("picture", FuzzInput::text(data, size));
    ImagePrint::pixelSize(file);
    ImagePrint::make(file);
    return 0;
}
