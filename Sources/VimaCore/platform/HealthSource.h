#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The figures of the Mac's health that the system gives without starting a
// program: processor ticks, memory, volumes, power sources and uptime.
namespace HealthSource {

// Where the kernel's figures are read; tests point them at captured files.
struct Roots {
    std::filesystem::path proc = "/proc";
    std::filesystem::path sys = "/sys";
};

// Tick counts summed over all processors since boot.
struct CpuTicks {
    std::uint64_t busy = 0;
    std::uint64_t total = 0;
    bool operator==(const CpuTicks&) const = default;
};
std::optional<CpuTicks> cpuTicks(const Roots& roots);

struct MemoryStats {
    std::uint64_t usedBytes = 0;
    std::uint64_t physicalBytes = 0;
};
std::optional<MemoryStats> memoryStats(const Roots& roots);

// The kernel's memory pressure in macOS's numbering: 1 normal, 2 warning,
// 4 critical; 0 when it cannot be read.
int memoryPressureLevel(const Roots& roots);

// Free space for important use and total space of the volume holding `path`;
// each absent when it cannot be read.
struct Capacity {
    std::optional<std::int64_t> available;
    std::optional<std::int64_t> total;
};
Capacity volumeCapacity(const std::filesystem::path& path);

// One power source as the power-source service describes it. `type` is
// "InternalBattery" for the computer's own battery.
struct PowerSource {
    std::string type;
    std::optional<std::int64_t> currentCapacity;
    std::optional<std::int64_t> maxCapacity;
    std::optional<bool> isCharging;
};
std::vector<PowerSource> powerSources(const Roots& roots);

// Seconds since the system started.
double uptime(const Roots& roots);

// A mounted volume that is not hidden. `isInternal` absent when unknown.
struct Volume {
    std::filesystem::path url;
    std::optional<bool> isInternal;
    std::optional<std::string> name;
    std::optional<std::int64_t> available;
    std::optional<std::int64_t> total;
};
// Absent when the list of mounts cannot be read.
std::optional<std::vector<Volume>> mountedVolumes(const Roots& roots);

}  // namespace HealthSource
