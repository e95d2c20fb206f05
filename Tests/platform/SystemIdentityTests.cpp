/*
 * Tests that the user identifier is the effective one and that no macOS version is reported here.
 */
#include "platform/SystemIdentity.h"

#include <gtest/gtest.h>

#include <unistd.h>

TEST(SystemIdentity, TellsTheEffectiveUserAndNoMacOSVersionOffAMac) {
    EXPECT_EQ(SystemIdentity::effectiveUserId(), static_cast<std::uint32_t>(::geteuid()));
    EXPECT_EQ(SystemIdentity::macOSVersion(), std::nullopt);
}
