// Dates arrive as text in every store and from the web service: any text
// reads as a date or as nothing, and a date written back reads the same.
#include <nlohmann/json.hpp>

#include "FuzzInput.h"
#include "foundation/Iso8601.h"
#include "foundation/ServiceClient.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(FuzzInput::text(data, size));
    if (auto date = parseIso8601(text)) FUZZ_EXPECT(parseIso8601(iso8601(*date)) == date);
    ServiceClient::date(nlohmann::json(text));
    return 0;
}
