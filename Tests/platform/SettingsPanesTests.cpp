/*
 * Tests recognising System Settings pane addresses, whose scheme matches without regard to case,
 * and that no pane opens on this system.
 */
#include <gtest/gtest.h>

#include "platform/SettingsPanes.h"

TEST(SettingsPanes, TellsThePanesAddressesAndThatNoneOpensHere) {
    // A scheme alone, without the colon and a pane, is no pane address.
    const std::pair<const char*, bool> cases[] = {
        {"x-apple.systempreferences:com.apple.LoginItems-Settings.extension", true},
        {"X-Apple.SystemPreferences:com.apple.wifi-settings-extension", true},
        {"https://example.invalid/help", false},
        {"x-apple.systempreferences", false},
        {"", false},
    };
    for (const auto& [address, pane] : cases) EXPECT_EQ(SettingsPanes::isPane(address), pane) << address;
    EXPECT_FALSE(SettingsPanes::available());
}
