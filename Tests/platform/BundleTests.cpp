/*
 * Checks that resources are found in the source tree's resource folder, which holds the l10n
 * folder.
 */
#include "platform/Bundle.h"

#include <gtest/gtest.h>

namespace {

TEST(Bundle, SourceResources) {
    EXPECT_EQ(Bundle::resourceDirectory(), std::filesystem::path(VIMA_RESOURCE_DIR));
    EXPECT_TRUE(std::filesystem::is_directory(Bundle::resourceDirectory() / "l10n"));
}

}  // namespace
