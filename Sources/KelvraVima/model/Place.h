#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The places of the main window. The raw names are stored and counted
// ("open." + name, "smart." + name), so they never change.
enum class Place {
    overview,
    cleanup,
    checkup,
    performance,
    apps,
    clutter,
    spaceLens,
    cloud,
    tools,
    activity,
    settings,
    count_,
};

std::string_view name(Place place);
std::optional<Place> place(std::string_view raw);
// In the language in effect.
std::string title(Place place);
// The name of the place's icon among the resources.
std::string_view icon(Place place);

// The places of the Smart Vima cards, in card order.
inline constexpr std::array<Place, 5> smartVimaCards = {Place::cleanup, Place::checkup, Place::performance,
                                                        Place::apps, Place::clutter};

// The cleanup categories that My Clutter shows; Cleanup shows the others.
inline constexpr std::array<std::string_view, 4> clutterCategoryIDs = {"large", "duplicates", "similar", "downloads"};

// The sections of the Applications place.
enum class AppSection {
    uninstaller,
    updates,
    leftovers,
    installers,
    unused,
    suspicious,
    store,
    vendor,
    audio,
    bits32,
    count_,
};

std::string_view name(AppSection section);
std::optional<AppSection> appSection(std::string_view raw);
// In the language in effect.
std::string title(AppSection section);

// The stage of the Smart Vima page; `card` is the index of the running card
// (0 to 4, skipped cards counted) while the stage is `scanning`.
struct SmartStage {
    enum class Kind { scanning, intro, results, running, done };
    Kind kind = Kind::intro;
    int card = 0;

    static SmartStage scanning(int card) { return {Kind::scanning, card}; }
    bool isScanning() const { return kind == Kind::scanning; }
    bool operator==(const SmartStage& other) const {
        return kind == other.kind && (kind != Kind::scanning || card == other.card);
    }
};
