/*
 * Tests that a folder counts as a package by a known bundle extension, matched without regard to
 * case.
 */
#include "platform/Packages.h"

#include <gtest/gtest.h>

TEST(Packages, KnownBundleExtensionsArePackages) {
    struct Case {
        const char* folder;
        bool package;
    };
    // A name that is only an extension, like .app, a name with no extension, and one with an
    // unknown extension like .d all make a plain folder.
    const Case cases[] = {
        {"/Applications/Safe.app", true},       {"/u/Pictures/Photos Library.photoslibrary", true},
        {"/u/Music/Tool.COMPONENT", true},      {"/u/Documents/Talk.key", true},
        {"/u/Documents/plain", false},          {"/u/Documents/notes.d", false},
        {"/u/.app", false},                     {"/u/Documents/app", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Packages::isPackage(c.folder), c.package) << c.folder;
}
