/*
 * Tests the scanner's single-source probes against a throwaway home folder. It covers which
 * preference files count as broken and how device backups, installers and large files are
 * labelled, ticked and grouped. It also covers how a stop or an unreadable folder changes the
 * large-file walk, and the two mail attachment locations. English is forced around each test so
 * that labels and notes match the texts written here.
 */
#include <gtest/gtest.h>
#include <plist/plist.h>

#include "JunkFixture.h"
#include "cleanup/CacheScanner.h"
#include "foundation/Localization.h"
#include "foundation/PropertyList.h"
#include "base/StopFlag.h"
#include "support/Immutable.h"
#include "support/Unprivileged.h"
#include "support/ByteUnits.h"

namespace fs = std::filesystem;

namespace {

// Serializes a one-key dictionary to binary form with libplist. plist_to_bin allocates the buffer,
// which is copied into a string before it is freed.
std::string binaryPlist() {
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "Key", plist_new_string("value"));
    char* data = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(dict, &data, &length);
    std::string bytes(data, length);
    std::free(data);
    plist_free(dict);
    return bytes;
}

class SystemJunkTest : public ::testing::Test {
protected:
    // TearDown resets the forced language so a later test sees the default again.
    void SetUp() override { Lang::setForced("en"); }
    void TearDown() override { Lang::setForced(std::nullopt); }
    JunkHome h;
};

std::string repeated(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST_F(SystemJunkTest, OnlyPreferenceFilesThatNoFormatReadsAreBroken) {
    struct Case {
        const char* name;
        std::string content;
        bool broken;
    };
    // Hidden names, names containing .lockfile, an upper-case extension and other extensions are
    // not judged, and come back false whatever their content. An empty file and an empty
    // dictionary are not broken. XML, binary, OpenStep, strings-file and UTF-16 content all count
    // as readable.
    const Case cases[] = {
        {"garbage.plist", "not a property list", true},
        {"empty.plist", "", false},
        {"xml.plist",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>a</key><true/></dict></plist>",
         false},
        {"binary.plist", binaryPlist(), false},
        {"cut.plist", binaryPlist().substr(0, 20), true},
        // Sound but nested past what the reader takes: not called broken.
        {"deep.plist",
         "<?xml version=\"1.0\"?><plist version=\"1.0\">" + repeated("<array>", 5000) +
             repeated("</array>", 5000) + "</plist>",
         false},
        {"openstep.plist", "{ a = (b, <0fbd>); }", false},
        {"strings.plist", "/* Title */\n\"a\" = \"b\";\n", false},
        {"utf16.plist", std::string("\xFF\xFE{\0}\0", 6), false},
        {"empty-dictionary.plist", "{}", false},
        {"ill-formed-utf8.plist", "<?xml version=\"1.0\"?><plist><string>\xC3(</string></plist>", true},
        {".hidden.plist", "not a property list", false},
        {"name.plist.lockfile", "not a property list", false},
        {"x.lockfile.plist", "not a property list", false},
        {"upper.PLIST", "not a property list", false},
        {"text.txt", "not a property list", false},
    };
    for (const auto& c : cases) {
        const fs::path file = h.text(std::string("home/Library/Preferences/") + c.name, c.content);
        EXPECT_EQ(CacheScanner::isBrokenPreference(file), c.broken) << c.name;
    }
    // Past what the reader takes whole: judged by their first bytes alone.
    struct Large {
        const char* name;
        std::string start;
        bool broken;
    };
    // Each file is padded with zero bytes to 1 MiB past PropertyList::maxFileBytes. The one
    // starting with four zero bytes is broken; the one starting with an XML header is not.
    for (const auto& c : {Large{"large-garbage.plist", std::string(4, '\0'), true},
                          Large{"large-xml.plist", "<?xml version=\"1.0\"?><plist>", false}}) {
        const fs::path file = h.text(std::string("home/Library/Preferences/") + c.name, c.start);
        fs::resize_file(file, PropertyList::maxFileBytes + MiB);
        EXPECT_EQ(CacheScanner::isBrokenPreference(file), c.broken) << c.name;
    }
    // A link is not a preference file, whatever it points to.
    const fs::path link = h.link("home/Library/Preferences/link.plist", "garbage.plist");
    EXPECT_FALSE(CacheScanner::isBrokenPreference(link));

    // The source lists exactly the broken files from both loops, labelled by file name; the link
    // is not among them.
    auto source = h.scanner().brokenPreferences();
    std::vector<std::string> names;
    for (const auto& item : source.items) names.push_back(item.label);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"cut.plist", "garbage.plist", "ill-formed-utf8.plist",
                                               "large-garbage.plist"}));
    EXPECT_FALSE(source.unreadable);
}

