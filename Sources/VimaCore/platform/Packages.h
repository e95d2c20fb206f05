#pragma once

#include <filesystem>

// Folders that the system shows and handles as one file: applications,
// plug-ins, photo and music libraries, document packages. Walks list such a
// folder as an entry and never go inside it.
namespace Packages {
// `folder` must be a folder; true when it is a package.
bool isPackage(const std::filesystem::path& folder);
}  // namespace Packages
