#pragma once

#include <map>
#include <string>

// Why the last switch or removal of a startup item did not take effect,
// shown on its row until the next one.
struct StartupFailure {
    enum class Action { toggle, remove };
    Action action = Action::toggle;
    std::string why;
    bool operator==(const StartupFailure&) const = default;
};

// By the item's id.
using StartupFailures = std::map<std::string, StartupFailure>;