TEST_F(SystemJunkTest, ImmutablePreferenceIsNotBroken) {
    const fs::path file = h.text("home/Library/Preferences/locked.plist", "not a property list");
    // Setting the immutable flag needs rights the process may lack, and the test is skipped then.
    // The flag is cleared before asserting, because an immutable file cannot be deleted
    // afterwards.
    if (!setImmutable(file, true)) GTEST_SKIP() << "this process may not lock files";
    bool broken = CacheScanner::isBrokenPreference(file);
    setImmutable(file, false);
    EXPECT_FALSE(broken);
}

// Three backups of equal size are dated by their folders' times. The newest is left unticked with
// a note, and the others are ticked without one. A Device Name string becomes the label; a
// non-string value (old) or no Info.plist (newest) falls back to the folder name.
TEST_F(SystemJunkTest, NewestBackupStaysUntickedWithItsNote) {
    const std::string backups = "home/Library/Application Support/MobileSync/Backup/";
    h.file(backups + "old/f", 4096);
    h.file(backups + "newest/f", 4096);
    h.file(backups + "middle/f", 4096);
    h.text(backups + "middle/Info.plist",
           "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Device Name</key>"
           "<string>Min's iPad</string></dict></plist>");
    h.text(backups + "old/Info.plist", "<plist><dict><key>Device Name</key><integer>3</integer></dict></plist>");
    h.touch(backups + "old", 1'600'000'000);
    h.touch(backups + "middle", 1'650'000'000);
    h.touch(backups + "newest", 1'700'000'000);
    auto source = h.scanner().iosBackups();
    EXPECT_EQ(rows(source.items), (std::vector<std::string>{"newest | Device backups | unticked | other",
                                                            "Min's iPad | Device backups | ticked | other",
                                                            "old | Device backups | ticked | other"}));
    EXPECT_EQ(source.items[0].note, "The latest backup. Without it you will not be able to restore this device.");
    EXPECT_EQ(source.items[1].note, std::nullopt);
    // lastUsed is the modification time set on the backup folder, here 1,600,000,000 seconds.
    EXPECT_EQ(source.items[2].lastUsed, std::chrono::system_clock::from_time_t(1'600'000'000));
}

// Only direct children of Downloads and Desktop ending in .dmg or .pkg count, matched without
// regard to case. Setup.DMG is taken, while sub/inner.dmg and archive.zip are not.
TEST_F(SystemJunkTest, InstallersAreDiskImagesAndPackagesInDownloadsAndDesktop) {
    h.file("home/Downloads/Setup.DMG", 8192);
    h.file("home/Downloads/archive.zip", 4096);
    h.file("home/Downloads/sub/inner.dmg", 4096);
    h.file("home/Desktop/Tool.pkg", 4096);
    h.touch("home/Downloads/Setup.DMG", 1'700'000'000);
    auto scanner = h.scanner();
    auto source = scanner.installers();
    EXPECT_EQ(rows(source.items), (std::vector<std::string>{"Setup.DMG | Downloads | unticked | other",
                                                            "Tool.pkg | Desktop | unticked | other"}));
    EXPECT_EQ(source.items[0].lastUsed, std::chrono::system_clock::from_time_t(1'700'000'000));
    // Leaving out Desktop drops Tool.pkg and keeps the one in Downloads.
    scanner.leaveOut = {"Desktop"};
    EXPECT_EQ(scanner.installers().items.size(), 1u);
}

TEST_F(SystemJunkTest, LargeFilesAreTheUsersOwnVisibleFiles) {
    struct Case {
        const char* path;
        const char* group;  // nullptr: never offered
    };
    // The group is the file's folder written from ~. Library and Applications at the top of home
    // are skipped, as are node_modules anywhere, app bundles, and hidden files or folders. A
    // folder named Library deeper down is still walked.
    const Case cases[] = {
        {"Movies/film.mov", "~/Movies"},
        {"top.bin", "~"},
        {"Documents/Library/deep.bin", "~/Documents/Library"},
        {"Library/big.bin", nullptr},
        {"Applications/big.bin", nullptr},
        {"Documents/node_modules/pkg/big.bin", nullptr},
        {"Documents/app/node_modules/big.bin", nullptr},
        {"Documents/Tool.app/Contents/big.bin", nullptr},
        {".hidden/big.bin", nullptr},
        {"Documents/.big.bin", nullptr},
    };
    for (const auto& c : cases) h.file(std::string("home/") + c.path, 2 * MiB);
    // The half-MiB file is below the threshold, and the link to top.bin is not listed a second
    // time, so exactly three files are found.
    h.file("home/Documents/small.bin", MiB / 2);
    h.link("home/Documents/link.bin", h / "home/top.bin");

    auto source = h.scanner().largeFiles(MiB, 500);
    EXPECT_FALSE(source.unreadable);
    std::map<std::string, std::string> found;
    for (const auto& item : source.items) {
        found[item.path] = item.group.value_or("");
        EXPECT_FALSE(item.selectedByDefault);
        EXPECT_EQ(item.kind, LeftoverKind::other);
        // Bytes equal allocatedSize of the path.
        EXPECT_EQ(item.bytes, allocatedSize(item.path));
    }
    for (const auto& c : cases) {
        auto it = found.find(h.path(std::string("home/") + c.path));
        if (c.group) {
            ASSERT_NE(it, found.end()) << c.path;
            EXPECT_EQ(it->second, c.group);
        } else {
            EXPECT_EQ(it, found.end()) << c.path;
        }
    }
    EXPECT_EQ(found.size(), 3u);
}

TEST_F(SystemJunkTest, LargeFilesKeepTheLargestUpToTheLimit) {
    for (int i = 1; i <= 5; ++i) h.file("home/Movies/f" + std::to_string(i), i * MiB);
    // Sizes 1 to 5 MiB with a limit of 3 keep f5, f4 and f3, largest first.
    auto source = h.scanner().largeFiles(MiB, 3);
    std::vector<std::string> labels;
    for (const auto& item : source.items) labels.push_back(item.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"f5", "f4", "f3"}));
}

TEST_F(SystemJunkTest, LargeFilesAfterAStopOnlyExamineTheTopLevel) {
    h.file("home/top.bin", 2 * MiB);
    h.file("home/Movies/film.mov", 2 * MiB);
    auto scanner = h.scanner();
    scanner.stop = std::make_shared<StopFlag>();
    // With the stop raised before the walk, files directly in home are still examined, but no
    // subfolder is entered.
    scanner.stop->stop();
    auto source = scanner.largeFiles(MiB, 500);
    ASSERT_EQ(source.items.size(), 1u);
    EXPECT_EQ(source.items[0].label, "top.bin");
}

TEST_F(SystemJunkTest, LargeFilesMarkFoldersTheyCannotRead) {
    h.file("home/Movies/film.mov", 2 * MiB);
    h.file("home/Private/secret.bin", 2 * MiB);
    // The folder loses all permissions, and the walk runs without privileges so that the
    // permissions apply. A status of 0 means every check in the lambda held.
    fs::permissions(h / "home/Private", fs::perms::none);
    auto scanner = h.scanner();
    int status = runUnprivileged([&] {
        auto source = scanner.largeFiles(MiB, 500);
        return source.unreadable && source.items.size() == 1 && source.items[0].label == "film.mov";
    });
    EXPECT_EQ(status, 0);
}

TEST_F(SystemJunkTest, MailAttachmentsAreTwoProbes) {
    h.file("home/Library/Mail Downloads/a.pdf", 4096);
    auto sources = h.scanner().mailAttachments();
    // Two locations are probed. Only the second, the older Mail download folder, holds the file,
    // and lists it as a ticked cache row.
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_TRUE(sources[0].items.empty());
    EXPECT_EQ(rows(sources[1].items),
              (std::vector<std::string>{"Opened attachments (older Mail) | Mail | ticked | cache"}));
}

}  // namespace
