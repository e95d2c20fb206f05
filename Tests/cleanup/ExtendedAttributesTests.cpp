/*
 * Checks that ExtendedAttributes::read finds an attribute by its Mac name, which Linux stores
 * under the "user." prefix, and that it returns nothing for a missing attribute or a missing file.
 */
#include "platform/ExtendedAttributes.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include "fixtures/FakeHome.h"

namespace {

// Linux keeps the attributes of ordinary users under the "user." prefix.
void setAttribute(const std::filesystem::path& file, const char* linuxName, std::string_view value) {
    ASSERT_EQ(::setxattr(file.c_str(), linuxName, value.data(), value.size(), 0), 0) << file;
}

TEST(ExtendedAttributes, ReadsAttributesUnderTheirMacNames) {
    FakeHome home;
    std::filesystem::path file = home.text("f", "x");
    EXPECT_FALSE(ExtendedAttributes::read(file, "com.apple.quarantine"));
    setAttribute(file, "user.com.apple.quarantine", "0081;5f3c;Safari;ID");
    EXPECT_EQ(ExtendedAttributes::read(file, "com.apple.quarantine"), "0081;5f3c;Safari;ID");
    EXPECT_FALSE(ExtendedAttributes::read(file, "com.apple.other"));
    EXPECT_FALSE(ExtendedAttributes::read(home / "missing", "com.apple.quarantine"));

    std::filesystem::path empty = home.text("e", "x");
    setAttribute(empty, "user.com.apple.quarantine", "");
    // An empty value reads as absent, not as an empty string.
    EXPECT_FALSE(ExtendedAttributes::read(empty, "com.apple.quarantine"));

    // Bytes come back as stored, whatever they are.
    std::string binary("a\0b\xff", 4);
    setAttribute(file, "user.com.apple.metadata", binary);
    // The embedded null and the 0xFF byte survive, so the value is compared by its full length and
    // not as a C string.
    EXPECT_EQ(ExtendedAttributes::read(file, "com.apple.metadata"), binary);
}

}  // namespace
