// The remote configuration arrives from the network and its cached copy
// "flags.json" may have been edited: either must decode or be refused as a
// whole, and a card may only offer a well-formed web address to open.
#include <nlohmann/json.hpp>

#include "FuzzInput.h"
#include "foundation/RemoteConfig.h"

namespace {

void checkCards(const RemoteConfig& config) {
    for (const auto& card : config.crossSell) {
        auto url = card.openableUrl();
        if (!url) continue;
        for (unsigned char c : *url) FUZZ_EXPECT(c > 0x20 && c != 0x7f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = FuzzInput::text(data, size);
    // As the service's document with any product in it.
    if (auto config = RemoteConfig::parse(input, "vima-mac")) checkCards(*config);

    // As the cached copy, when the service cannot be reached: this address
    // is refused before any connection is made.
    const auto cache = FuzzInput::put("flags.json", input);
    // Answered on a pool worker, which lives on and keeps what it still
    // holds of the request in reach of the leak check.
    const RemoteConfig loaded = RemoteConfig::load("unreachable://", "vima-mac", cache, 5).get();
    std::optional<RemoteConfig> expected;
    if (nlohmann::json::accept(input)) expected = RemoteConfig::parse("{\"vima-mac\":" + std::string(input) + "}", "vima-mac");
    FUZZ_EXPECT(loaded == expected.value_or(RemoteConfig::builtIn()));
    checkCards(loaded);
    return 0;
}
