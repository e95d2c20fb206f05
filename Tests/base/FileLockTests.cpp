#include "base/FileLock.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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

// One of several processes contending for one lock, forked: it drops to
// the plain user where asked, tells `ready` (after a first look at the lock,
// found held, where `seesItHeld`), waits until `go` is closed, then claims
// the lock as the program does. Holding it, it marks its entry and its
// leave in `marks`, and between them whether the lock's path is held (a
// lock its path no longer names would let another in). Exits 2 when it was
// refused, 0 when it held the lock.
pid_t contend(const fs::path& lock, const fs::path& marks, int id, bool plain, bool seesItHeld, int ready, int go) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    // Only its own pipes stay open: the ends the others keep (the first
    // holder's, the test's) would never close otherwise.
    const unsigned low = static_cast<unsigned>(std::min(ready, go)), high = static_cast<unsigned>(std::max(ready, go));
    ::close_range(3, low - 1, 0);
    ::close_range(low + 1, high - 1, 0);
    ::close_range(high + 1, ~0U, 0);
    if (plain) {
        const UserIds user = unprivilegedUser();
        if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) ::_exit(3);
    }
    std::optional<fs::path> aside;
    int error = 0;
    if (seesItHeld && (FileLock::claim(lock, std::chrono::milliseconds(0), &error, aside) || error != EWOULDBLOCK))
        ::_exit(4);
    char byte = 'r';
    if (::write(ready, &byte, 1) != 1) ::_exit(3);
    while (::read(go, &byte, 1) > 0) {
    }
    // Far longer than any turn here takes, however loaded the machine.
    const std::optional<FileLock> held = FileLock::claim(lock, std::chrono::minutes(2), &error, aside);
    if (!held) ::_exit(2);
    const int out = ::open(marks.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const auto mark = [&](const std::string& what) {
        const std::string line = what + " " + std::to_string(id) + "\n";
        return ::write(out, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    };
    const int there = ::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const bool pathHeld = there >= 0 && ::flock(there, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!mark("enter") || (!pathHeld && !mark("unheld")) || !mark("leave")) ::_exit(3);
    ::_exit(0);
}

// Only one process holds a lock at a time, whoever owns its file and
// whoever waits for it: a root's lock that a root's process holds while
// another root's process and the plain user wait (the plain user, who can
// never open it, sets it aside once it is let go), and a root's lock no one
// holds that six plain users meet at once (set aside once, by one of them).
// Every waiter has its turn; none is refused.
TEST(FileLock, OnlyOneHoldsTheLockWhoeverOwnsItsFileAndNoWaiterIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to hold a root's lock beside the plain user";
    struct Case {
        const char* name;
        bool heldByRoot;          // else no one holds the root's file at first
        std::vector<bool> plain;  // the contenders, each the plain user or root
        int rounds;
    };
    const Case cases[] = {
        {"a root's process holds it, another root's process and the plain user wait", true, {false, true}, 40},
        {"six plain users meet a root's file no one holds", false, {true, true, true, true, true, true}, 20},
    };
    for (const Case& c : cases) {
        for (int round = 0; round < c.rounds; ++round) {
            SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
            FakeHome home;
            const fs::path data = home.folder("data");
            const fs::path lock = data / "app.lock";
            const fs::path marks = home.text("marks", "");
            handToUnprivileged(home.root());
            ::chmod(marks.c_str(), 0666);
            std::optional<HeldLock> first;
            if (c.heldByRoot) {
                first.emplace(lock);
                ASSERT_TRUE(*first);
            } else {
                ASSERT_TRUE(FileIO::writeAtomically(lock, ""));
            }
            ASSERT_EQ(::lchown(lock.c_str(), 0, 0), 0);
            ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);

            int ready[2], go[2];
            ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
            ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
            std::vector<pid_t> children;
            for (std::size_t i = 0; i < c.plain.size(); ++i)
                children.push_back(
                    contend(lock, marks, static_cast<int>(i), c.plain[i], c.heldByRoot, ready[1], go[0]));
            ::close(ready[1]);
            ::close(go[0]);
            std::size_t readyCount = 0;
            for (char byte; readyCount < children.size() && ::read(ready[0], &byte, 1) == 1;) ++readyCount;
            ::close(ready[0]);
            EXPECT_EQ(readyCount, children.size());
            // All at once: the waiters are let go together, and the first
            // holder lets go as they wait.
            ::close(go[1]);
            if (first) first->release();
            std::map<int, int> exits;
            for (const pid_t child : children) {
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                ++exits[WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)];
            }
            EXPECT_EQ(exits, (std::map<int, int>{{0, static_cast<int>(children.size())}})) << "2: refused";

            // Each entry followed by its own leave, and the path held between.
            std::istringstream lines(FileIO::read(marks).value_or(""));
            std::string what, inside;
            int holders = 0;
            for (std::string id; lines >> what >> id;) {
                if (what == "enter") {
                    EXPECT_EQ(inside, "") << id << " entered while " << inside << " held the lock";
                    inside = id;
                    ++holders;
                } else if (what == "leave") {
                    EXPECT_EQ(inside, id);
                    inside.clear();
                } else {
                    ADD_FAILURE() << id << " held a lock its path no longer names";
                }
            }
            EXPECT_EQ(holders, static_cast<int>(children.size()));
            // The root's file, which the plain user can never open, is set
            // aside once; the lock is a plain file again.
            std::size_t kept = 0;
            for (const std::string& name : FileIO::names(data).value_or(std::vector<std::string>{}))
                kept += name.starts_with("app.lock.unreadable-") ? 1 : 0;
            EXPECT_EQ(kept, 1u);
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
            if (HasFailure()) return;
        }
    }
}

}  // namespace
