#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/Place.h"
#include "protection/HealthReport.h"
#include "system/Monitor.h"
#include "system/Reading.h"

// What the menu-bar popover shows, worked out from a reading, the last
// checkup and the settings, in the user's language. No Qt: the rows are
// plain values the view's lists are filled from.
namespace Popover {

// One row of any of the popover's lists: a tile, a reading line, a drive or
// an issue. `key` identifies it (the device or drive path, the issue name).
struct Row {
    std::string key;
    std::string icon;
    std::string title;
    std::string value;
    std::string subtitle;
    bool enabled = true;
    bool operator==(const Row&) const = default;
};

// The grade block: the ring's score, its colour as a tone name ("good",
// "warn", "bad", or "neutral" without a grade), the word and the caption.
// A checkup that ran and could score nothing says so in its own words.
struct GradeBlock {
    std::optional<int> score;
    std::string tone;
    std::string word;
    std::string caption;
    bool operator==(const GradeBlock&) const = default;
};

// The settings the popover reads each time it is drawn.
struct Limits {
    bool bigDisksOnly = true;
    std::int64_t trashGB = 2;
    std::int64_t spaceGB = 100;
};

// Drives smaller than this are hidden while "bigDisksOnly" is on.
inline constexpr std::int64_t bigDiskBytes = 128'000'000'000;

// A share from 0 to 1 as a whole percent, cut toward zero: 0.374 gives "37%".
std::string percent(double share);
// Whole days since restart, else whole hours: "3 d", "5 h" ("3일", "5시간").
std::string days(double seconds);
// The Memory tile's subtitle for a pressure text.
std::string pressure(const std::string& level);

GradeBlock grade(const std::optional<HealthReport>& report);
// CPU, Memory, Disk, then Battery when there is one, else Uptime.
std::vector<Row> tiles(const Reading& r);
// Bluetooth devices, then the Wi-Fi security and the SMART status when known.
std::vector<Row> lines(const Reading& r);
// The drives in list order, each disabled while its eject is under way.
std::vector<Row> drives(const Reading& r, const Limits& limits, const std::set<std::string>& ejecting);

// The reading with the malware count of the last checkup in place of its own.
Reading withMalware(Reading r, const std::optional<HealthReport>& report);
// The issues of the whole reading (hidden small drives included), in order.
std::vector<Monitor::Issue> issues(const Reading& r, const std::optional<HealthReport>& report,
                                   const Limits& limits);
std::string sentence(Monitor::Issue issue, const Limits& limits);
// Where an issue's Fix goes in the main window; nothing for the three that
// open System Settings or explain instead.
std::optional<Place> fixPlace(Monitor::Issue issue);
// The System Settings pane an issue's Fix opens, for the two that open one.
std::optional<std::string> fixAddress(Monitor::Issue issue);
// Each issue with its Fix button's title as the value, enabled where the Fix
// can act: one that opens a settings pane `opens` says this system lacks is
// greyed and says so.
std::vector<Row> issueRows(const Reading& r, const std::optional<HealthReport>& report, const Limits& limits,
                           const std::function<bool(const std::string& address)>& opens);

// The System Settings panes two Fix buttons open.
inline constexpr const char* wifiSettings = "x-apple.systempreferences:com.apple.wifi-settings-extension";
inline constexpr const char* bluetoothSettings = "x-apple.systempreferences:com.apple.BluetoothSettings";

}  // namespace Popover
