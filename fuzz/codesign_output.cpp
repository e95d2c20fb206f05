// The signing tool's display of a signature is read for its team; whatever
// it prints, what comes back is a team or nothing, never an empty text.
#include "FuzzInput.h"
#include "platform/CodeSigner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The display's error output, then its standard output.
    const auto parts = FuzzInput::parts(FuzzInput::text(data, size), 2);
    auto team = CodeSigner::teamIdentifier(FuzzInput::text(data, size));
    if (team) FUZZ_EXPECT(!team->empty() && *team != "not set");
    const FuzzInput::Answers tool([&](const std::string&, const std::vector<std::string>& args) {
        if (args.front() == "--verify") return ShellResult{"", "failed to satisfy", 3, false};
        return ShellResult{std::string(parts[1]), std::string(parts[0]), 0, false};
    });
    auto signer = CodeSigner::signerWithTool("/Applications/Example.app", tool);
    if (signer) FUZZ_EXPECT(!signer->empty());
    return 0;
}
