#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One sample of the Mac's health.
struct Reading {
    struct Bluetooth {
        std::string name;
        std::int64_t percent = 0;
        bool operator==(const Bluetooth&) const = default;
    };
    struct Drive {
        std::string name;
        std::string path;
        std::int64_t free = 0;
        std::int64_t total = 0;
        bool operator==(const Drive&) const = default;
    };

    // Busy share of processor time since the same monitor's previous sample.
    double cpu = 0;
    double memoryUsed = 0;
    // "normal", "warning" or "critical".
    std::string pressure = "normal";
    std::int64_t diskFree = 0;
    std::int64_t diskTotal = 0;
    std::optional<std::int64_t> battery;
    std::optional<bool> charging;
    // Never filled.
    std::optional<std::int64_t> cycles;
    double uptime = 0;
    std::int64_t trashBytes = 0;
    std::vector<Bluetooth> bluetooth;
    std::vector<Drive> drives;
    std::optional<bool> smartOK;
    std::optional<std::string> wifiSecurity;
    // Set by the caller from its own threat scan.
    std::int64_t malware = 0;

    // Readings compare by the four figures a view redraws for; the others
    // do not take part.
    bool operator==(const Reading& other) const {
        return cpu == other.cpu && memoryUsed == other.memoryUsed && diskFree == other.diskFree &&
               trashBytes == other.trashBytes;
    }
};
