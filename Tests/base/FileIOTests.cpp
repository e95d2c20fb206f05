#include "base/FileIO.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include <gtest/gtest.h>

#include "fixtures/FakeHome.h"
#include "support/PrivateMounts.h"
#include "support/Unprivileged.h"

namespace fs = std::filesystem;

namespace {

TEST(FileIO, ReadsWholeFileOrNothing) {
    FakeHome home;
    home.text("a.json", "[1,2]");
    home.folder("folder");
    EXPECT_EQ(FileIO::read(home / "a.json"), "[1,2]");
    EXPECT_EQ(FileIO::read(home / "missing.json"), std::nullopt);
    EXPECT_EQ(FileIO::read(home / "folder"), std::nullopt);
}

TEST(FileIO, ReadsEveryByteWhateverTheSizeTheFileClaims) {
    FakeHome home;
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(65536), std::size_t(200003)}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
        home.text("sized.txt", bytes);
        EXPECT_EQ(FileIO::read(home / "sized.txt"), bytes);
    }
    // The system's own files say they are empty and are not.
    const auto status = FileIO::read("/proc/self/status");
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->starts_with("Name:")) << *status;
}

TEST(FileIO, ReadsNoMoreThanItsBound) {
    FakeHome home;
    home.text("hundred.txt", std::string(100, 'x'));
    home.text("empty.txt", "");
    EXPECT_EQ(FileIO::read(home / "hundred.txt", 100), std::string(100, 'x'));
    EXPECT_EQ(FileIO::read(home / "hundred.txt", 99), std::nullopt);
    EXPECT_EQ(FileIO::read(home / "empty.txt", 0), "");
    // A file that reports no size is held to the bound all the same.
    EXPECT_EQ(FileIO::read("/proc/self/status", 16), std::nullopt);
}

// What a link may lead to that is no file to read whole: the reading
// process's own memory (an error at its first byte), its page map (no size,
// endless content), a device, a pipe that nobody writes into, a folder.
// None is read and none keeps the reader waiting.
TEST(FileIO, ReadsNothingBehindALinkToASpecialFile) {
    FakeHome home;
    ASSERT_EQ(::mkfifo((home / "pipe").c_str(), 0600), 0);
    home.folder("folder");
    struct Case {
        const char* name;
        fs::path target;
        bool plain;  // the kernel calls it a plain file
    };
    const Case cases[] = {
        {"mem", "/proc/self/mem", true}, {"pagemap", "/proc/self/pagemap", true}, {"zero", "/dev/zero", false},
        {"tty", "/dev/tty", false},      {"pipe", home / "pipe", false},          {"folder", home / "folder", false},
    };
    for (const auto& c : cases) {
        const fs::path link = home.link(std::string("links/") + c.name, c.target);
        EXPECT_EQ(FileIO::read(link, 1 << 20), std::nullopt) << c.name;
        EXPECT_EQ(FileIO::openPlain(link).fd >= 0, c.plain) << c.name;
    }
    home.text("plain.txt", "plain");
    EXPECT_EQ(FileIO::read(home.link("links/plain", home / "plain.txt")), "plain");
}

TEST(FileIO, AnEntryExistsEvenAsALinkThatLeadsNowhere) {
    FakeHome home;
    home.text("Documents/a.txt", "a");
    home.link("Documents/dangling", home / "missing");
    EXPECT_TRUE(FileIO::entryExists(home / "Documents/a.txt"));
    EXPECT_TRUE(FileIO::entryExists(home / "Documents"));
    EXPECT_TRUE(FileIO::entryExists(home / "Documents/dangling"));
    EXPECT_FALSE(FileIO::entryExists(home / "missing"));
    EXPECT_FALSE(FileIO::entryExists(home / "Documents/a.txt/below"));
}

TEST(FileIO, WritesAtomicallyCreatingParentsAndLeavingNoTemporaryFile) {
    FakeHome home;
    const fs::path file = home / "data/Kelvra Vima/store.json";
    ASSERT_TRUE(FileIO::writeAtomically(file, "first"));
    ASSERT_TRUE(FileIO::writeAtomically(file, "second"));
    EXPECT_EQ(FileIO::read(file), "second");
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) names.insert(entry.path().filename());
    EXPECT_EQ(names, std::set<std::string>{"store.json"});

    EXPECT_FALSE(FileIO::writeAtomically(home / "nowhere/store.json", "x", /*createParent=*/false));
    EXPECT_FALSE(fs::exists(home / "nowhere"));
}

// The mode of a file the atomic write makes under `mask`, set in a child so
// that the process's own umask stays as it was; -1 when the write failed.
int modeWrittenUnder(mode_t mask, const fs::path& file) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        ::umask(mask);
        struct stat st {};
        int mode = FileIO::writeAtomically(file, "x") && ::stat(file.c_str(), &st) == 0 ? st.st_mode & 0777 : -1;
        _exit(write(pipeFds[1], &mode, sizeof mode) == sizeof mode ? 0 : 1);
    }
    close(pipeFds[1]);
    int mode = -1;
    if (child < 0 || read(pipeFds[0], &mode, sizeof mode) != sizeof mode) mode = -1;
    close(pipeFds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return mode;
}

