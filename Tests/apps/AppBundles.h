#pragma once

#include <map>
#include <string>
#include <string_view>

#include "fixtures/FakeHome.h"
#include "support/PlistBytes.h"

// An application bundle at `relative` in `home` whose Info.plist holds the
// text `keys`, written by libplist as XML or binary.
inline void appBundle(FakeHome& home, std::string_view relative, const std::map<std::string, std::string>& keys,
                      bool binary = false) {
    plist_t dict = plist_new_dict();
    for (const auto& [key, value] : keys) plist_dict_set_item(dict, key.c_str(), plist_new_string(value.c_str()));
    home.text(std::string(relative) + "/Contents/Info.plist", plistBytes(dict, binary));
}
