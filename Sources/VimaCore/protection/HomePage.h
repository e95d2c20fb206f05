#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Environment.h"

// One browser setting that points at a known hijacker.
struct HomepageFinding {
    std::string browser;
    std::string bundleID;
    std::string field;  // "homepage", "startup" or "search"
    std::string value;  // the address as the settings file stores it
    std::string domain;
    std::string file;

    std::string id() const { return file + ":" + field; }
    bool operator==(const HomepageFinding&) const = default;
};

namespace Homepage {
// The host name of an address in lower case; an address without a scheme is
// read as https.
std::optional<std::string> host(std::string_view address);

// The hijacker domain an address leads to.
std::optional<std::string> hijacker(std::string_view address);

// The hijacked home pages, start-up pages and search engines of Safari, the
// Chromium-family browsers and Firefox in the home folder, in that order.
// Never fails: what cannot be read has nothing to report.
std::vector<HomepageFinding> scan(const std::filesystem::path& home);

// Keeps the copy of a settings file made before a repair; true when it is
// kept.
using Keep = std::function<bool(const std::filesystem::path& backup)>;

// The standard keeper: moves the copy into the Trash of the home folder.
Keep trashKeeper(const std::filesystem::path& home);

// Repairs one finding once a copy of its settings file has been kept; false
// when the copy could not be made or kept (the file then left alone), when
// the repair failed, or when there was nothing left to change. Safari's
// setting is written by `defaults`, run through a runner from `runnerFor`
// with 15 seconds; the copy is made in a private folder of `scratch`.
bool fix(const HomepageFinding& finding, const Keep& keep, const Environment::RunnerFor& runnerFor,
         const std::filesystem::path& scratch = std::filesystem::temp_directory_path());
}  // namespace Homepage
