/*
 * Checks how ClutterScanner reads a download's source from the file's quarantine attribute and how
 * it builds the "downloads" category from the top level of a fake home's Downloads folder. Each
 * test writes the attribute with setxattr. It then compares the scanner's sources, groups, sizes
 * and dates against the disk. The fixture forces English in SetUp and clears the forced language
 * in TearDown, so the English texts can be compared and a test that switches language does not
 * carry it into the next test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <string>

#include "cleanup/ClutterScanner.h"
#include "foundation/Localization.h"
#include "foundation/Sizer.h"
#include "fixtures/FakeHome.h"
#include "support/Unprivileged.h"

namespace fs = std::filesystem;

namespace {

// Linux keeps the attribute of ordinary users under the "user." prefix.
void quarantine(const fs::path& file, std::string_view record) {
    // A failure stops the calling test and names the file; the record is stored as its raw bytes,
    // with no terminating null.
    ASSERT_EQ(::setxattr(file.c_str(), "user.com.apple.quarantine", record.data(), record.size(), 0), 0) << file;
}

class DownloadsTest : public ::testing::Test {
protected:
    void SetUp() override { Lang::setForced(std::string("en")); }
    void TearDown() override { Lang::setForced(std::nullopt); }

    FakeHome home;
};

TEST_F(DownloadsTest, SourceComesFromTheAgentNameOfTheQuarantineRecord) {
    struct Case {
        const char* name;
        std::optional<std::string> record;
        std::string source;
    };
    // The source is the third ';'-separated field of the record. "chrome" matches in any case and
    // becomes "Google Chrome", and Safari wins when both names appear. Any other agent is kept as
    // written. Fewer than three fields, an empty third field or no attribute at all give "Other".
    // A 0xFF byte that is not valid UTF-8 comes back as U+FFFD, encoded as EF BF BD.
    const Case cases[] = {
        {"safari", "0083;5f3c1234;Safari;4A1B", "Safari"},
        {"chrome", "0081;5f3c1234;Google Chrome;", "Google Chrome"},
        {"chrome in capitals", "0081;5f3c;CHROME Helper;x", "Google Chrome"},
        {"both browsers", "0081;5f3c;Safari and Chrome;x", "Safari"},
        {"slack", "0081;5f3c;Slack;x", "Slack"},
        {"other agent", "0081;5f3c;Firefox;x", "Firefox"},
        {"other agent spelled as recorded", "0081;5f3c;파이어폭스 Beta;x", "파이어폭스 Beta"},
        {"two pieces", "0081;5f3c", "Other"},
        {"empty agent", "0081;5f3c;;id", "Other"},
        {"no attribute", std::nullopt, "Other"},
        {"broken text", std::string("0081;5f3c;Fire\xff" "fox;x"), "Fire\xEF\xBF\xBD" "fox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file, named after the case, so one case's attribute cannot reach
        // another.
        fs::path file = home.text(c.name, "x");
        if (c.record) quarantine(file, *c.record);
        EXPECT_EQ(ClutterScanner::source(file), c.source);
    }

    // A link is followed to the file it points at.
    quarantine(home.text("target", "x"), "0081;5f3c;Slack;x");
    EXPECT_EQ(ClutterScanner::source(home.link("link", "target")), "Slack");

    Lang::setForced(std::string("ko"));
    // The fallback label is localized: once Korean is forced, the "no attribute" file made above
    // reads with the Korean word instead of "Other".
    EXPECT_EQ(ClutterScanner::source(home / "no attribute"), "기타");
}

TEST_F(DownloadsTest, ListsTopLevelEntriesBySourceLargestFirst) {
    quarantine(home.file("Downloads/big.dmg", 3 * 1048576), "0081;1;Safari;a");
    quarantine(home.file("Downloads/small.zip", 4096), "0081;1;Safari;b");
    quarantine(home.file("Downloads/mid.zip", 65536), "0081;1;Safari;b");
    quarantine(home.file("Downloads/chrome.pkg", 8192), "0081;1;Google Chrome;c");
    quarantine(home.file("Downloads/notes.txt", 4096), "0081;1;Firefox;d");
    home.file("Downloads/project/a.bin", 40960);
    home.file("Downloads/project/deep/b.bin", 8192);
    quarantine(home.file("Downloads/.hidden", 1048576), "0081;1;Safari;e");
    // Gives notes.txt a time of 1700000000 seconds, which must come back below as its lastUsed.
    home.touch("Downloads/notes.txt", 1700000000);

    CacheCategory category = ClutterScanner(home.root()).downloads();
    EXPECT_EQ(category.id, "downloads");
    EXPECT_EQ(category.title, "Downloads");
    EXPECT_EQ(category.detail, "Everything in Downloads, by the app it came from. Nothing is ticked.");
    EXPECT_FALSE(category.unreadable);
    EXPECT_FALSE(category.reportOnly);
    EXPECT_TRUE(category.leftOut.empty());

    struct Expected {
        const char* name;
        const char* group;
    };
    // Groups come in alphabetical order, and inside a group the largest comes first: big.dmg at 3
    // MiB, then mid.zip at 64 KiB, then small.zip at 4 KiB. The project folder has no attribute
    // and falls under Other, and .hidden is not listed at all.
    const Expected expected[] = {
        {"notes.txt", "Firefox"}, {"chrome.pkg", "Google Chrome"}, {"project", "Other"},
        {"big.dmg", "Safari"},    {"mid.zip", "Safari"},           {"small.zip", "Safari"},
    };
    ASSERT_EQ(category.items.size(), std::size(expected));
    for (std::size_t i = 0; i < category.items.size(); ++i) {
        const CleanItem& item = category.items[i];
        SCOPED_TRACE(item.path);
        fs::path path = home / "Downloads" / expected[i].name;
        EXPECT_EQ(item.path, path.string());
        EXPECT_EQ(item.label, expected[i].name);
        EXPECT_EQ(item.group, expected[i].group);
        EXPECT_EQ(item.bytes, Sizer::size(path).bytes);
        EXPECT_EQ(item.kind, LeftoverKind::other);
        EXPECT_FALSE(item.selectedByDefault);
        EXPECT_FALSE(item.note);
        ASSERT_TRUE(item.lastUsed);
    }
    // A folder counts with its whole content.
    EXPECT_GE(category.items[2].bytes, 40960 + 8192);
    EXPECT_EQ(*category.items[0].lastUsed, ClutterScanner::Date(std::chrono::seconds(1700000000)));
}

TEST_F(DownloadsTest, LeftOutMissingOrUnreadableDownloadsGiveNoItems) {
    home.file("Downloads/a.zip", 4096);
    // The second constructor argument names home entries that are left out; leaving out Downloads
    // gives no items and reports Downloads in leftOut.
    CacheCategory leftOut = ClutterScanner(home.root(), {"Downloads"}).downloads();
    EXPECT_TRUE(leftOut.items.empty());
    EXPECT_EQ(leftOut.leftOut, std::vector<std::string>{"Downloads"});

    FakeHome bare;
    // A home without Downloads gives an empty category that is neither left out nor unreadable,
    // and a left-out name other than Downloads is not echoed in leftOut.
    CacheCategory missing = ClutterScanner(bare.root(), {"Desktop"}).downloads();
    EXPECT_TRUE(missing.items.empty());
    EXPECT_TRUE(missing.leftOut.empty());
    EXPECT_FALSE(missing.unreadable);

    // Mode 0 only stops a process without root rights, so the scan runs unprivileged. A Downloads
    // folder that cannot be read gives no items and is not marked unreadable.
    ASSERT_EQ(::chmod((home / "Downloads").c_str(), 0), 0);
    int status = runUnprivileged([&] {
        CacheCategory closed = ClutterScanner(home.root()).downloads();
        return closed.items.empty() && closed.leftOut.empty() && !closed.unreadable;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
