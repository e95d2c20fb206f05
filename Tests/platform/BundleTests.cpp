#include "platform/Bundle.h"

#include <gtest/gtest.h>

#include "fixtures/FakeHome.h"

namespace {

TEST(Bundle, SourceResourcesUnlessPointedElsewhere) {
    EXPECT_EQ(Bundle::resourceDirectory(), std::filesystem::path(VIMA_RESOURCE_DIR));
    EXPECT_TRUE(std::filesystem::is_directory(Bundle::resourceDirectory() / "l10n"));

    FakeHome other;
    Bundle::setResourceDirectory(other.root());
    EXPECT_EQ(Bundle::resourceDirectory(), other.root());
    Bundle::setResourceDirectory(std::nullopt);
    EXPECT_EQ(Bundle::resourceDirectory(), std::filesystem::path(VIMA_RESOURCE_DIR));
}

}  // namespace
