#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fixtures/FakeHome.h"
#include "protection/FullDiskAccess.h"
#include "support/Unprivileged.h"

namespace fs = std::filesystem;
using DiskAccess::Status;

TEST(DiskAccess, GrantedWhenEveryExistingProbeCanBeListed) {
    // Nothing protected: nothing to grant.
    FakeHome fresh;
    EXPECT_EQ(DiskAccess::status(fresh.root()), (Status{true, 0}));

    FakeHome one;
    one.file("Library/Mail/V10/x");
    EXPECT_EQ(DiskAccess::status(one.root()), (Status{true, 0}));

    // A file in a probe's place cannot be listed as a folder.
    FakeHome plain;
    plain.folder("Library/Safari");
    plain.file("Library/Cookies");
    EXPECT_EQ(DiskAccess::status(plain.root()), (Status{false, 1}));
}

TEST(DiskAccess, AFolderClosedToTheUserIsCountedAndNothingIsKept) {
    FakeHome home;
    home.folder("Library/Safari");
    home.folder("Library/Application Support/com.apple.TCC");
    ::chmod((home / "Library/Application Support/com.apple.TCC").c_str(), 0);
    EXPECT_EQ(runUnprivileged([&] { return DiskAccess::status(home.root()) == Status{false, 1}; }), 0);
    // Access granted since: the next probe says so.
    ::chmod((home / "Library/Application Support/com.apple.TCC").c_str(), 0755);
    EXPECT_EQ(runUnprivileged([&] { return DiskAccess::status(home.root()) == Status{true, 0}; }), 0);
}
