#include <gtest/gtest.h>

#include "platform/LaunchServices.h"

// No register of applications exists here, so no identifier names one.
TEST(LaunchServices, KnowsNoApplicationWithoutTheSystemsRegister) {
    EXPECT_TRUE(LaunchServices::applications("com.apple.Safari").empty());
    EXPECT_TRUE(LaunchServices::applications("").empty());
}
