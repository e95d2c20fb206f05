#pragma once

#include <string>
#include <string_view>
#include <vector>

// One available update of an installed application, identified by the
// application's bundle path.
struct AppUpdate {
    std::string app;
    std::string name;
    // As the installed bundle gives it.
    std::string current;
    std::string latest;
    // The store page ("macappstore://"), a download link or a home page that
    // may be opened; empty when the source named none that may.
    std::string url;
    // The release notes speak of a security fix.
    bool vital = false;

    const std::string& id() const { return app; }

    bool operator==(const AppUpdate&) const = default;
};

namespace Updates {

// Whether release notes speak of security, in any letter case.
bool vital(std::string_view notes);

// Security fixes first, then by name in plain character order (upper-case
// initials before lower-case ones); equal keys keep their given order.
void sort(std::vector<AppUpdate>& updates);

}  // namespace Updates
