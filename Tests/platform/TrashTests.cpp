/*
 * Tests Trash::moveToTrash into the .Trash folder of a fake home, both within one file system and
 * across to /dev/shm. Across file systems the item is copied over, and the source is removed only
 * once the copy is complete. A result carries ok(), an error text and the place the item landed.
 * FileMove::Steps lets a test act at the copied step, after the copy and before the source goes,
 * and change the source under the move. Cases with mounts run in a private mount namespace and are
 * skipped where one, or a separate /dev/shm, can't be had.
 */
#include "platform/Trash.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/mount.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "fixtures/FakeHome.h"
#include "base/SafeTree.h"
#include "platform/FileMove.h"
#include "support/PrivateMounts.h"

namespace fs = std::filesystem;

namespace {

// A Unix socket at `path`: something no move can carry to another file system.
void makeSocket(const fs::path& path) {
    // Binding a Unix socket to a path creates the socket file there, and closing the descriptor
    // leaves that file in place.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // snprintf keeps the path within sun_path and cuts a longer one short.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    close(fd);
}

// Gives the permission bits with setuid, setgid and sticky, taken by lstat so a link gives its own
// mode; a path that can't be stat'ed gives 0, as st starts zeroed.
mode_t modeOf(const fs::path& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(Trash, MovesIntoAPrivateTrashFolderMadeWhenMissing) {
    FakeHome home;
    const auto file = home.text("Documents/report.pdf", "pdf");
    // The Trash folder doesn't exist before this call; the move makes it.
    const Trash::Result result = Trash::moveToTrash(file, home.root());
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.resultingItem, home / ".Trash/report.pdf");
    EXPECT_EQ(FileIO::read(home / ".Trash/report.pdf"), "pdf");
    EXPECT_FALSE(fs::exists(file));
    // Made with 0700, for the owner alone.
    EXPECT_EQ(modeOf(home / ".Trash"), 0700u);
}

TEST(Trash, NumbersNamesOnAClashAsTheFinderDoes) {
    struct Case {
        const char* name;
        bool folder;
        std::vector<const char*> expected;
    };
    // The number goes before the last extension, so archive.tar.gz becomes archive.tar 2.gz. A
    // name starting with a dot has no extension, and folders are numbered like files.
    const Case cases[] = {
        {"report.pdf", false, {"report.pdf", "report 2.pdf", "report 3.pdf"}},
        {"Tool.app", true, {"Tool.app", "Tool 2.app", "Tool 3.app"}},
        {"archive.tar.gz", false, {"archive.tar.gz", "archive.tar 2.gz", "archive.tar 3.gz"}},
        {".hidden", false, {".hidden", ".hidden 2", ".hidden 3"}},
        {"plain", true, {"plain", "plain 2", "plain 3"}},
    };
    for (const Case& c : cases) {
        // A fresh home per case, so each name's numbering starts over at the bare name.
        FakeHome home;
        for (const char* expected : c.expected) {
            // Each round makes a new item of the same name in Documents, a file holding the name
            // it should land under; the k-th round lands at the k-th expected name.
            const fs::path item = c.folder ? home.folder(std::string("Documents/") + c.name)
                                           : home.text(std::string("Documents/") + c.name, expected);
            const Trash::Result result = Trash::moveToTrash(item, home.root());
            ASSERT_TRUE(result.ok()) << result.error;
            EXPECT_EQ(result.resultingItem, home / ".Trash" / expected);
            EXPECT_TRUE(fs::exists(home / ".Trash" / expected)) << expected;
        }
    }
}

TEST(Trash, MovesALinkAsItself) {
    FakeHome home;
    home.text("Documents/target.txt", "t");
    const auto link = home.link("Documents/link", home / "Documents/target.txt");
    const Trash::Result result = Trash::moveToTrash(link, home.root());
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_TRUE(fs::is_symlink(home / ".Trash/link"));
    // The link moved as a link with its target text, and the target file stayed where it was,
    // unchanged.
    EXPECT_EQ(fs::read_symlink(home / ".Trash/link"), home / "Documents/target.txt");
    EXPECT_EQ(FileIO::read(home / "Documents/target.txt"), "t");
}

TEST(Trash, FailsWithTheSystemsReasonAndNeverWritesThroughALinkedTrash) {
    FakeHome home;
    // A missing source fails with no resulting item.
    Trash::Result missing = Trash::moveToTrash(home / "nothing-here", home.root());
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.resultingItem, std::nullopt);

