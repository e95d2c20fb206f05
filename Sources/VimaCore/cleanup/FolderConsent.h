#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

// Whether one of the home folders that macOS guards with a consent prompt
// could be read.
class StopFlag;

enum class FolderConsent {
    readable,    // listed, or the folder does not exist
    denied,      // the listing failed
    unanswered,  // no answer within the time-out
    count_,
};

std::string_view name(FolderConsent consent);

namespace FolderConsents {
// Lists a folder; false when it cannot be listed.
using Lister = std::function<bool(const std::filesystem::path&)>;

// The listing of a folder by its entries' names.
bool listNames(const std::filesystem::path& folder);

// Lists the folder on a pool worker, since the system may hold the listing
// until the user answers its consent question, and waits at most `timeout`
// seconds, or until `stop` is raised (unanswered then). The listing is left
// to finish on its own.
FolderConsent ask(const std::filesystem::path& folder, double timeout, Lister list = listNames,
                  const std::shared_ptr<StopFlag>& stop = nullptr);
}  // namespace FolderConsents
