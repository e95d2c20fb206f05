#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/Place.h"

// One tool of My Tools: a shortcut into another place that starts its scan.
struct Tool {
    Place place = Place::tools;
    std::string icon;
    std::string name;
    std::string line;
    std::string verb;
    bool isNew = false;
    // What the favourites list stores: the icon name, then the place's name.
    std::string id() const;
    bool operator==(const Tool&) const = default;
};

namespace Tools {

// The seventeen tools in catalogue order, in the language in effect.
// `settings` is the number of settings the checkup reads (the rules of its
// pack); none when it has no pack.
std::vector<Tool> catalogue(std::optional<std::size_t> settings = std::nullopt);
// The line of the Security Settings tool.
std::string settingsLine(std::optional<std::size_t> settings);

// The stored favourites text read as items: split at commas, empty items
// dropped, unknown items kept.
std::vector<std::string> favourites(const std::string& stored);
bool isFavourite(const std::string& stored, const std::string& id);
// The stored text after toggling `id`: the items sorted and joined by ",".
std::string toggled(const std::string& stored, const std::string& id);

// The tools whose name holds `query` regardless of case (all of them for an
// empty query), favourites first, each group in catalogue order.
std::vector<Tool> shown(const std::string& query, const std::string& stored,
                        std::optional<std::size_t> settings = std::nullopt);

// What opening a tool starts once its place is shown.
enum class Operation { none, cleanupScan, clutterScan, checkup, startupScan, apps, lens, cloudScan, screenCleaning };
struct Launch {
    Operation operation = Operation::none;
    std::optional<std::string> scrollTo = std::nullopt;
    std::optional<std::string> perfOpen = std::nullopt;
    std::optional<AppSection> appSection = std::nullopt;
    bool operator==(const Launch&) const = default;
};
Launch launch(const Tool& tool);

}  // namespace Tools
