#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

// The panes of the system's settings window, reached by addresses of the
// "x-apple.systempreferences:" scheme (Privacy & Security, Login Items,
// Software Update...).
namespace SettingsPanes {

// Whether `address` names such a pane; a scheme is matched whatever its case.
inline bool isPane(std::string_view address) {
    constexpr std::string_view scheme = "x-apple.systempreferences:";
    return address.size() >= scheme.size() &&
           std::equal(scheme.begin(), scheme.end(), address.begin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// Whether this system has the settings window those addresses open. A Mac
// has; elsewhere nothing handles them, and a button that asks for one is to
// say so rather than do nothing.
bool available();

}  // namespace SettingsPanes
