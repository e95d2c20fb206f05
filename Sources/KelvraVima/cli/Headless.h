#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "foundation/Environment.h"

class StopFlag;

// The two runs without a window: each writes one JSON file, prints its summary
// lines and gives the process's exit status. They use the engine directly with
// fixed arguments and read none of the application's settings.
namespace Headless {

// What the process entry hands to the health report besides the environment.
struct ReportSettings {
    // The base address of the maker's web service (the release feed); with
    // none, the feed is not asked.
    std::string serviceBase;
    // The raw scan mode as found in KELVRA_SCAN_MODE; anything unknown is quick.
    std::optional<std::string> scanMode;
    // The installed macOS as "major.minor.patch"; without it the release
    // feed is not asked and the update state is unknown.
    std::optional<std::string> macOSVersion;
};

// Both runs write their file where `path` leads (FileIO::writeToNamed), a
// descriptor named there counting only when it is among `inherited`, those
// the process was started with; the summary lines follow the file.

// The security checkup, the startup items, the known-threat scan and the
// privacy permissions into `path`. 0 when all went well; 1 when the checkup
// had no report (nothing written, nothing printed) or the file could not be
// written (the summary is printed all the same). A raised `stop` cuts the
// steps short, and then nothing is written or printed: 1.
int report(const std::string& path, const std::vector<int>& inherited, const Environment& env,
           const ReportSettings& settings, std::ostream& out, std::ostream& err,
           const std::shared_ptr<StopFlag>& stop = nullptr);

// The sizes the cleanup would find and the number of applications, into
// `path`; moves nothing. 0, or 1 when the file could not be written. Its
// lines are added to `out` and `err` as text: a run that prints no stream
// starts without setting up the C++ streams and their locale. A raised
// `stop` cuts the scan short, and then nothing is written or added: 1.
int cleanDryRun(const std::string& path, const std::vector<int>& inherited, const Environment& env, std::string& out,
                std::string& err, const std::shared_ptr<StopFlag>& stop = nullptr);

// The text both runs write: pretty printed, keys sorted at every level
// (dates are already ISO-8601 text in the records' JSON), a name that is not
// UTF-8 with its stray bytes as \udcXX escapes (JsonFile::encode).
std::optional<std::string> encode(const nlohmann::json& value);

}  // namespace Headless
