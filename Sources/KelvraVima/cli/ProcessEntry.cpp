#include "cli/ProcessEntry.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "cli/Headless.h"
#include "foundation/Environment.h"
#include "foundation/HttpTransfer.h"
#include "foundation/Localization.h"
#include "foundation/ServiceClient.h"
#include "platform/SystemIdentity.h"

namespace ProcessEntry {

namespace {

constexpr std::string_view kServiceBaseVariable = "KELVRA_VIMA_SERVICE_BASE";
constexpr std::string_view kScanModeVariable = "KELVRA_SCAN_MODE";
constexpr std::string_view kMacOSVersionVariable = "KELVRA_VIMA_MACOS_VERSION";

bool isPlainDottedVersion(std::string_view text) {
    bool digitBefore = false;
    for (char c : text) {
        if (c == '.') {
            if (!digitBefore) return false;
            digitBefore = false;
        } else if (c >= '0' && c <= '9') {
            digitBefore = true;
        } else {
            return false;
        }
    }
    return digitBefore;
}

Windowed windowed = nullptr;

std::optional<std::string> variable(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace

std::optional<std::string> valueAfter(const std::vector<std::string>& args, std::string_view option) {
    auto found = std::find(args.begin(), args.end(), option);
    if (found == args.end() || std::next(found) == args.end()) return std::nullopt;
    return *std::next(found);
}

std::string forcedLanguage(std::string_view asked) {
    const auto& supported = Lang::supported;
    return std::find(supported.begin(), supported.end(), asked) != supported.end() ? std::string(asked) : "en";
}

std::string serviceBase(const char* overridden) {
    if (overridden && HttpTransfer::askable(overridden)) return std::string(overridden);
    return ServiceClient::defaultBase();
}

std::optional<std::string> macOSVersion(const char* overridden, std::optional<std::string> system) {
    if (overridden && isPlainDottedVersion(overridden)) return std::string(overridden);
    return system;
}

void setWindowed(Windowed entry) { windowed = entry; }

int run(const std::vector<std::string>& args) {
    if (auto lang = valueAfter(args, "--lang")) Lang::setForced(forcedLanguage(*lang));

    if (auto path = valueAfter(args, "--headless-report")) {
        const auto base = variable(kServiceBaseVariable);
        const auto version = variable(kMacOSVersionVariable);
        Headless::ReportSettings settings{serviceBase(base ? base->c_str() : nullptr), variable(kScanModeVariable),
                                          macOSVersion(version ? version->c_str() : nullptr,
                                                       SystemIdentity::macOSVersion())};
        return Headless::report(*path, Environment::standard(), settings, std::cout, std::cerr);
    }
    if (auto path = valueAfter(args, "--clean-dry-run"))
        return Headless::cleanDryRun(*path, Environment::standard(), std::cout, std::cerr);

    if (windowed) return windowed(args);
    std::cerr << "The windowed application is not built yet; run with --headless-report FILE or --clean-dry-run FILE.\n";
    return 1;
}

}  // namespace ProcessEntry
