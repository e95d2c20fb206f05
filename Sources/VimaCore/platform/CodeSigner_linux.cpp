#include "platform/CodeSigner.h"

#include <mutex>

namespace {

std::mutex lookupLock;
std::optional<CodeSigner::Lookup> replacement;

}  // namespace

namespace CodeSigner {

// Programs carry no code signature here: no signer, unless a test says so.
std::optional<std::string> signer(const std::string& path) {
    std::optional<Lookup> lookup;
    {
        std::lock_guard<std::mutex> guard(lookupLock);
        lookup = replacement;
    }
    return lookup ? (*lookup)(path) : std::nullopt;
}

void setLookup(std::optional<Lookup> lookup) {
    std::lock_guard<std::mutex> guard(lookupLock);
    replacement = std::move(lookup);
}

}  // namespace CodeSigner
