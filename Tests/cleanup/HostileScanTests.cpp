/*
 * Runs the real cache, clutter and trash-bin scanners over a fake Mac home laid with traps, then
 * cleans with the real TrashManager. The traps are odd names, symbolic and hard links, loops, bind
 * mounts, pipes, very deep trees, locked folders and files that change during a scan. Each test
 * snapshots Documents or the whole home before cleaning and compares afterwards, so any file
 * reached by mistake shows up as a difference. Work that needs another identity, a small stack or
 * private mounts runs through helpers that return only a status or a text.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "JunkFixture.h"
#include "cleanup/ClutterScanner.h"
#include "cleanup/TrashBins.h"
#include "base/FileIO.h"
#include "base/ThreadPool.h"
#include "foundation/Localization.h"
#include "foundation/Sizer.h"
#include "foundation/TrashManager.h"
#include "platform/SystemPaths.h"
#include "support/HostileTree.h"
#include "support/PrivateMounts.h"
#include "support/Unprivileged.h"

namespace fs = std::filesystem;

namespace {

// Threshold handed to scan for the large category; at 100,000,000 bytes none of the small test
// files qualify, while the mount test passes 1 so that every file counts.
constexpr std::int64_t largeFrom = 100'000'000;

// A Mac-shaped home full of traps, scanned by the real scanners and cleaned
// by the real Trash manager; afterwards the disk must show that only what
// was ticked went, and links went as themselves.
class HostileScanTest : public ::testing::Test {
protected:
    // h owns the fake tree, and home and manifest are computed from it in their initializers, so
    // both must stay declared after h.
    JunkHome h;
    fs::path home = h.home();
    fs::path manifest = h / "data/last-cleanup.json";

    void SetUp() override { Lang::setForced("en"); }
    void TearDown() override { Lang::setForced(std::nullopt); }

    // Absolute path of a home entry, as a string, for comparing with item paths.
    std::string at(std::string_view relative) const { return (home / relative).string(); }
    // Paths given to put and linkAt are relative to the home; the "home/" prefix places them under
    // the fixture's root.
    fs::path put(std::string_view relative, std::string_view content) {
        return h.text("home/" + std::string(relative), content);
    }
    void linkAt(std::string_view relative, const fs::path& target) { h.link("home/" + std::string(relative), target); }

    // Lays out the traps. Each hostile name becomes a cache folder and a log, and one cache name
    // is not UTF-8. There are links from Caches into Work and into Documents itself, and a folder
    // that loops through ".", ".." and two links that name each other. A hard link points to the
    // thesis, and a link points to a sibling cache. A rule folder is a link to Documents/Kids, and
    // a download has an apostrophe in its name.
    void buildTraps() {
        put("Documents/thesis.txt", "years of work");
        put("Documents/Work/report.txt", "report");
        put("Documents/Work/state.plist", "state");
        for (const std::string& name : hostileNames()) {
            put("Library/Caches/" + name + "/data", name);
            put("Library/Logs/" + name + ".log", name);
        }
        put("Library/Caches/" + notUtf8Name + "/data", "odd");
        put("Library/Caches/com.app/blob", "cache blob");
        linkAt("Library/Caches/com.link", home / "Documents/Work");
        linkAt("Library/Caches/com.top", home / "Documents");
        put("Library/Caches/com.loop/data", "loop");
        linkAt("Library/Caches/com.loop/self", ".");
        linkAt("Library/Caches/com.loop/up", "..");
        linkAt("Library/Caches/com.loop/a", "b");
        linkAt("Library/Caches/com.loop/b", "a");
        h.folder("home/Library/Caches/com.hard");
        ::link(at("Documents/thesis.txt").c_str(), at("Library/Caches/com.hard/thesis").c_str());
        linkAt("Library/Caches/alias", "com.app");
        // A rule's folder whose entries are listed, turned into a link.
        put("Documents/Kids/k1", "kid");
        linkAt("Library/Rules/kids", home / "Documents/Kids");
        put("Downloads/it's.dmg", "installer");
    }

    // What Smart Vima cleans: the items ticked by default outside the
    // report-only category, the installers and the large files.
    static std::vector<CleanItem> ticked(const std::vector<CacheCategory>& categories) {
        std::vector<CleanItem> items;
        for (const CacheCategory& category : categories) {
            if (category.reportOnly || category.id == "installers" || category.id == "large") continue;
            for (const CleanItem& item : category.items)
                if (item.selectedByDefault) items.push_back(item);
        }
        return items;
    }

    static std::set<std::string> pathsOf(const std::vector<CleanItem>& items) {
        std::set<std::string> paths;
        for (const CleanItem& item : items) paths.insert(item.path);
        return paths;
    }

    // The guard is rooted at the home with no extra entries, and every cleaning writes its record
    // to the same manifest under h's data folder.
    TrashManager manager() const { return TrashManager(SafetyGuard(home, {}), manifest); }
};

TEST_F(HostileScanTest, CleaningWhatTheJunkScanTicksTouchesNothingElse) {
    buildTraps();
    const std::string documents = treeSnapshot(home / "Documents");
    const std::vector<CacheCategory> categories = h.scanner().scan(largeFrom);
    // All eleven categories come back even with the traps in place.
    ASSERT_EQ(categories.size(), 11u);

    const std::vector<CleanItem> items = ticked(categories);
    const std::set<std::string> offered = pathsOf(items);
    for (const std::string& name : hostileNames()) {
        EXPECT_TRUE(offered.contains(at("Library/Caches/" + name))) << name;
        EXPECT_TRUE(offered.contains(at("Library/Logs/" + name + ".log"))) << name;
    }
    // The looping folder is offered whole, as one item.
    EXPECT_TRUE(offered.contains(at("Library/Caches/com.loop")));
    // Documents' own files, listed through the rule folder's link, are not
    // offered as junk at all.
    EXPECT_FALSE(offered.contains(at("Library/Rules/kids/k1")));
    // A link is offered at its own size, if it takes any, never its target's.
    for (const CleanItem& item : categoryOf(categories, "caches").items) {
        // is_symlink does not follow the link, so only items that are links themselves are checked
        // here; each must carry the space the link itself takes.
        if (fs::is_symlink(item.path)) {
            EXPECT_EQ(item.bytes, allocatedSize(item.path)) << item.path;
        }
    }

    const TrashOutcome outcome = manager().trash(items);

    EXPECT_EQ(treeSnapshot(home / "Documents"), documents);
    std::set<std::string> gone;
    for (const TrashRecord& record : outcome.removed) gone.insert(record.original);
    for (const TrashRecord& record : outcome.moved) gone.insert(record.original);
    // symlink_status counts a dangling link as present, so a link that was only broken, and not
    // itself removed, still fails here.
    for (const std::string& path : gone) EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
    for (const std::string& name : hostileNames()) EXPECT_TRUE(gone.contains(at("Library/Caches/" + name))) << name;
    EXPECT_TRUE(gone.contains(at("Library/Caches/" + notUtf8Name)));
    // Refused rather than cleaned: the link to Documents itself.
    std::set<std::string> skipped;
    for (const SkippedItem& item : outcome.skipped) skipped.insert(item.path);
    std::set<std::string> refused;
    // The skipped set must be exactly this: empty if the link to Documents was never offered, or
    // that link alone if it was.
    if (offered.contains(at("Library/Caches/com.top"))) refused.insert(at("Library/Caches/com.top"));
    EXPECT_EQ(skipped, refused);
    EXPECT_TRUE(fs::is_symlink(home / "Library/Caches/com.top"));
    // Downloads items are not ticked by default, so the installer stays.
    EXPECT_EQ(FileIO::read(home / "Downloads/it's.dmg"), "installer");
}

TEST_F(HostileScanTest, LinksSwappedInBetweenScanAndCleanLeaveDocumentsUntouched) {
    put("Documents/thesis.txt", "years of work");
    put("Documents/blob", "named like a cache");
    put("Documents/app.log", "named like a log");
    put("Documents/Work/blob", "work");
    put("Library/Caches/com.app/blob", "cache blob");
    put("Library/Caches/blob", "cache");
    put("Library/Logs/app.log", "log");
    put("Library/Rules/kids/k1", "kid");
    // The scan runs while Caches, Logs and Rules are real folders, so the items hold genuine
    // paths.
    const std::vector<CleanItem> items = ticked(h.scanner().scan(largeFrom));
    ASSERT_TRUE(pathsOf(items).contains(at("Library/Caches/blob")));
    ASSERT_TRUE(pathsOf(items).contains(at("Library/Logs/app.log")));

    // After the scan each folder is moved aside and replaced by a link into Documents or Work.
    // Files with the scanned items' names wait there, so any clean that followed the links would
    // hit them.
    fs::rename(home / "Library/Caches", h / "caches aside");
    linkAt("Library/Caches", home / "Documents");
    fs::rename(home / "Library/Logs", h / "logs aside");
    // A relative link, resolved from Library, so both absolute and relative targets are covered.
    linkAt("Library/Logs", "../Documents");
    fs::rename(home / "Library/Rules", h / "rules aside");
    linkAt("Library/Rules", home / "Documents/Work");
    const std::string documents = treeSnapshot(home / "Documents");

    const TrashOutcome outcome = manager().trash(items);
    EXPECT_EQ(treeSnapshot(home / "Documents"), documents);
    EXPECT_EQ(FileIO::read(home / "Documents/blob"), "named like a cache");
    EXPECT_EQ(FileIO::read(home / "Documents/app.log"), "named like a log");
    for (const SkippedItem& item : outcome.skipped) {
        if (item.path.starts_with(at("Library/Caches/"))) {
            // Cache items now lie under a link, and each one must be refused with the text of the
            // symbolic-link loop error.
            EXPECT_EQ(item.reason, "Too many levels of symbolic links");
        }
    }
}

TEST_F(HostileScanTest, ACachesFolderThatLeadsIntoDocumentsOffersNothingOfThem) {
    put("Documents/thesis.txt", "years of work");
    put("Documents/Work/report.txt", "report");
    put("Library/Logs/app.log", "log");
    linkAt("Library/Caches", home / "Documents");
    const std::string documents = treeSnapshot(home / "Documents");

    const std::vector<CacheCategory> categories = h.scanner().scan(largeFrom);
    // Nothing reached through the link into Documents is offered.
    EXPECT_TRUE(categoryOf(categories, "caches").items.empty());
    // What was left out shows as a category read only in part.
    EXPECT_TRUE(categoryOf(categories, "caches").unreadable);
    EXPECT_FALSE(categoryOf(categories, "logs").unreadable);
    const std::set<std::string> offered = pathsOf(ticked(categories));
    EXPECT_TRUE(offered.contains(at("Library/Logs/app.log")));
    // No ticked path lies under Caches, while the log is still offered.
    for (const std::string& path : offered) EXPECT_FALSE(path.starts_with(at("Library/Caches/"))) << path;

    manager().trash(ticked(categories));
    EXPECT_EQ(treeSnapshot(home / "Documents"), documents);
    // Cleaning still removes the log even though the caches were passed over.
    EXPECT_FALSE(fs::exists(home / "Library/Logs/app.log"));
}

TEST_F(HostileScanTest, ClutterAndDownloadsOfferNothingReachedThroughALink) {
    put("Elsewhere/a.txt", "the same words");
    put("Elsewhere/b.txt", "the same words");
    put("Pictures/mine.txt", "mine");
    linkAt("Documents", home / "Elsewhere");
    linkAt("Downloads", home / "Elsewhere");
    // Documents and Downloads are both links to Elsewhere, which holds two files with the same
    // content.
    const ClutterScanner clutter(home);

    const CacheCategory duplicates = clutter.duplicates(1);
    EXPECT_TRUE(duplicates.items.empty());
    EXPECT_TRUE(duplicates.unreadable);
    const CacheCategory downloads = clutter.downloads();
    EXPECT_TRUE(downloads.items.empty());
    EXPECT_TRUE(downloads.unreadable);
    bool partial = false;
    std::vector<std::string> found;
    // The pointer receives whether anything was passed over; only the file under Pictures is
    // listed.
    for (const auto& file : clutter.files(1, std::nullopt, &partial)) found.push_back(file.url.string());
    EXPECT_EQ(found, std::vector<std::string>{at("Pictures/mine.txt")});
    EXPECT_TRUE(partial);

    // Without the links nothing is said to be missing.
    fs::remove(home / "Documents");
    fs::remove(home / "Downloads");
    EXPECT_FALSE(clutter.duplicates(1).unreadable);
    EXPECT_FALSE(clutter.downloads().unreadable);
}

TEST_F(HostileScanTest, NoScanOffersAMountedFolderOrOneHoldingAMount) {
    put("Documents/thesis.txt", "years of work");
    put("Documents/copy of thesis.txt", "years of work");
    put("Library/Caches/com.app/blob", "cache blob");
    h.folder("home/Library/Caches/com.x");
    put("Library/Caches/com.holder/own", "own");
    h.folder("home/Library/Caches/com.holder/inner");
    put("Downloads/file.zip", "zip");
    h.folder("home/Downloads/Disk");
    put("Elsewhere/one.bin", "twins");
    put("Elsewhere/two.bin", "twins");
    h.folder("home/Pictures/Mounted");

    // Bind mounts need a private mount namespace; inPrivateMounts returns no value when it cannot
    // get one, and the test is then skipped.
    const auto offered = inPrivateMounts([&] {
        // A failed mount comes back as text, so the set comparison below fails instead of passing
        // quietly.
        if (!bindMount(home / "Documents", home / "Library/Caches/com.x") ||
            !bindMount(home / "Documents", home / "Library/Caches/com.holder/inner") ||
            !bindMount(home / "Elsewhere", home / "Downloads/Disk") ||
            !bindMount(home / "Elsewhere", home / "Pictures/Mounted"))
            return std::string("no bind mount");
        std::string lines;
        const ClutterScanner clutter(home);
        // A threshold of 1 makes every file large, so the large category also shows whether copies
        // seen through a mount are counted.
        std::vector<CacheCategory> categories = h.scanner().scan(1);
        categories.push_back(clutter.duplicates(1));
        categories.push_back(clutter.downloads());
        for (const CacheCategory& category : categories)
            for (const CleanItem& item : category.items) lines += category.id + " " + item.path + "\n";
        return lines;
    });
    if (!offered) GTEST_SKIP() << "no private mount namespace here (needs root): mounts are not tried";
    std::set<std::string> lines;
    // Splits the text at each newline; every line the lambda builds ends with one.
    for (std::size_t from = 0, end; (end = offered->find('\n', from)) != std::string::npos; from = end + 1)
        lines.insert(offered->substr(from, end - from));
    // Large files count too: the ones the mounts show again are not listed.
    std::set<std::string> expected{"caches " + at("Library/Caches/com.app"), "downloads " + at("Downloads/file.zip")};
    // Left out on purpose: com.x, which is a mount; com.holder, which holds one; Downloads/Disk;
    // Pictures/Mounted; and every file reached through any of them.
    for (const char* path : {"Documents/thesis.txt", "Documents/copy of thesis.txt"}) {
        expected.insert("duplicates " + at(path));
        expected.insert("large " + at(path));
    }
    for (const char* path : {"Downloads/file.zip", "Elsewhere/one.bin", "Elsewhere/two.bin"})
        expected.insert("large " + at(path));
    EXPECT_EQ(lines, expected);
}

TEST_F(HostileScanTest, ScansSideBySideKeepTheThreadCountBounded) {
    buildTraps();
    // Large enough that the sizer asks for help with it.
    for (int f = 0; f < 5000; ++f) h.file("home/Library/Caches/com.big/d" + std::to_string(f % 50) + "/" + std::to_string(f));
    for (int f = 0; f < 40; ++f) put("Documents/copies/" + std::to_string(f), "same");
    auto threads = [] {
        std::size_t count = 0;
        std::error_code ec;
        // Each entry of /proc/self/task is one thread of this process; an error ends the count
        // early instead of throwing.
        for (fs::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec)) ++count;
        return count;
    };
    // Counted before the watcher and the scans start, so it covers only the threads the process
    // already has.
    const std::size_t before = threads();
    std::atomic<bool> done{false};
    std::atomic<std::size_t> most{0};
    std::thread watcher([&] {
        while (!done) {
            // Keeps the highest sample; the load and the store are separate steps, but only this
            // thread writes most.
            most = std::max(most.load(), threads());
            std::this_thread::yield();
        }
    });
    const ClutterScanner clutter(home);
    std::vector<std::thread> scans;
    scans.emplace_back([&] { h.scanner().scan(largeFrom); });
    scans.emplace_back([&] { clutter.duplicates(1); });
    scans.emplace_back([&] { Sizer::size(home); });
    for (auto& scan : scans) scan.join();
    done = true;
    watcher.join();
    // The scans' own threads and the watcher, then at most the pool.
    EXPECT_LE(most.load(), before + scans.size() + 1 + ThreadPool::capacity());
}

TEST_F(HostileScanTest, AHomeReachedThroughALinkIsCleanedAsUsual) {
    put("Documents/thesis.txt", "years of work");
    put("Library/Caches/com.app/blob", "cache");
    put("Library/Logs/app.log", "log");
    // $HOME may name the home folder through a link, or with a "." in it.
    h.link("home link", home);
    // One spelling is a link to the home, the other names the home with a "." component.
    for (const fs::path& spelling : {h / "home link", home / "."}) {
        SCOPED_TRACE(spelling);
        // The first pass trashes these files, so they are written again before each scan.
        put("Library/Caches/com.app/blob", "cache");
        put("Library/Logs/app.log", "log");
        CacheScanner scanner = h.scanner();
        // The scanner's home is set to this spelling, and the guard below is built from the same
        // spelling.
        scanner.home = spelling;
        const std::vector<CleanItem> items = ticked(scanner.scan(largeFrom));
        const TrashOutcome outcome = TrashManager(SafetyGuard(spelling, {}), manifest).trash(items);
        EXPECT_TRUE(outcome.skipped.empty());
        // Exactly two items go: the cache folder and the log.
        EXPECT_EQ(outcome.removed.size(), 2u);
        EXPECT_FALSE(fs::exists(home / "Library/Caches/com.app"));
        EXPECT_FALSE(fs::exists(home / "Library/Logs/app.log"));
        EXPECT_EQ(FileIO::read(home / "Documents/thesis.txt"), "years of work");
    }
}

TEST_F(HostileScanTest, EmptyingTrashBinsNeverReachesThroughALink) {
    const std::string uid = std::to_string(::getuid());
    put("Documents/thesis.txt", "years of work");
    put("Documents/Work/report.txt", "report");
    // A folder named after the uid, so a link to Numbers would look like a trash folder holding
    // this user's bin.
    put("Documents/Numbers/" + uid + "/kept.txt", "a folder named like a user id");
    // The user's Trash, and the trash folders a prepared drive could bring.
    linkAt(".Trash", home / "Documents");
    // Stick's per-user bin is a link to Work, and Other's whole .Trashes is a link to Numbers,
    // whose uid folder would otherwise pass for a bin.
    h.link("root/Volumes/Stick/.Trashes/" + uid, home / "Documents/Work");
    h.link("root/Volumes/Other/.Trashes", home / "Documents/Numbers");
    // The only real bin, holding one file.
    h.text("root/Volumes/Real/.Trashes/" + uid + "/old.dmg", "old");
    const std::string documents = treeSnapshot(home / "Documents");

    const std::vector<fs::path> volumes = TrashBins::volumes(static_cast<std::uint32_t>(::getuid()), h.system());
    // volumes lists only Real; both bins reached through links are left out.
    EXPECT_EQ(volumes, std::vector<fs::path>{h.system() / "Volumes/Real/.Trashes" / uid});
    // empty is also handed the linked paths directly, and it must still leave their targets alone
    // and report no failure.
    const TrashBins::Emptied emptied = TrashBins::empty({home / ".Trash", h.system() / "Volumes/Stick/.Trashes" / uid,
                                                         h.system() / "Volumes/Other/.Trashes" / uid, volumes[0]});

    EXPECT_EQ(treeSnapshot(home / "Documents"), documents);
    EXPECT_TRUE(emptied.failed.empty());
    EXPECT_TRUE(fs::is_empty(volumes[0]));
}

TEST_F(HostileScanTest, AScanWhileFilesComeAndGoEndsWithEveryCategory) {
    buildTraps();
    const fs::path churn = h.folder("home/Library/Caches/com.churn");
    std::atomic<bool> done = false;
    // Keeps creating, filling and removing folders under com.churn and logs in Library/Logs until
    // the scans end.
    std::thread changer([&] {
        for (int round = 0; !done; ++round) {
            std::error_code ec;
            const fs::path folder = churn / std::to_string(round % 5);
            fs::create_directories(folder / "deep", ec);
            // File sizes cycle from 0 to 8999 bytes, one step per round.
            std::ofstream(folder / "deep/file") << std::string(static_cast<std::size_t>(round % 9000), 'x');
            fs::remove_all(churn / std::to_string((round + 2) % 5), ec);
            fs::remove_all(home / "Library/Logs" / (std::to_string(round % 3) + ".log"), ec);
            std::ofstream(home / "Library/Logs" / (std::to_string((round + 1) % 3) + ".log")) << "grows";
        }
    });
    // All three scans overlap the churn.
    for (int run = 0; run < 3; ++run) {
        const std::vector<CacheCategory> categories = h.scanner().scan(largeFrom);
        EXPECT_EQ(categories.size(), 11u);
        for (const CacheCategory& category : categories)
            for (const CleanItem& item : category.items) EXPECT_GE(item.bytes, 1) << item.path;
    }
    done = true;
    changer.join();
}

TEST_F(HostileScanTest, AFarTooDeepTreeIsScannedAndKeptWithoutACrash) {
    put("Library/Caches/com.open/data", "open");
    // Chains 3000 folders deep, one among the caches and one in Documents.
    makeDeepChain(home / "Library/Caches/com.deep", 3000);
    makeDeepChain(home / "Documents/deep", 3000);
    put("Documents/copy one.bin", std::string(4096, 'c'));
    put("Documents/copy two.bin", std::string(4096, 'c'));
    // The only refusal expected: the deep cache folder, with the text of the name-too-long error.
    const SkippedItem tooDeep{at("Library/Caches/com.deep"), "File name too long"};
    // onSmallStack runs the work with a small stack, so a scan that used stack for each level
    // could overflow; a status of 0 means the lambda returned true.
    const int status = onSmallStack([&] {
        const std::vector<CacheCategory> categories = h.scanner().scan(largeFrom);
        const TrashOutcome outcome = manager().trash(ticked(categories));
        const CacheCategory duplicates = ClutterScanner(home).duplicates(1000);
        // Caches are marked as read in part, the two 4096-byte copies are still found despite
        // Documents/deep, and cleaning skips only com.deep.
        return categoryOf(categories, "caches").unreadable && duplicates.items.size() == 2 &&
               outcome.skipped.size() == 1 && outcome.skipped[0] == tooDeep;
    });
    EXPECT_EQ(status, 0);
    // The open cache folder is gone, while the deep one keeps at least its first levels.
    EXPECT_FALSE(fs::exists(home / "Library/Caches/com.open"));
    EXPECT_TRUE(fs::is_directory(home / "Library/Caches/com.deep/d/d"));
    // The chains are removed with the helper made for them.
    removeDeepChain(home / "Library/Caches/com.deep");
    removeDeepChain(home / "Documents/deep");
}

TEST_F(HostileScanTest, PipesAndDevicesWhereFilesAreReadNeitherHangNorFillTheScan) {
    put("Documents/thesis.txt", "years of work");
    h.folder("home/Library/Preferences");
    h.folder("home/Library/Application Support/MobileSync/Backup/dev1");
    h.folder("home/Library/Application Support/MobileSync/Backup/dev2");
    put("Library/Application Support/MobileSync/Backup/dev1/data", "backup");
    put("Library/Application Support/MobileSync/Backup/dev2/data", "backup");
    // A named pipe and links to /dev/zero sit where plist files and a backup's Info.plist are
    // read; reading any of them could block or never end.
    const fs::path pipe = home / "Library/Preferences/pipe.plist";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    linkAt("Library/Preferences/zero.plist", "/dev/zero");
    linkAt("Library/Preferences/to-pipe.plist", pipe);
    linkAt("Library/Application Support/MobileSync/Backup/dev1/Info.plist", "/dev/zero");
    linkAt("Library/Application Support/MobileSync/Backup/dev2/Info.plist", pipe);
    h.folder("home/Library/Caches");
    // More pipes go among caches and documents, and a link to /dev/zero goes into Downloads.
    ASSERT_EQ(::mkfifo(at("Library/Caches/pipe").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(at("Documents/pipe.bin").c_str(), 0644), 0);
    linkAt("Downloads/zero", "/dev/zero");

    const int status = onSmallStack([&] {
        ::alarm(60);  // a scan that hangs ends the child, and the test fails
        const std::vector<CacheCategory> categories = h.scanner().scan(largeFrom);
        ClutterScanner clutter(home);
        clutter.duplicates(1);
        clutter.downloads();
        manager().trash(ticked(categories));
        std::set<std::string> labels;
        for (const CleanItem& item : categoryOf(categories, "backups").items) labels.insert(item.label);
        // Both backups are still listed by folder name whatever their Info.plist leads to, and
        // nothing is offered under system.
        return categories.size() == 11 && labels == std::set<std::string>{"dev1", "dev2"} &&
               categoryOf(categories, "system").items.empty();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(FileIO::read(home / "Documents/thesis.txt"), "years of work");
}

TEST_F(HostileScanTest, UnreadableFoldersAreMarkedAndKeptWhenCleaning) {
    put("Documents/thesis.txt", "years of work");
    put("Library/Caches/com.locked/inner/data", "locked");
    put("Library/Caches/com.open/data", "open");
    put("Library/Logs/app.log", "log");
    put("Library/Logs/Locked/old.log", "locked log");
    const fs::path out = h.folder("out");
    // Home, output and data folders are handed to the unprivileged identity, so its run can scan,
    // clean, write the record and write its answers.
    handToUnprivileged(home);
    handToUnprivileged(out);
    // Where the cleanup's record is written.
    handToUnprivileged(h.folder("data"));
    ::chmod(at("Library/Caches/com.locked").c_str(), 0);
    ::chmod(at("Library/Logs/Locked").c_str(), 0);

    // The run passes back only a status, so it writes its findings to out/answers and the test
    // reads them afterwards.
    const int status = runUnprivileged([&] {
        const std::vector<CacheCategory> categories = h.scanner().scan(largeFrom);
        // The locked folders measure nothing, so an older scan's items stand in.
        std::vector<CleanItem> items = ticked(categories);
        // Two ticked items of one byte each, marked as cache and log, stand for the locked
        // folders.
        items.push_back(
            CleanItem{at("Library/Caches/com.locked"), "com.locked", 1, LeftoverKind::cache, true, {}, {}, {}});
        items.push_back(CleanItem{at("Library/Logs/Locked"), "Locked", 1, LeftoverKind::log, true, {}, {}, {}});
        const TrashOutcome outcome = manager().trash(items);
        std::string text;
        for (const char* id : {"caches", "logs"})
            text += std::string(id) + (categoryOf(categories, id).unreadable ? " unreadable\n" : " readable\n");
        for (const SkippedItem& item : outcome.skipped) text += item.path + ": " + item.reason + "\n";
        for (const TrashRecord& record : outcome.removed) text += "removed " + record.original + "\n";
        return FileIO::writeAtomically(out / "answers", text, false);
    });
    ::chmod(at("Library/Caches/com.locked").c_str(), 0755);
    ::chmod(at("Library/Logs/Locked").c_str(), 0755);
    // Permissions were restored before these checks, so the locked files can be read back to prove
    // they stayed.
    ASSERT_EQ(status, 0);
    const std::string text = FileIO::read(out / "answers").value_or("");
    // Both categories are marked unreadable, each locked folder is skipped with the permission
    // error, and the open cache folder and the log are removed.
    EXPECT_NE(text.find("caches unreadable\nlogs unreadable\n"), std::string::npos) << text;
    EXPECT_NE(text.find(at("Library/Caches/com.locked") + ": Permission denied\n"), std::string::npos) << text;
    EXPECT_NE(text.find(at("Library/Logs/Locked") + ": Permission denied\n"), std::string::npos) << text;
    EXPECT_NE(text.find("removed " + at("Library/Caches/com.open") + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("removed " + at("Library/Logs/app.log") + "\n"), std::string::npos) << text;
    EXPECT_EQ(FileIO::read(home / "Library/Caches/com.locked/inner/data"), "locked");
    EXPECT_EQ(FileIO::read(home / "Library/Logs/Locked/old.log"), "locked log");
    EXPECT_EQ(FileIO::read(home / "Documents/thesis.txt"), "years of work");
}

TEST_F(HostileScanTest, CleaningTickedClutterTouchesOnlyThoseFiles) {
    const std::string content(4096, 'd');
    const std::string other(4096, 'e');
    for (const std::string& name : hostileNames()) {
        // Each hostile name appears in Documents with one shared content and in Desktop with
        // another. In Downloads its content is its own name, so Downloads adds no duplicates.
        put("Documents/" + name, content);
        put("Desktop/" + name, other);
        put("Downloads/" + name, name);
    }
    put("Documents/original.bin", content);
    put("Pictures/Photos/original.bin", other);
    // The same folder reached twice, a loop, and a second name for one file.
    linkAt("Documents/again", home / "Pictures/Photos");
    linkAt("Pictures/Photos/loop", "..");
    h.folder("home/Music");
    ASSERT_EQ(::link(at("Documents/original.bin").c_str(), at("Music/hard.bin").c_str()), 0);
    // Downloads holds links to Documents and to Photos, which are listed as downloads in their own
    // right.
    linkAt("Downloads/to-documents", home / "Documents");
    linkAt("Downloads/to-work", home / "Pictures/Photos");

    ClutterScanner scanner(home);
    const CacheCategory duplicates = scanner.duplicates(1000);
    const CacheCategory downloads = scanner.downloads();
    std::set<std::string> listed;
    // With N hostile names the count is N in Documents, N in Desktop, the two originals and
    // hard.bin, so 2N + 3; none of them may come through the again link.
    for (const CleanItem& item : duplicates.items) {
        EXPECT_FALSE(item.path.starts_with(at("Documents/again"))) << item.path;
        listed.insert(item.path);
    }
    // Each file once, by its own path: the hostile copies, the originals and
    // the second name of one of them.
    EXPECT_EQ(listed.size(), 2 * hostileNames().size() + 3);

    // The user keeps the default ticks of duplicates and ticks everything in
    // Downloads.
    std::vector<CleanItem> items;
    for (const CleanItem& item : duplicates.items)
        if (item.selectedByDefault) items.push_back(item);
    const std::size_t tickedDuplicates = items.size();
    // Each item is copied, so ticking it leaves downloads.items unchanged for the counts below.
    for (CleanItem item : downloads.items) {
        item.selectedByDefault = true;
        items.push_back(item);
    }
    const std::string before = treeSnapshot(home);
    TrashManager trash = manager();
    const TrashOutcome outcome = trash.trash(items);

    // One copy of each content stays where it was.
    std::size_t keepers = 0;
    for (const CleanItem& item : duplicates.items) {
        // symlink_status counts a link that is still in place as present, whatever it points at.
        const bool present = fs::exists(fs::symlink_status(item.path));
        // A duplicate is gone exactly when it was ticked by default.
        EXPECT_NE(present, item.selectedByDefault) << item.path;
        keepers += present;
    }
    // One keeper for each content: the 'd' files and the 'e' files.
    EXPECT_EQ(keepers, 2u);
    // Every ticked duplicate and every download is moved, except the link to Documents, which is
    // refused as a top-level folder.
    EXPECT_EQ(outcome.moved.size(), tickedDuplicates + downloads.items.size() - 1);
    ASSERT_EQ(outcome.skipped.size(), 1u);
    EXPECT_EQ(outcome.skipped[0],
              (SkippedItem{at("Downloads/to-documents"), "top-level folder", Refusal::topLevelFolder}));
    // The link to Photos lands in .Trash as a link, and the loop inside Photos is left alone.
    EXPECT_TRUE(fs::is_symlink(home / ".Trash/to-work"));
    EXPECT_TRUE(fs::is_symlink(home / "Pictures/Photos/loop"));

    // undoLast puts back every moved item; the empty .Trash made by the first move is the only
    // difference left, so it is removed before the whole home is compared.
    EXPECT_EQ(trash.undoLast().restored, static_cast<int>(outcome.moved.size()));
    std::error_code ec;
    fs::remove(home / ".Trash", ec);  // made by the first move, empty again
    EXPECT_EQ(treeSnapshot(home), before);
}

}  // namespace
