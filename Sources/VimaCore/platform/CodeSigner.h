#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/Shell.h"

// Who signed a program or bundle, from its static code signature.
namespace CodeSigner {
// "Apple" for code signed by Apple itself, otherwise the signing team
// identifier; nothing for unsigned, ad-hoc or team-less code, for a path
// that cannot be read, and where the system has no code signing.
std::optional<std::string> signer(const std::string& path);

// The same through macOS's signing tool run by `run`: a check of the
// signature against Apple's anchor (resources not validated), then the
// signature's display for its team.
std::optional<std::string> signerWithTool(const std::string& path, const CommandRunner& run);

// The team identifier in the tool's display of a signature.
std::optional<std::string> teamIdentifier(std::string_view display);
}  // namespace CodeSigner
