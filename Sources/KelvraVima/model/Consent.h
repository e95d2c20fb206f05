#pragma once

#include <optional>
#include <string>
#include <string_view>

class Settings;

// The four background behaviours the user chose at first run, kept as one
// JSON record under the setting "consent".
struct Consent {
    bool menuAtLogin = false;
    bool autoUpdate = false;
    bool smartVimaReminder = false;
    bool statistics = false;
    bool operator==(const Consent&) const = default;

    std::string json() const;
    // Nothing unless all four members are there as JSON Booleans; members it
    // does not know are ignored.
    static std::optional<Consent> decode(std::string_view json);

    // Replaces the stored record.
    void save(Settings& settings) const;
    // Nothing when no record is stored, it is not data or it does not decode.
    static std::optional<Consent> load(const Settings& settings);
};
