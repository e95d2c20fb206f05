#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One installed application, identified by its bundle's path.
struct AppInfo {
    std::string name;
    std::string bundleID;
    std::string path;
    // Zero as the inventory lists it; the caller measures each bundle later.
    std::int64_t bytes = 0;
    // Part of the operating system; left out of the application list.
    bool isProtected = false;
    std::optional<std::chrono::system_clock::time_point> lastUsed;
    std::optional<std::string> version;
    bool isAppStore = false;
    // The address of the application's own update feed, as its bundle gives it.
    std::optional<std::string> feed;
    // The Mach-O CPU types of the main executable; empty when unknown.
    std::vector<std::int32_t> archs;

    const std::string& id() const { return path; }

    // Runs on neither x86_64 nor arm64; unknown architectures are not 32-bit.
    bool is32Bit() const;
    // The second piece of a bundle identifier of three or more, capitalised;
    // otherwise the identifier itself.
    std::string vendor() const;
    // Not opened since `now` minus `months` times 30 days; never for an
    // application with no known last use.
    bool isUnused(std::chrono::system_clock::time_point now, int months) const;

    bool operator==(const AppInfo&) const = default;
};

namespace CpuType {
inline constexpr std::int32_t x86_64 = 0x01000007;
inline constexpr std::int32_t arm64 = 0x0100000C;
}  // namespace CpuType