TEST(FileIO, NewFileTakesTheUmaskAndAReplacedFileKeepsItsMode) {
    FakeHome home;
    struct Case {
        mode_t mask;
        int mode;
    };
    const Case cases[] = {{077, 0600}, {022, 0644}, {002, 0664}};
    for (const Case& c : cases) {
        const fs::path file = home / ("new-" + std::to_string(c.mask) + ".json");
        EXPECT_EQ(modeWrittenUnder(c.mask, file), c.mode) << std::oct << c.mask;
    }
    const fs::path kept = home.text("kept.json", "old");
    chmod(kept.c_str(), 0640);
    EXPECT_EQ(modeWrittenUnder(077, kept), 0640);
    EXPECT_EQ(FileIO::read(kept), "x");
}

// Root rewriting a user's file leaves it the user's.
TEST(FileIO, AReplacedFileKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "handing a file to another user needs root";
    FakeHome home;
    const fs::path file = home.text("store.json", "old");
    const UserIds user = unprivilegedUser();
    ASSERT_EQ(::chown(file.c_str(), user.uid, user.gid), 0);
    ASSERT_TRUE(FileIO::writeAtomically(file, "new"));
    struct stat now {};
    ASSERT_EQ(::stat(file.c_str(), &now), 0);
    EXPECT_EQ(now.st_uid, user.uid);
    EXPECT_EQ(now.st_gid, user.gid);
    EXPECT_EQ(FileIO::read(file), "new");
}

TEST(FileIO, FailedWriteKeepsThePreviousFile) {
    FakeHome home;
    const fs::path folder = home.folder("data");
    const fs::path file = home.text("data/store.json", "good");
    chmod(file.c_str(), 0666);
    chmod(folder.c_str(), 0555);
    // A folder without write permission stops the temporary file, not the old one.
    EXPECT_EQ(runUnprivileged([&] { return !FileIO::writeAtomically(file, "bad") && FileIO::read(file) == "good"; }), 0);
    EXPECT_EQ(FileIO::read(file), "good");
}

// A file system that fills up half-way through the new content: the earlier
// file stays whole, no cut file or temporary one is left, and the write fails.
TEST(FileIO, AWriteThatDoesNotFitKeepsThePreviousFile) {
    FakeHome home;
    const fs::path folder = home.folder("full");
    const int status = privateMountsStatus([&] {
        if (!mountMemory(folder, "64k")) _exit(cannotMount);
        const fs::path file = folder / "report.json";
        if (!FileIO::writeAtomically(file, "earlier")) return false;
        const bool failed = !FileIO::writeAtomically(file, std::string(256 * 1024, 'x'));
        return failed && FileIO::read(file) == "earlier" && FileIO::names(folder)->size() == 1;
    });
    if (status == cannotMount) GTEST_SKIP() << "no private mount namespace can be made here";
    EXPECT_EQ(status, 0);
}

TEST(FileIO, RemovesLinksAsThemselvesAndNeverFollowsThemInsideFolders) {
    FakeHome home;
    home.file("keep/precious.dat", 4096);
    home.link("doomed/inner/to-keep", home / "keep");
    home.link("doomed/to-file", home / "keep/precious.dat");
    home.file("doomed/inner/deep/file.bin", 8192);
    home.link("lonely-link", home / "keep");

    EXPECT_EQ(FileIO::removeItem(home / "lonely-link"), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(home / "lonely-link")));
    EXPECT_EQ(FileIO::removeItem(home / "doomed"), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(home / "doomed")));
    EXPECT_TRUE(fs::exists(home / "keep/precious.dat"));

    EXPECT_EQ(FileIO::removeItem(home / "never-was"), ENOENT);
    EXPECT_FALSE(FileIO::describeError(ENOENT).empty());
}

TEST(FileIO, RemovalReportsWhatItCouldNotDeleteAndDeletesTheRest) {
    FakeHome home;
    home.file("tree/free.txt", 10);
    home.file("tree/locked/stuck.txt", 10);
    chmod((home / "tree").c_str(), 0777);
    chmod((home / "tree/locked").c_str(), 0555);
    EXPECT_EQ(runUnprivileged([&] {
                  return FileIO::removeItem(home / "tree") == EACCES && !fs::exists(home / "tree/free.txt") &&
                         fs::exists(home / "tree/locked/stuck.txt");
              }),
              0);
}

TEST(FileIO, NewUuidsAreUpperCaseVersionFourAndDistinct) {
    // 8-4-4-4-12 upper-case hexadecimal digits, version 4, variant 10xx.
    const auto wellFormed = [](const std::string& id) {
        if (id.size() != 36 || id[14] != '4' || std::string_view("89AB").find(id[19]) == std::string_view::npos)
            return false;
        for (std::size_t i = 0; i < id.size(); ++i) {
            const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
            if (hyphen != (id[i] == '-')) return false;
            if (!hyphen && std::string_view("0123456789ABCDEF").find(id[i]) == std::string_view::npos) return false;
        }
        return true;
    };
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string id = newUuid();
        EXPECT_TRUE(wellFormed(id)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
