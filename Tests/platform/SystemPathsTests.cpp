/*
 * Tests placing system folders under a root, and finding the home and application support folders
 * from HOME and XDG_DATA_HOME.
 */
#include "platform/SystemPaths.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

// Sets an environment variable for one test and puts back what was there.
class ScopedEnv {
public:
    // The old value is copied before setenv can change it, and a null value unsets the variable.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    // Kept as a pointer, so the name must outlive the guard; string literals are used here.
    const char* name_;
    std::optional<std::string> old_;
};

// Putting "/" under a root gives the root itself, with no trailing slash.
TEST(SystemPaths, SystemFoldersLieUnderTheRoot) {
    EXPECT_EQ(SystemPaths::under("/", "/Library/Caches"), "/Library/Caches");
    EXPECT_EQ(SystemPaths::under("/tmp/fixture", "/Library/Caches"), "/tmp/fixture/Library/Caches");
    EXPECT_EQ(SystemPaths::under("/tmp/fixture", "/"), "/tmp/fixture");
}

// Guards restore in reverse order: each XDG_DATA_HOME at the end of its block, then noHome's and
// home's at the end of the test.
TEST(SystemPaths, HomeAndApplicationSupportFollowTheEnvironment) {
    ScopedEnv home("HOME", "/tmp/someone");
    {
        ScopedEnv data("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(SystemPaths::home(), "/tmp/someone");
        EXPECT_EQ(SystemPaths::applicationSupport(), "/tmp/someone/.local/share");
    }
    {
        ScopedEnv data("XDG_DATA_HOME", "/tmp/data");
        EXPECT_EQ(SystemPaths::applicationSupport(), "/tmp/data");
    }
    {
        // A relative XDG_DATA_HOME is passed over for HOME's .local/share.
        ScopedEnv data("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ(SystemPaths::applicationSupport(), "/tmp/someone/.local/share");
    }
    // With HOME unset, home still comes out absolute.
    ScopedEnv noHome("HOME", nullptr);
    EXPECT_TRUE(SystemPaths::home().is_absolute());
}

TEST(SystemPaths, NoDarwinCacheHere) { EXPECT_EQ(SystemPaths::darwinUserCacheDir(), std::nullopt); }

}  // namespace