    home.folder("elsewhere");
    // .Trash is a link to another folder and must not be followed, so the file stays and elsewhere
    // stays empty.
    home.link(".Trash", home / "elsewhere");
    const auto file = home.text("Documents/a.txt", "a");
    Trash::Result linked = Trash::moveToTrash(file, home.root());
    EXPECT_FALSE(linked.ok());
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(fs::is_empty(home / "elsewhere"));
}

TEST(Trash, CarriesAFolderAcrossFileSystemsKeepingLinksModesAndTimes) {
    // /dev/shm must sit on another file system, so the move cannot rename and has to copy.
    if (!separateShm()) GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    FakeHome home;
    // This fixture's folders lie under /dev/shm, on the other file system.
    FakeHome other("/dev/shm");
    const auto script = other.text("project/run.sh", "#!/bin/sh\n");
    chmod(script.c_str(), 0750);
    other.file("project/data/blob.bin", 8192);
    // Two names for one file, which the copy must keep as one file rather than two.
    fs::create_hard_link(other / "project/data/blob.bin", other / "project/twin.bin");
    // A relative link, to be carried with its text unchanged.
    other.link("project/latest", "data/blob.bin");
    // A modification time of 1,000,000,000 seconds, checked on the copy below.
    other.touch("project/run.sh", 1'000'000'000);

    const Trash::Result result = Trash::moveToTrash(other / "project", home.root());
    ASSERT_TRUE(result.ok()) << result.error;
    const fs::path moved = home / ".Trash/project";
    EXPECT_EQ(result.resultingItem, moved);
    EXPECT_FALSE(fs::exists(other / "project"));
    EXPECT_EQ(FileIO::read(moved / "run.sh"), "#!/bin/sh\n");
    EXPECT_EQ(modeOf(moved / "run.sh"), 0750u);
    struct stat copied {};
    ASSERT_EQ(lstat((moved / "run.sh").c_str(), &copied), 0);
    EXPECT_EQ(copied.st_mtim.tv_sec, 1'000'000'000);
    EXPECT_EQ(fs::read_symlink(moved / "latest"), "data/blob.bin");
    // Both names are still one file in the copy.
    EXPECT_TRUE(fs::equivalent(moved / "data/blob.bin", moved / "twin.bin"));
    EXPECT_EQ(fs::file_size(moved / "data/blob.bin"), 8192u);

    // What cannot be carried across stops the move before the source is touched.
    other.text("sockets/note.txt", "n");
    // A socket in a folder that could otherwise be copied.
    makeSocket(other / "sockets/control");
    ASSERT_TRUE(fs::is_socket(other / "sockets/control"));
    const Trash::Result refused = Trash::moveToTrash(other / "sockets", home.root());
    EXPECT_FALSE(refused.ok());
    // Refused before any change: the note stays and no partial copy is left in the Trash.
    EXPECT_EQ(FileIO::read(other / "sockets/note.txt"), "n");
    EXPECT_FALSE(fs::exists(home / ".Trash/sockets"));
}

// The Trash already holds an item of the moved name. The move must land beside it under a numbered
// name or fail, and the earlier item must stay as it was either way.
TEST(Trash, AMoveAcrossFileSystemsNeverReplacesNorDeletesWhatTheTrashHeld) {
    if (!separateShm()) GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    struct Case {
        const char* name;
        bool carriable;  // else a socket that cannot be carried across
        const char* expected;  // where it lands, or nothing
    };
    // report.txt is a file over a file and lands as report 2.txt. The socket can't be carried, so
    // nothing lands. project is a folder over a folder and lands as project 2.
    const Case cases[] = {
        {"report.txt", true, "report 2.txt"},
        {"report.txt", false, nullptr},
        {"project", true, "project 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHome home;
        FakeHome other("/dev/shm");
        // Every case starts with a folder of the name holding earlier.txt; the file case below
        // replaces it.
        home.text(std::string(".Trash/") + c.name + "/earlier.txt", "earlier");
        fs::path item = other / c.name;
        if (!c.carriable) {
            makeSocket(item);
        } else if (std::string(c.name) == "project") {
            other.text("project/new.txt", "new");
        } else {
            // The file case swaps the earlier folder for an earlier file of the same name, so a
            // file meets a file.
            fs::remove_all(home / ".Trash" / c.name);
            home.text(std::string(".Trash/") + c.name, "earlier");
            other.text(c.name, "new");
        }
        const Trash::Result result = Trash::moveToTrash(item, home.root());
        EXPECT_EQ(result.ok(), c.expected != nullptr) << result.error;
        if (c.expected) {
            EXPECT_EQ(result.resultingItem, home / ".Trash" / c.expected);
        }
        const fs::path earlier = home / ".Trash" / c.name;
        EXPECT_EQ(FileIO::read(fs::is_directory(earlier) ? earlier / "earlier.txt" : earlier), "earlier");
        // The source is gone exactly when the move went through; symlink_status tests the entry
        // itself.
        EXPECT_EQ(fs::exists(fs::symlink_status(item)), c.expected == nullptr);
        // Nothing of a failed or finished move is left behind under another name.
        EXPECT_EQ(FileIO::names(home / ".Trash")->size(), c.expected ? 2u : 1u);
    }
}

// Projects is a memory file system inside home, and Documents is bind-mounted inside the moved
// folder. The move therefore crosses file systems with a mount inside it, and it must be refused
// without carrying or emptying Documents.
TEST(Trash, AMoveAcrossFileSystemsNeverCarriesNorEmptiesAFolderMountedInside) {
    FakeHome home;
    home.text("Documents/report.txt", "precious");
    home.folder("Projects");
    // The block's result comes back as status: 0 when it returns true, cannotMount when a mount
    // can't be made.
    const int status = privateMountsStatus([&] {
        if (!mountMemory(home.path("Projects"))) _exit(cannotMount);
        home.text("Projects/build/out.o", "o");
        home.folder("Projects/build/linked");
        // Documents now shows inside build, so a copy-then-delete that went into it would remove
        // the report.
        if (!bindMount(home.path("Documents"), home.path("Projects/build/linked"))) _exit(cannotMount);
        const Trash::Result result = Trash::moveToTrash(home / "Projects/build", home.root());
        bool ok = true;
        // Each failed check is written to standard error and clears ok, which becomes the block's
        // result.
        auto expect = [&](bool holds, const char* what) {
            if (!holds) std::fprintf(stderr, "not so: %s\n", what);
            ok = ok && holds;
        };
        expect(!result.ok(), "the move is refused");
        expect(FileIO::read(home / "Documents/report.txt") == "precious", "Documents kept its report");
        expect(FileIO::read(home / "Projects/build/out.o") == "o", "the item stays whole at its place");
        expect(!fs::exists(home / ".Trash/build"), "nothing of it went to the Trash");
        return ok;
    });
    if (status == cannotMount) GTEST_SKIP() << "no private mount namespace can be made here";
    EXPECT_EQ(status, 0);
    // Checked again after the block, from outside the private namespace.
    EXPECT_EQ(FileIO::read(home / "Documents/report.txt"), "precious");
}

// openUp makes a copy's folders writable again but must not change modes through a mount inside
// the copy. The locked folder, shown at kept/inner, keeps 0500 on itself and on deep, while kept
// becomes 0700.
TEST(Trash, OpeningUpACopyLeavesTheModesOfAFolderMountedInsideIt) {
    FakeHome home;
    home.folder("Documents/locked/deep");
    home.folder(".Trash/.moving-copy/kept/inner");
    const int status = privateMountsStatus([&] {
        if (!bindMount(home.path("Documents/locked"), home.path(".Trash/.moving-copy/kept/inner")))
            _exit(cannotMount);
        // Set after mounting, so inner seen through the mount is read-only too.
        for (const char* folder : {"Documents/locked/deep", "Documents/locked", ".Trash/.moving-copy/kept"})
            fs::permissions(home / folder, fs::perms(0500));
        SafeTree::Entry copy;
        // reach opens the copy's root, and a nonzero answer fails the block.
        if (SafeTree::reach(home / ".Trash/.moving-copy", copy) != 0) return false;
        FileMove::openUp(copy);
        const bool mountedKept = modeOf(home / "Documents/locked") == 0500 &&
                                 modeOf(home / "Documents/locked/deep") == 0500;
        const bool ownOpened = modeOf(home / ".Trash/.moving-copy/kept") == 0700;
        if (!mountedKept) std::fprintf(stderr, "the mounted folder's modes changed\n");
        if (!ownOpened) std::fprintf(stderr, "the copy's own folder stayed read-only\n");
        return mountedKept && ownOpened;
    });
    if (status == cannotMount) GTEST_SKIP() << "no private mount namespace can be made here";
    EXPECT_EQ(status, 0);
}

// The copied step adds late.txt to the source after the copy is complete. The move must then fail,
// leaving the new file at its place while what was copied is in the Trash and gone from the
// source.
TEST(Trash, WhatAppearsInAFolderWhileItIsCarriedAcrossStaysWhereItIs) {
    if (!separateShm()) GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    FakeHome home;
    FakeHome other("/dev/shm");
    other.text("project/a.txt", "a");
    other.text("project/sub/b.txt", "b");
    SafeTree::Entry item;
    // reach gives an entry for the source, which moveToTrash takes together with the steps.
    ASSERT_EQ(SafeTree::reach(other / "project", item), 0);
    FileMove::Steps steps;
    // Returning true lets the move go on past this step.
    steps.copied = [&](const fs::path&) {
        other.text("project/sub/late.txt", "late");
        return true;
    };

    const Trash::Result result = Trash::moveToTrash(item, home.root(), steps);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(FileIO::read(home / ".Trash/project/a.txt"), "a");
    EXPECT_EQ(FileIO::read(home / ".Trash/project/sub/b.txt"), "b");
    EXPECT_EQ(FileIO::read(other / "project/sub/late.txt"), "late");
    EXPECT_FALSE(fs::exists(other / "project/a.txt"));
    EXPECT_FALSE(fs::exists(other / "project/sub/b.txt"));
    // Only the project copy is in the Trash, with nothing left under another name.
    EXPECT_EQ(FileIO::names(home / ".Trash")->size(), 1u);
}

// A writer keeps appending to a log while it moves to the Trash across file
// systems: the log, changed after it was copied, stays at its place with
// every byte, the move says it is incomplete, and what did not change is in
// the Trash only.
TEST(Trash, AFileAppendedToWhileItIsCarriedAcrossStaysWithEveryByte) {
    if (!separateShm()) GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    // What moves: the folder holding the log, or the log itself.
    for (const char* moved : {"project", "project/log.txt"}) {
        SCOPED_TRACE(moved);
        FakeHome home;
        FakeHome other("/dev/shm");
        const fs::path log = other.text("project/log.txt", "");
        other.text("project/notes.txt", "n");
        SafeTree::Entry item;
        ASSERT_EQ(SafeTree::reach(other / moved, item), 0);

        // mutex guards written, writes and ended, and changed wakes the copied step whenever one
        // of them changes.
        std::mutex mutex;
        std::condition_variable changed;
        std::string written;  // what the log must hold
        int writes = 0;
        bool ended = false;
        // Set by the test once the move returns; the writer checks it before each line.
        std::atomic<bool> stop = false;
        std::thread writer([&] {
            for (int n = 1; !stop; ++n) {
                char line[32];
                std::snprintf(line, sizeof line, "line %d\n", n);
                // Each line opens the log afresh in append mode, so every write lands at its
                // current end.
                const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
                if (fd < 0) break;
                // A write that fails or falls short stops the writer, so written never holds more
                // than the file.
                const bool whole = ::write(fd, line, std::strlen(line)) == static_cast<ssize_t>(std::strlen(line));
                ::close(fd);
                if (!whole) break;
                // written grows only after the bytes are in the file.
                std::lock_guard lock(mutex);
                written += line;
                ++writes;
                changed.notify_all();
            }
            std::lock_guard lock(mutex);
            ended = true;
            changed.notify_all();
        });
        FileMove::Steps steps;
        // The copy is complete: the writer appends again before the source goes.
        steps.copied = [&](const fs::path&) {
            std::unique_lock lock(mutex);
            // Waiting until writes passes seen + 1 means two more lines, and ended lets the step
            // go on if the writer stopped.
            const int seen = writes;
            // Two more, so that one began after the copy was complete.
            changed.wait(lock, [&] { return writes > seen + 1 || ended; });
            return true;
        };
        const Trash::Result result = Trash::moveToTrash(item, home.root(), steps);
        // Stopped only after the move, so the writer runs through all of it.
        stop = true;
        writer.join();

        // The move is incomplete, and the log at its place holds every line written, in order.
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(FileIO::read(log), written);
        // The Trash copy is named after the moved item: project or log.txt.
        const fs::path copy = home / ".Trash" / fs::path(moved).filename();
        if (std::string_view(moved) == "project") {
            EXPECT_TRUE(fs::exists(copy / "log.txt"));
            EXPECT_EQ(FileIO::read(copy / "notes.txt"), "n");
            EXPECT_FALSE(fs::exists(other / "project/notes.txt"));
        } else {
            // Nothing of the log could go: its copy is only a second one, taken back.
            EXPECT_FALSE(fs::exists(copy));
        }
    }
}

// The bytes of a POSIX access list as the kernel keeps it: the owner may
// read and write, user `uid` may read, the group and others nothing.
std::string accessList(std::uint32_t uid) {
    // The blob is a four-byte version followed by five eight-byte entries, 4 + 5 × 8 = 44 bytes in
    // all.
    std::string blob;
    // Appends value in size bytes, lowest byte first, so put(2, 4) gives 02 00 00 00.
    const auto put = [&](std::uint32_t value, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) blob += static_cast<char>((value >> (8 * i)) & 0xff);
    };
    put(2, 4);  // version
    const std::uint32_t none = 0xffffffff;
    // Each entry goes out as a two-byte tag, a two-byte permission and a four-byte id.
    const std::uint32_t entries[][3] = {{0x01, 6, none}, {0x02, 4, uid}, {0x04, 0, none}, {0x10, 4, none}, {0x20, 0, none}};
    for (const auto& e : entries) {
        put(e[0], 2);
        put(e[1], 2);
        put(e[2], 4);
    }
    return blob;
}

// Reads the attribute of the entry itself, without following a link; any failure, a missing
// attribute among them, gives nullopt.
std::optional<std::string> attributeOf(const fs::path& path, const char* name) {
    // A 64 KiB buffer, cut to the length read; the 3000-byte fork below fits.
    std::string value(65536, '\0');
    const ssize_t n = ::lgetxattr(path.c_str(), name, value.data(), value.size());
    if (n < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(n));
    return value;
}

// A file and a folder with the Finder's tags and quarantine (user attributes
// here) and an access list go to the Trash on another file system and come
// back with all of them; where the Trash cannot hold them, the move is
// refused and the item stays whole.
TEST(Trash, ExtendedAttributesAndAccessListsTravelAcrossFileSystemsAndBack) {
    if (!separateShm()) GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    FakeHome home;
    FakeHome other("/dev/shm");
    const fs::path file = other.text("report.txt", "r");
    // folder is the project folder that holds inner.txt.
    const fs::path folder = other.text("project/inner.txt", "i").parent_path();
    const std::string acl = accessList(4321);
    const std::string fork(3000, 'f');
    // Both user attributes go on the file, the folder and inner.txt, and a file system that
    // refuses them skips the test.
    for (const fs::path& item : {file, folder, folder / "inner.txt"}) {
        // 11 is the length of the quarantine text, with no terminating zero.
        if (::setxattr(item.c_str(), "user.com.apple.quarantine", "0083;1;App;", 11, 0) != 0 ||
            ::setxattr(item.c_str(), "user.com.apple.ResourceFork", fork.data(), fork.size(), 0) != 0)
            GTEST_SKIP() << "this file system keeps no user attributes";
    }
    // The access list goes on the file only; where it is refused, lists is false and the list is
    // not checked.
    const bool lists = ::setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    // withList asks for the access list too, which is checked only when it was set.
    const auto carries = [&](const fs::path& item, bool withList) {
        EXPECT_EQ(attributeOf(item, "user.com.apple.quarantine"), "0083;1;App;") << item;
        EXPECT_EQ(attributeOf(item, "user.com.apple.ResourceFork"), fork) << item;
        if (withList && lists) {
            EXPECT_EQ(attributeOf(item, "system.posix_acl_access"), acl) << item;
        }
    };

    // Each item goes to the Trash and is checked there, then is moved back by FileMove::move and
    // checked again at its place.
    for (const fs::path& item : {file, folder}) {
        const Trash::Result result = Trash::moveToTrash(item, home.root());
        ASSERT_TRUE(result.ok()) << result.error;
        const fs::path trashed = *result.resultingItem;
        carries(trashed, item == file);
        if (item == folder) carries(trashed / "inner.txt", false);
        // The move back must answer 0.
        ASSERT_EQ(FileMove::move(trashed, item), 0);
        carries(item, item == file);
        if (item == folder) carries(item / "inner.txt", false);
    }

    // ramfs mounted over the Trash in the private namespace holds no attributes, so a move that
    // would lose them is refused. The file stays with its quarantine attribute and the Trash stays
    // empty.
    const int status = privateMountsStatus([&] {
        // A Trash that keeps no attributes at all.
        if (::mount("none", home.path(".Trash").c_str(), "ramfs", 0, nullptr) != 0) _exit(cannotMount);
        const Trash::Result result = Trash::moveToTrash(file, home.root());
        return !result.ok() && FileIO::read(file) == "r" && attributeOf(file, "user.com.apple.quarantine") &&
               FileIO::names(home / ".Trash")->empty();
    });
    if (status == cannotMount) GTEST_SKIP() << "no private mount namespace can be made here";
    EXPECT_EQ(status, 0);
}

}  // namespace
