/*
 * Tests how the threat scanner picks what to read: which folders each scan mode reaches in a fake
 * home and at the system root, how links among or as those places are handled, each mode's limits
 * and translated texts, the executables taken from a process listing, and archive unpacking into a
 * private work folder. The Targets fixture builds a home with a fixed set of folders and compares
 * ThreatTargets::folders against sorted lists of system paths and home paths. The Unpack fixture
 * records every program its runner is asked to start, so tests can check that archives unfold in
 * process. understatedZip builds a deflated archive whose headers understate the entry's inflated
 * size.
 */
#include "protection/ThreatTargets.h"

#include <cstdlib>

#include <gtest/gtest.h>
#include <zlib.h>

#include "base/FileIO.h"
#include "base/StopFlag.h"
#include "foundation/Localization.h"
#include "fixtures/FakeHome.h"
#include "support/RunningCopy.h"
#include "support/ScriptedRunner.h"
#include "support/StoredZip.h"
#include "support/TranslationCheck.h"

namespace {

namespace fs = std::filesystem;

// Turns home-relative paths into absolute paths under the fake home, keeping their order;
// {"Downloads"} gives home.path("Downloads").
std::vector<std::string> under(const FakeHome& home, std::initializer_list<const char*> relative) {
    std::vector<std::string> out;
    for (auto r : relative) out.push_back(home.path(r));
    return out;
}

class Targets : public ::testing::Test {
protected:
    FakeHome home;
    // Every folder any mode could reach is created, so a folder missing from an expectation was
    // left out by the mode's rules and not because it was absent.
    void SetUp() override {
        for (auto folder : {"Library/Application Support/Vendor", "Library/Application Support/AddressBook",
                            "Library/Application Support/Knowledge", "Library/LaunchAgents", "Library/Mail",
                            "Library/Mobile Documents", "Library/Containers", "Library/CloudStorage", "Downloads",
                            "Documents", "Desktop", "Applications"})
            home.folder(folder);
    }
    // The brace list follows the options in order: mode, two false flags, mail, a flag set only
    // when volumes is non-empty, skipICloud, then fullDisk. Listing goes through FileIO::names,
    // and the volume supplier returns the captured list.
    std::vector<std::string> folders(ScanMode mode, bool fullDisk, bool mail, bool skipICloud,
                                     std::vector<std::string> volumes = {}) {
        return ThreatTargets::folders({mode, false, false, mail, !volumes.empty(), skipICloud, fullDisk}, home.root(),
                                      [](const fs::path& f) { return FileIO::names(f); },
                                      [&] { return volumes; });
    }
};

TEST_F(Targets, ModesReachTheirFoldersAndLeaveGuardedPlacesOut) {
    // Joins the absolute system places with the home places and sorts them, so each comparison
    // expects ThreatTargets::folders to return its result sorted.
    auto expect = [](std::vector<std::string> absolute, std::vector<std::string> more) {
        absolute.insert(absolute.end(), more.begin(), more.end());
        std::sort(absolute.begin(), absolute.end());
        return absolute;
    };
    // Quick without Full Disk Access reaches only the Vendor folder of the home's Application
    // Support, not AddressBook, Knowledge or Downloads.
    EXPECT_EQ(folders(ScanMode::quick, false, true, false),
              expect({"/Library/Application Support"}, under(home, {"Library/Application Support/Vendor"})));
    EXPECT_EQ(folders(ScanMode::deep, false, true, false),
              expect({"/Applications", "/Library"},
                     under(home, {"Applications", "Library/Application Support/Vendor", "Library/LaunchAgents"})));
    // Balanced with Full Disk Access, no mail and iCloud skipped lists the whole home Application
    // Support, Containers and CloudStorage, but not Mail or Mobile Documents.
    EXPECT_EQ(folders(ScanMode::balanced, true, false, true),
              expect({"/Applications", "/Library"},
                     under(home, {"Applications", "Downloads", "Library/Application Support", "Library/LaunchAgents",
                                  "Library/Containers", "Library/CloudStorage"})));
    // Full Disk Access with mail adds Downloads, AddressBook, Knowledge and Mail to what quick
    // reaches.
    EXPECT_EQ(folders(ScanMode::quick, true, true, false),
              expect({"/Library/Application Support"},
                     under(home, {"Downloads", "Library/Application Support/Vendor",
                                  "Library/Application Support/AddressBook", "Library/Application Support/Knowledge",
                                  "Library/Mail"})));
    // A volume that repeats a place of the mode appears once: "/Library/Application Support" comes
    // from both the mode and the supplier, yet the expectation holds it a single time.
    EXPECT_EQ(folders(ScanMode::quick, false, false, false, {"/Volumes/USB", "/Library/Application Support"}),
              expect({"/Library/Application Support", "/Volumes/USB"},
                     under(home, {"Library/Application Support/Vendor"})));
}

// A link found among the places (to "/", to another home, to a file) is not
// a target: the scan is never led out of its places.
TEST_F(Targets, LinksAmongThePlacesAreNotFollowed) {
    // Three links: one inside a reached folder leading to the root, one leading to another folder
    // of the home, and one directly under Library.
    home.link("Library/Application Support/Shared", "/");
    home.link("Library/Application Support/Note", home / "Documents");
    home.link("Library/Elsewhere", "/");
    // Every mode is tried with and without Full Disk Access; SCOPED_TRACE names the combination in
    // any failure.
    for (auto mode : allScanModes)
        for (bool fullDisk : {false, true}) {
            SCOPED_TRACE(std::string(name(mode)) + (fullDisk ? " with Full Disk Access" : ""));
            // Substrings are checked, so no target may lie at or beneath any of the three link
            // paths.
            for (const auto& folder : folders(mode, fullDisk, false, false)) {
                EXPECT_EQ(folder.find("Shared"), std::string::npos);
                EXPECT_EQ(folder.find("Note"), std::string::npos);
                EXPECT_EQ(folder.find("Elsewhere"), std::string::npos);
            }
        }
}

// A place of the mode that is itself a link (Downloads moved to another disk
// and linked back) is read where its link leads, with the mode's rules for
// what lies in it; one that leads nowhere stays a target, which the scan
// then names as not read.
TEST(ThreatTargetsLinks, APlaceThatIsALinkIsReadWhereItLeads) {
    // what labels the case in the trace; place is the home-relative path replaced by a link to
    // Moved; every path in in must be a target and none in out.
    struct Case {
        const char* what;
        ScanMode mode;
        bool fullDisk;
        const char* place;
        std::vector<std::string> in;
        std::vector<std::string> out;
    };
    // In the quick Application Support case the link leads to Moved, so Moved/Vendor is read while
    // Moved/AddressBook stays out as quick leaves AddressBook out. In the last case Moved is never
    // made, so the link dangles and Downloads itself stays a target.
    const Case cases[] = {
        {"Downloads", ScanMode::quick, true, "Downloads", {"Moved"}, {"Downloads"}},
        {"Application Support, quick", ScanMode::quick, false, "Library/Application Support", {"Moved/Vendor"},
         {"Moved/AddressBook", "Library/Application Support/Vendor"}},
        {"Application Support, balanced", ScanMode::balanced, false, "Library/Application Support",
         {"Moved/Vendor", "Library/LaunchAgents"}, {"Moved/AddressBook", "Library/Application Support"}},
        {"Application Support, with Full Disk Access", ScanMode::deep, true, "Library/Application Support",
         {"Moved"}, {"Library/Application Support"}},
        {"Documents", ScanMode::deep, true, "Documents", {"Moved"}, {"Documents"}},
        {"Downloads leading nowhere", ScanMode::quick, true, "Downloads", {"Downloads"}, {"Moved"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHome home;
        home.folder("Library/LaunchAgents");
        // The dangling case skips creating Moved, so the link made below points at nothing.
        if (c.what != std::string("Downloads leading nowhere")) {
            home.text("Moved/Vendor/agent", "");
            home.folder("Moved/AddressBook");
        }
        home.link(c.place, home / "Moved");
        // Uses the two-argument form, without the listing and volume functions the fixture above
        // passes.
        const auto found = ThreatTargets::folders({c.mode, false, false, false, false, true, c.fullDisk}, home.root());
        // Compares against absolute paths under this case's own home.
        const auto has = [&](const std::string& relative) {
            return std::find(found.begin(), found.end(), home.path(relative)) != found.end();
        };
        for (const auto& path : c.in) EXPECT_TRUE(has(path)) << path;
        for (const auto& path : c.out) EXPECT_FALSE(has(path)) << path;
    }
}

TEST(ThreatTargetsModes, CarryTheirLimitsNamesAndTranslations) {
    // Limits grow with depth: 300 for quick, 900 for balanced, 1800 for deep.
    EXPECT_EQ(ThreatTargets::timeLimit(ScanMode::quick), 300);
    EXPECT_EQ(ThreatTargets::timeLimit(ScanMode::balanced), 900);
    EXPECT_EQ(ThreatTargets::timeLimit(ScanMode::deep), 1800);
    EXPECT_EQ(scanMode("balanced"), ScanMode::balanced);
    // Mode names parse case-sensitively, so "Deep" is not a mode.
    EXPECT_EQ(scanMode("Deep"), std::nullopt);
    EXPECT_EQ(ThreatTargets::guarded().size(), 27u);
    // Four texts for each of the three modes give 12, plus the process label and the
    // blocked-developer text give the 14 that must be translated in every table language.
    auto texts = [] {
        std::vector<std::string> out;
        for (auto mode : allScanModes)
            for (auto text : {title(mode), speed(mode), depth(mode), purpose(mode)}) out.push_back(text);
        // A single path yields one entry whose label, the map's second value, is the translatable
        // text.
        out.push_back(ThreatTargets::processes("/Applications/A.app/Contents/MacOS/A").begin()->second);
        out.push_back(T("Blocked developer", "차단된 개발자"));
        return out;
    };
    EXPECT_EQ(expectTranslatedInEveryTableLanguage(texts).size(), 14u);
    // Clears any forced language so later tests see the default.
    Lang::setForced(std::nullopt);
}

TEST(ThreatTargetsProcesses, KeepsTheExecutablesOutsideTheSystem) {
    // Captured from "ps -axo comm=" on a Mac, trimmed.
    const char* captured =
        "/sbin/launchd\n"
        "/usr/libexec/logd\n"
        "/System/Library/CoreServices/loginwindow.app/Contents/MacOS/loginwindow\n"
        "/usr/sbin/bluetoothd\n"
        "/Library/Application Support/Vendor/Agent.app/Contents/MacOS/Agent\n"
        "  /Applications/Safe Notes.app/Contents/MacOS/Safe Notes\t\n"
        "/Users/ana/Library/Application Support/.hidden/updater\n"
        "/bin/zsh\n"
        "-zsh\n"
        "(launchd)\n"
        "\n"
        "/Applications/Safe Notes.app/Contents/MacOS/Safe Notes\n";
    // Only the three paths outside the system remain: entries under /sbin, /usr, /System and /bin
    // are dropped, as are "-zsh", "(launchd)" and the empty line. Surrounding spaces and the tab
    // are trimmed, the repeated Safe Notes line yields one entry, and each label is "Running: "
    // plus the last path component.
    const std::map<std::string, std::string> expected = {
        {"/Library/Application Support/Vendor/Agent.app/Contents/MacOS/Agent", "Running: Agent"},
        {"/Applications/Safe Notes.app/Contents/MacOS/Safe Notes", "Running: Safe Notes"},
        {"/Users/ana/Library/Application Support/.hidden/updater", "Running: updater"}};
    EXPECT_EQ(ThreatTargets::processes(captured), expected);
}

// A program started from a path that holds line feeds is one target, by its
// whole path: its lines never become targets of their own.
TEST(ThreatTargetsProcesses, ARunningProgramIsOneTargetWhateverItsPathHolds) {
    // The program's path holds line feeds, and its middle line is an absolute path to a real
    // folder in this home, so splitting the listing by line would report that folder as a target.
    FakeHome home;
    // "<root>/a⏎<root>/target⏎/sleep": its middle line would name a folder.
    const std::string inner = home.root().relative_path().string();
    const std::string program = home.path("a\n/" + inner + "/target\n/sleep");
    home.folder("target");
    // The test needs the program running and stops here if RunningCopy reports false.
    const RunningCopy running(program);
    ASSERT_TRUE(running);

    std::vector<std::string> mine;
    // Reads the live process list, keeping only entries under this home, which must be exactly the
    // whole program path.
    for (const auto& [path, label] : ThreatTargets::processes(Environment::standard()))
        if (path.find(home.root().string()) != std::string::npos) mine.push_back(path);
    EXPECT_EQ(mine, std::vector<std::string>{program});
}

// A zip archive of stored entries, a `link` entry as a symbolic link.
std::string zip(const std::vector<ZipEntry>& entries) { return storedZip(entries); }

class Unpack : public ::testing::Test {
protected:
    FakeHome home;
    std::vector<std::string> programs;
    // Wraps the shell runners: each call logs "path firstArgument" into programs and then runs
    // with the same timeout and stop flag.
    Environment::RunnerFor recording() {
        return answering([this](const std::string& path, const std::vector<std::string>& args, double timeout,
                                const std::shared_ptr<StopFlag>& stop) {
            programs.push_back(path + " " + args.front());
            return Environment::shellRunners()(timeout, stop)->run(path, args);
        });
    }
};

// One deflated entry of `inflated` zero bytes whose headers say it holds
// `declared` bytes.
std::string understatedZip(const std::string& name, std::size_t inflated, std::uint32_t declared) {
    // Built by hand with zlib so the sizes in the headers can differ from what the entry inflates
    // to.
    z_stream z{};
    // Negative window bits give raw deflate without the zlib wrapper, as zip entries carry it;
    // level 9.
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    // One mebibyte of zeros is reused as input for every chunk, so memory stays bounded while
    // inflated reaches 64 MiB.
    const std::string zeros(1 << 20, '\0');
    std::string packed;
    char buffer[1 << 16];
    // The CRC covers every inflated byte, accumulated chunk by chunk.
    uLong crc = crc32(0, nullptr, 0);
    for (std::size_t left = inflated; ;) {
        const std::size_t now = std::min(left, zeros.size());
        left -= now;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(now));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        z.avail_in = static_cast<uInt>(now);
        // Z_FINISH goes with the last chunk only; 64 MiB in 1 MiB chunks makes 64 passes with the
        // 64th finishing, and inflated 0 finishes on the first pass.
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        // Output is drained while deflate fills the whole buffer, since a full buffer means more
        // output may be pending.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            packed.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0);
        if (left == 0) break;
    }
    deflateEnd(&z);
    // Writes the low bytes of value in little-endian order, as zip headers store them.
    auto put = [](std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
    };
    const auto packedSize = static_cast<std::uint32_t>(packed.size());
    const auto nameSize = static_cast<std::uint32_t>(name.size());
    std::string zip;
    // Local header: signature, version 20, no flags, method 8 (deflate), zero time and date, then
    // the CRC, the true packed size and the understated declared size.
    put(zip, 0x04034b50, 4), put(zip, 20, 2), put(zip, 0, 2), put(zip, 8, 2), put(zip, 0, 2), put(zip, 0, 2);
    put(zip, static_cast<std::uint32_t>(crc), 4), put(zip, packedSize, 4), put(zip, declared, 4);
    put(zip, nameSize, 2), put(zip, 0, 2);
    zip += name + packed;
    const auto directoryAt = static_cast<std::uint32_t>(zip.size());
    std::string directory;
    // The central directory entry repeats the same CRC, sizes and name, so both headers agree on
    // the false size.
    put(directory, 0x02014b50, 4), put(directory, 0x0314, 2), put(directory, 20, 2), put(directory, 0, 2);
    put(directory, 8, 2), put(directory, 0, 2), put(directory, 0, 2), put(directory, static_cast<std::uint32_t>(crc), 4);
    put(directory, packedSize, 4), put(directory, declared, 4), put(directory, nameSize, 2);
    put(directory, 0, 2), put(directory, 0, 2), put(directory, 0, 2), put(directory, 0, 2);
    // External attributes carry a Unix regular-file mode 0644 in their high 16 bits.
    put(directory, 0100644u << 16, 4), put(directory, 0, 4);
    directory += name;
    zip += directory;
    // End record: one entry on this disk and one in all, then the directory's size and offset.
    put(zip, 0x06054b50, 4), put(zip, 0, 2), put(zip, 0, 2), put(zip, 1, 2), put(zip, 1, 2);
    put(zip, static_cast<std::uint32_t>(directory.size()), 4), put(zip, directoryAt, 4), put(zip, 0, 2);
    return zip;
}

// An archive whose headers declare a thousand bytes but that inflates far
// beyond the budget is refused the moment the budget is passed, not after it
// has filled the disk.
TEST_F(Unpack, AnArchiveThatUnderstatesItsSizeStopsAtTheBudget) {
    // A 1 MiB budget against an entry that inflates to 64 MiB but declares 1000 bytes; zeros
    // compress so well that the archive stays under 200000 bytes.
    const std::int64_t budget = 1 << 20;
    const auto archive = home.text("in/liar.zip", understatedZip("big.bin", 64u << 20, 1000));
    ASSERT_LT(fs::file_size(archive), 200'000u);
    const auto into = home.folder("out");
    // {budget, 10} pairs a byte budget with an entry limit, as the {200, 2} case in the last test
    // shows.
    const auto done = ThreatTargets::extract(archive, into, {budget, 10});
    EXPECT_TRUE(done.refused);
    EXPECT_LE(done.bytes, budget);
    // Whatever was written of the entry stays at or under the budget.
    EXPECT_LE(static_cast<std::int64_t>(fs::file_size(into / "big.bin")), budget);
    // Through unpack, the same refused archive yields no extracted path.
    EXPECT_TRUE(ThreatTargets::unpack({home.path("in")}, true, false, 1 << 20, recording(), nullptr, {budget, 10})
                    .paths.empty());
    // The same archive inside the budget unfolds whole.
    const auto fits = home.text("fits/small.zip", understatedZip("small.bin", 4096, 4096));
    // Declared and inflated sizes both 4096, well within the budget, so the entry unfolds whole.
    const auto whole = ThreatTargets::extract(fits, home.folder("whole"), {budget, 10});
    EXPECT_FALSE(whole.refused);
    EXPECT_EQ(whole.bytes, 4096);
    EXPECT_EQ(fs::file_size(home / "whole/small.bin"), 4096u);
}

TEST_F(Unpack, ExtractsPlainArchivesPrivatelyAndRemovesThemOnClose) {
    // Of all these only Good.ZIP may unfold: its extension is matched case-insensitively, while
    // entries escaping upward, absolute entries, link entries, empty, corrupt and non-zip files,
    // the disk image and the linked archive all yield nothing.
    home.text("Downloads/Good.ZIP", zip({{"dir/", ""}, {"dir/a.txt", "marker"}}));
    home.text("Downloads/escape.zip", zip({{"../../outside.txt", "x"}}));
    home.text("Downloads/absolute.zip", zip({{"/tmp/abs.txt", "x"}}));
    home.text("Downloads/link.zip", zip({{"l", "/etc/passwd", true}}));
    home.text("Downloads/empty.zip", "");
    home.text("Downloads/image.dmg", "not an image here");
    home.text("Downloads/exact.zip", std::string(4096, 'z'));
    home.text("Downloads/broken.zip", "not a zip");
    // A link is not followed out of the folder, to another user's archive say.
    home.text("elsewhere/Other.zip", zip({{"b.txt", "marker"}}));
    home.link("Downloads/Linked.zip", home / "elsewhere/Other.zip");
    auto unpacked = ThreatTargets::unpack({home.path("Downloads")}, true, true, 4096, recording());
    ASSERT_EQ(unpacked.paths.size(), 1u);
    const fs::path out = unpacked.paths.front();
    EXPECT_EQ(FileIO::read(out / "dir/a.txt"), "marker");
    // owners maps each extracted folder back to the archive it came from.
    EXPECT_EQ(unpacked.owners, (std::map<std::string, std::string>{{out.string(), home.path("Downloads/Good.ZIP")}}));
    EXPECT_FALSE(fs::exists(home.root().parent_path() / "outside.txt"));
    // The folder holding the extracted copy is readable by its owner only.
    struct stat st;
    ASSERT_EQ(::stat(out.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Archives unfold in the process; no disk-image tool here.
    EXPECT_TRUE(programs.empty());
    unpacked.close();
    EXPECT_FALSE(fs::exists(out.parent_path()));
}

// Entries nest no deeper than the removal of the work folder reaches, so
// that close() always leaves nothing behind.
TEST_F(Unpack, RefusesEntriesDeeperThanRemovalReachesAndLeavesNothingOnClose) {
    // nested(3) gives "d/d/d/", three folder levels.
    auto nested = [](int folders) {
        std::string name;
        for (int i = 0; i < folders; ++i) name += "d/";
        return name;
    };
    // An entry may reach two levels below FileIO::deepestLevel; each case one level further must
    // be refused.
    const int deepest = FileIO::deepestLevel - 2;
    struct Case {
        const char* name;
        std::string entry;
        bool extracted;
    };
    const Case cases[] = {
        {"file at the deepest level", nested(deepest) + "f.txt", true},
        {"file one level deeper", nested(deepest + 1) + "f.txt", false},
        {"folder at the deepest level", nested(deepest), true},
        {"folder one level deeper", nested(deepest + 1), false},
        {"three hundred folders", nested(300) + "f.txt", false},
    };
    // The work folder is made in a temporary folder of this test's own.
    const fs::path temporary = home.folder("tmp");
    // TMPDIR is saved and pointed at this test's folder so the work folder lands where its
    // emptiness can be checked; it is restored, or unset if it was unset, at the end.
    const char* const kept = std::getenv("TMPDIR");
    const std::string before = kept ? kept : "";
    ::setenv("TMPDIR", temporary.c_str(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same archive; a folder entry, ending in '/', carries no
        // content.
        home.text("in/nested.zip", zip({{c.entry, c.entry.ends_with('/') ? "" : "deep"}}));
        auto unpacked = ThreatTargets::unpack({home.path("in")}, true, false, 1 << 20, recording());
        EXPECT_EQ(unpacked.paths.size(), c.extracted ? 1u : 0u);
        unpacked.close();
        // After close the temporary folder is empty whether or not the entry was accepted.
        EXPECT_TRUE(fs::is_empty(temporary));
    }
    kept ? ::setenv("TMPDIR", before.c_str(), 1) : ::unsetenv("TMPDIR");
}

TEST_F(Unpack, RefusesArchivesBeyondItsBoundsAndStopsWhenAsked) {
    home.text("in/many.zip", zip({{"a", "1"}, {"b", "2"}, {"c", "3"}}));
    home.text("in/big.zip", zip({{"a", std::string(300, 'x')}}));
    // many.zip's three entries exceed the limit of two and big.zip's 300 bytes exceed 200, so
    // neither unfolds.
    auto unpacked = ThreatTargets::unpack({home.path("in")}, true, false, 1 << 20, recording(), nullptr, {200, 2});
    EXPECT_TRUE(unpacked.paths.empty());

    auto stop = std::make_shared<StopFlag>();
    // A flag stopped before the call yields no paths and starts no program.
    stop->stop();
    programs.clear();
    unpacked = ThreatTargets::unpack({home.path("in")}, true, false, 1 << 20, recording(), stop);
    EXPECT_TRUE(unpacked.paths.empty());
    EXPECT_TRUE(programs.empty());

    std::string work;
    {
        auto kept = ThreatTargets::unpack({home.path("in")}, true, false, 1 << 20, recording());
        ASSERT_EQ(kept.paths.size(), 2u);
        work = fs::path(kept.paths.front()).parent_path();
    }
    EXPECT_FALSE(fs::exists(work));
    // With the first flag false nothing unfolds, even from the archives that unfolded above.
    EXPECT_TRUE(ThreatTargets::unpack({home.path("in")}, false, false, 1 << 20, recording()).paths.empty());
}

}  // namespace
