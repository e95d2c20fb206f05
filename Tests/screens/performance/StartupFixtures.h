#pragma once

// Startup items for the Performance screen's tests, without a scan.

#include <optional>
#include <string>

#include "system/BackgroundItem.h"

inline BackgroundItem startupItem(BackgroundItem::Scope scope, std::string label, std::optional<std::string> program,
                                  bool missing = false, std::optional<std::string> signer = std::nullopt) {
    BackgroundItem item;
    item.scope = scope;
    item.label = label;
    item.path = "/Users/mina/Library/LaunchAgents/" + label + ".plist";
    item.program = std::move(program);
    item.programMissing = missing;
    item.signer = std::move(signer);
    return item;
}

// A finished listing of just these items.
inline BackgroundScan scanOf(std::vector<BackgroundItem> items) {
    BackgroundScan scan;
    scan.items = std::move(items);
    return scan;
}
