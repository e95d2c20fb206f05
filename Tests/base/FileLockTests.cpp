#include "base/FileLock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "fixtures/FakeHome.h"
#include "support/HeldLock.h"
#include "support/HostileTree.h"
#include "support/Unprivileged.h"

namespace fs = std::filesystem;

namespace {

// What stands in a lock's place and is no plain file is never opened nor
// taken as the lock: the caller hears why, and the thing stays as it was.
TEST(FileLock, WhatIsNoPlainFileIsNeverTakenAsTheLock) {
    struct Case {
        const char* name;
        std::function<void(FakeHome&, const fs::path&)> make;
        int error;
    };
    const Case cases[] = {
        {"a link to a file",
         [](FakeHome& home, const fs::path&) { home.link("app.lock", home.text("target", "kept")); }, ELOOP},
        {"a dangling link", [](FakeHome& home, const fs::path&) { home.link("app.lock", home / "missing"); }, ELOOP},
        {"a link to itself", [](FakeHome& home, const fs::path& lock) { home.link("app.lock", lock); }, ELOOP},
        {"a folder", [](FakeHome& home, const fs::path&) { home.folder("app.lock/inside"); }, EISDIR},
        {"a pipe", [](FakeHome&, const fs::path& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, ENXIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHome home;
        const fs::path lock = home / "app.lock";
        c.make(home, lock);
        struct stat before {};
        ASSERT_EQ(::lstat(lock.c_str(), &before), 0);
        int error = 0;
        EXPECT_FALSE(FileLock::take(lock, FileLock::Wait::no, &error));
        EXPECT_EQ(error, c.error);
        struct stat after {};
        ASSERT_EQ(::lstat(lock.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_FALSE(fs::exists(home / "missing"));
    }
}

TEST(FileLock, APlainFileIsMadeAndTakenOnceAtATime) {
    FakeHome home;
    const fs::path lock = home / "data/app.lock";
    int error = -1;
    std::optional<FileLock> first = FileLock::take(lock, FileLock::Wait::no, &error);
    ASSERT_TRUE(first);
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
    EXPECT_FALSE(FileLock::take(lock, FileLock::Wait::no, &error));
    EXPECT_EQ(error, EWOULDBLOCK);
    first.reset();
    EXPECT_TRUE(FileLock::take(lock, FileLock::Wait::no));

    HeldLock other(lock);
    ASSERT_TRUE(other);
    EXPECT_FALSE(FileLock::take(lock, std::chrono::milliseconds(20), &error));
    EXPECT_EQ(error, EWOULDBLOCK);
    other.release();
    EXPECT_TRUE(FileLock::take(lock, FileLock::Wait::no));
}

// The holder of a lock is told from the system's table: a start that finds
// the one window's lock held watches that process.
TEST(FileLock, TheHolderOfALockIsTheProcessThatTookIt) {
    FakeHome home;
    const fs::path lock = home / "app.lock", other = home / "other.lock";
    std::optional<FileLock> held = FileLock::take(lock, FileLock::Wait::no);
    ASSERT_TRUE(held);
    const std::optional<FileLock> beside = FileLock::take(other, FileLock::Wait::no);
    EXPECT_EQ(FileLock::holders(lock), std::vector<pid_t>{::getpid()});
    held.reset();
    EXPECT_EQ(FileLock::holders(lock), std::vector<pid_t>{});
    EXPECT_EQ(FileLock::holders(home / "missing.lock"), std::vector<pid_t>{});
}

// A lock file its user may not open (of mode 000 here) is refused with the
// system's reason and left as it is; while another process holds a lock on
// it, it counts as held, as any lock another holds.
TEST(FileLock, AFileItsUserMayNotOpenIsRefusedUnlessAnotherHoldsIt) {
    FakeHome home;
    const fs::path lock = home / "app.lock";
    ASSERT_TRUE(FileIO::writeAtomically(lock, ""));
    handToUnprivileged(home.root());
    ::chmod(lock.c_str(), 0);
    const auto refused = [&](int expected) {
        return runUnprivileged([&] {
            int error = 0;
            const bool taken = FileLock::take(lock, std::chrono::milliseconds(20), &error).has_value();
            return !taken && error == expected;
        });
    };
    EXPECT_EQ(refused(EACCES), 0);

    HeldLock other(lock);
    ASSERT_TRUE(other);
    EXPECT_EQ(refused(EWOULDBLOCK), 0);
    other.release();
    EXPECT_EQ(refused(EACCES), 0);
    struct stat st {};
    ASSERT_EQ(::lstat(lock.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0u);
}

}  // namespace
