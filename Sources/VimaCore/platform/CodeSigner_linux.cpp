#include "platform/CodeSigner.h"

namespace CodeSigner {

// Programs carry no code signature here.
std::optional<std::string> signer(const std::string&) { return std::nullopt; }

}  // namespace CodeSigner
