#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/HealthSource.h"
#include "system/Reading.h"

struct Environment;

// Takes readings for one caller: the processor share of a reading covers the
// time since this monitor's previous sample. Not thread-safe.
class Monitor {
public:
    enum class Issue {
        lowRAM,
        batteryDrain,
        trashSize,
        lowDiskSpace,
        bluetoothLowBattery,
        externalDriveFull,
        driveHealth,
        malware,
        weakWiFi,
        count_,
    };

    struct Ticks {
        std::uint64_t busy = 0;
        std::uint64_t total = 0;
        bool operator==(const Ticks&) const = default;
    };

    struct Battery {
        std::optional<std::int64_t> percent;
        std::optional<bool> charging;
        std::optional<std::int64_t> cycles;
    };

    // The environment's home folder and the kernel's figures it names.
    explicit Monitor(const Environment& env);
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    const std::filesystem::path& home() const { return home_; }

    // The fast reading: starts no program; the slow fields stay empty.
    Reading read();

    // The slow additions: Bluetooth batteries, external drives, the startup
    // disk's SMART status and the current Wi-Fi security. Blocks while three
    // programs run one after another through the environment's runner, each
    // with its own time-out.
    static void extras(Reading& reading, const Environment& env);
    // The external drives alone, as extras() lists them; starts no program,
    // so a caller can see at once whether a drive has gone.
    static std::vector<Reading::Drive> drives(const Environment& env);

    static bool wifiWeak(const std::optional<std::string>& security);

    // Each kind at most once, in a fixed order.
    static std::vector<Issue> issues(const Reading& reading, std::int64_t trashLimit, std::int64_t freeLimit);

    static std::optional<Ticks> cpuTicks(const HealthSource::Roots& roots);
    // The used share of memory and the pressure text.
    static std::pair<double, std::string> memory(const HealthSource::Roots& roots);
    static Battery battery(const HealthSource::Roots& roots);

    // Parsers of the macOS tools' output.
    // "ioreg -r -k BatteryPercent -l": device names with their battery level.
    static std::vector<Reading::Bluetooth> bluetoothBatteries(std::string_view ioreg);
    // "diskutil info disk0": true when verified, absent when there is no
    // SMART line or the disk does not support SMART, false otherwise.
    static std::optional<bool> smartStatus(std::string_view diskutil);
    // "system_profiler SPAirPortDataType": absent when there is no current
    // network; otherwise its security, itself absent without a security line.
    static std::optional<std::optional<std::string>> currentWifiSecurity(std::string_view systemProfiler);

private:
    std::optional<Ticks> lastTicks_;
    std::filesystem::path home_;
    HealthSource::Roots roots_;
};

std::string_view name(Monitor::Issue issue);
std::optional<Monitor::Issue> monitorIssue(std::string_view raw);
