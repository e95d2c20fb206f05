#include <gtest/gtest.h>

#include "platform/LaunchServices.h"

// No register of applications exists here, so no identifier names one.
TEST(LaunchServices, KnowsNoApplicationWithoutTheSystemsRegister) {
    EXPECT_EQ(LaunchServices::applications("com.apple.Safari"), std::nullopt);
    EXPECT_EQ(LaunchServices::applications(""), std::nullopt);
}
