#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The system's store of older document versions (the versions an app keeps
// when a document is saved). Where the system has no such store, documents
// have no other versions.
namespace DocumentVersions {
// The files of the document's other versions, in the store's order.
std::vector<std::filesystem::path> others(const std::filesystem::path& document);

// Removes every other version of the document; nothing on success, else the
// system's description of the failure.
std::optional<std::string> removeOthers(const std::filesystem::path& document);

// The store as a value, so that a test can stand in for it.
struct Store {
    std::function<std::vector<std::filesystem::path>(const std::filesystem::path&)> others;
    std::function<std::optional<std::string>(const std::filesystem::path&)> removeOthers;
};
// others() and removeOthers() above.
Store system();
}  // namespace DocumentVersions
