// The running program reads hand-over requests from any process of its user.
// Whatever arrives, a request it takes must be one a sender could have made
// of the same paths, and none of those paths can hide a second line.
#include "FuzzInput.h"
#include "foundation/HandOver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view received = FuzzInput::text(data, size);
    const HandOver::Received read = HandOver::read(received);
    if (read.status != HandOver::Status::complete) {
        FUZZ_EXPECT(read.paths.empty());
        return 0;
    }
    for (const auto& path : read.paths) FUZZ_EXPECT(HandOver::sendable(path));
    FUZZ_EXPECT(HandOver::request(read.paths) == std::optional<std::string>(std::string(received)));
    // Every prefix of a whole request is still waiting for its end.
    if (!received.empty())
        FUZZ_EXPECT(HandOver::read(received.substr(0, received.size() - 1)).status == HandOver::Status::incomplete);
    return 0;
}
