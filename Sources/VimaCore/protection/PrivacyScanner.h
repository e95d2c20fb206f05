#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/AdminTask.h"
#include "foundation/Environment.h"
#include "foundation/TrashManager.h"

// One group of trace files of one kind in one browser.
struct PrivacyItem {
    enum class Kind { history, cookies, downloads, autofill, searches, session, recent };
    static constexpr Kind allKinds[] = {Kind::history, Kind::cookies,  Kind::downloads, Kind::autofill,
                                        Kind::searches, Kind::session, Kind::recent};

    std::string browser;
    std::optional<std::string> bundleID;
    Kind kind = Kind::history;
    std::vector<std::string> paths;
    std::int64_t bytes = 0;

    std::string id() const;
    std::string title() const;
    std::string detail() const;
    bool operator==(const PrivacyItem&) const = default;
};

std::string_view name(PrivacyItem::Kind kind);
std::optional<PrivacyItem::Kind> privacyKind(std::string_view raw);
// The kind's texts in the user's language.
std::string title(PrivacyItem::Kind kind);
std::string detail(PrivacyItem::Kind kind);

// Finds what browsers and macOS keep of what the user did, and the Wi-Fi
// networks the Mac remembers.
struct PrivacyScanner {
    std::filesystem::path home;

    explicit PrivacyScanner(std::filesystem::path home) : home(std::move(home)) {}

    // The groups that have at least one file, Safari first, then the
    // Chromium-family browsers, Firefox and the recent-items lists.
    std::vector<PrivacyItem> scan() const;

    // Moves the files of the given groups to the Trash, through the safety
    // guard like every other cleanup.
    static TrashOutcome remove(const std::vector<PrivacyItem>& items, const TrashManager& trash);

    // A database and the files SQLite keeps beside it.
    static std::vector<std::string> withSidecars(const std::string& database);

    // The preferred networks of a Wi-Fi interface, in the tool's order; empty
    // when the tool fails. networksetup runs through a runner from
    // `runnerFor` with 15 seconds.
    static std::vector<std::string> wifiNetworks(const std::string& device, const Environment::RunnerFor& runnerFor);

    // The administrator's line that forgets a network; nothing for an
    // interface name that is not a plain word of letters and digits.
    static std::optional<std::string> forgetWifiLine(const std::string& network, const std::string& device);
    static bool forgetWifi(const std::string& network, const std::string& device, const AdminRunner& admin);
};
