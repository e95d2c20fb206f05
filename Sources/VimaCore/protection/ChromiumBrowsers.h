#pragma once

#include <string_view>

// The Chromium-family browsers the protection engine reads, in the order they
// are reported, with the folder each keeps inside the user's
// "Library/Application Support".
struct ChromiumBrowser {
    std::string_view browser;
    std::string_view bundleID;
    std::string_view folder;
    // Arc keeps no home page or start-up pages, so the home-page check passes
    // it by while the privacy scan still reads its traces.
    bool hasHomePage;
};

inline constexpr ChromiumBrowser chromiumBrowsers[] = {
    {"Google Chrome", "com.google.Chrome", "Google/Chrome", true},
    {"Microsoft Edge", "com.microsoft.edgemac", "Microsoft Edge", true},
    {"Brave", "com.brave.Browser", "BraveSoftware/Brave-Browser", true},
    {"Arc", "company.thebrowser.Browser", "Arc/User Data", false},
};
