/*
 * Tests MountPoints::isMountRoot, which judges an entry of an open folder by the entry's stat and
 * the folder's device. A helper opens the folder, stats each name without following links and
 * spells the answers as a string of digits. Bind mounts are tried only inside a private mount
 * namespace and are skipped where none can be made.
 */
#include "platform/MountPoints.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/UniqueFd.h"
#include "support/FakeHome.h"
#include "support/PrivateMounts.h"

namespace {

// "1" or "0" for each name in the open folder, as isMountRoot says.
std::string roots(const std::filesystem::path& folder, std::initializer_list<const char*> names) {
    // O_DIRECTORY makes a path that is not a folder fail to open, and UniqueFd closes the
    // descriptor when the helper returns.
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat own {};
    // own.st_dev is the folder's device, the one each entry is compared with.
    if (fd.fd < 0 || ::fstat(fd.fd, &own) != 0) return "unopened";
    std::string said;
    for (const char* name : names) {
        struct stat st {};
        // The link entry is judged as itself, not by its target in Documents.
        if (::fstatat(fd.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return "missing";
        said += MountPoints::isMountRoot(fd.fd, name, st, own.st_dev) ? '1' : '0';
    }
    return said;
}

TEST(MountPoints, TellsMountedFoldersFromPlainOnes) {
    FakeHome home;
    home.file("Documents/a.txt", 10);
    home.folder("Caches/plain");
    home.folder("Caches/bound");
    home.file("Caches/file", 10);
    home.link("Caches/link", home / "Documents");
    // Before any mount, none of the four is a root, including the link to another folder.
    EXPECT_EQ(roots(home / "Caches", {"plain", "bound", "file", "link"}), "0000");

    // The bind mount and the check run inside the private namespace; said is empty when the
    // namespace can't be made.
    const auto said = inPrivateMounts([&] {
        if (!bindMount(home / "Documents", home / "Caches/bound")) return std::string("no bind mount");
        return roots(home / "Caches", {"plain", "bound", "file", "link"});
    });
    if (!said) GTEST_SKIP() << "no private mount namespace here (needs root): mounts are not tried";
    // A bind mount keeps the device of what it shows.
    EXPECT_EQ(*said, "0100");
}

TEST(MountPoints, AnotherDeviceIsAMount) {
    struct stat proc {};
    // proc's own stat, with the parent's device given as one more than proc's so that the two
    // differ.
    ASSERT_EQ(::lstat("/proc", &proc), 0);
    UniqueFd root(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(root.fd, 0);
    // Judged by the device alone, whatever the kernel says of the entry.
    EXPECT_TRUE(MountPoints::isMountRoot(root.fd, "proc", proc, proc.st_dev + 1));
}

}  // namespace
