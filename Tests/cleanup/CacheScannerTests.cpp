/*
 * Runs the full junk scan over a throwaway home, system root, per-user cache folder and document
 * version store built by the fixture. It checks the eleven categories returned: their order,
 * localized titles and texts, and each row's label, group, tick and kind in largest-first order.
 * It also checks notes, sizes, and the unreadable and left-out markers. Further tests single out
 * the stop flag, consent folders the scanner is told to leave out, unlistable folders, bundled
 * cleanup rules, and the smaller probes the scan is built from. Language is forced to English
 * around each test.
 */
#include "cleanup/CacheScanner.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "JunkFixture.h"
#include "cleanup/CleanupPaths.h"
#include "foundation/Localization.h"
#include "base/StopFlag.h"
#include "platform/DocumentVersions.h"
#include "support/Unprivileged.h"
#include "support/ByteUnits.h"

namespace fs = std::filesystem;

namespace {

// Threshold for the large-files category, the 100 MB named in its English text.
constexpr std::int64_t largeFrom = 100'000'000;
constexpr std::int64_t movieBytes = 150'000'000;

class JunkScanTest : public ::testing::Test {
protected:
    void SetUp() override { Lang::setForced("en"); }
    void TearDown() override { Lang::setForced(std::nullopt); }

    // A home folder with something in every category, each entry of its own
    // size so that the largest-first order is fixed.
    void buildMacHome() {
        auto f = [&](const std::string& path, std::int64_t kib) { h.file("home/" + path, kib * KiB); };
        f("Library/Caches/com.spotify.client/data", 40);
        f("Library/Caches/Homebrew/bottle", 8);
        // The entry deep/er is claimed by a devtools rule, so it is listed under devtools as er,
        // while deep itself stays a caches row.
        f("Library/Caches/deep/er/f", 24);
        f("Library/Caches/com.apple.dt.Xcode/f", 16);
        // An empty file yields no row, while the hidden entry below does get one.
        f("Library/Caches/empty.txt", 0);
        f("Library/Caches/.hidden", 4);
        // Logs are listed per top-level entry, so the DiagnosticReports folder is a single row.
        f("Library/Logs/DiagnosticReports/a.crash", 8);
        f("Library/Logs/app.log", 4);

        // Of the containers, only com.app.one gives a row: the hidden one is skipped, and
        // com.app.none has no Caches folder.
        f("Library/Containers/com.app.one/Data/Library/Caches/f", 8);
        f("Library/Containers/.hidden/Data/Library/Caches/f", 8);
        h.folder("home/Library/Containers/com.app.none/Data");
        // Electron caches are labelled as app · folder; the Claude cache is routed to the aitools
        // category instead.
        f("Library/Application Support/Slack/Cache/f", 12);
        f("Library/Application Support/Slack/GPUCache/f", 4);
        f("Library/Application Support/Claude/Cache/f", 20);
        f("Library/Application Support/Spotify/PersistentCache/f", 28);
        f("Dropbox/.dropbox.cache/f", 36);
        // In the per-user macOS cache, com.apple. entries are skipped and org.app is listed.
        h.file("darwin/com.apple.foo/f", 4 * KiB);
        h.file("darwin/org.app/f", 44 * KiB);
        // Entries matched by the bundled test rules. one-label gets the label Only one, a note and
        // an unticked log row. three-labels takes the current language's label, no-label falls
        // back to its name in group G, and Gone/g yields no row at all.
        f("Library/Rules/one-label", 52);
        f("Library/Rules/three-labels", 56);
        f("Library/Rules/no-label/f", 60);
        f("Library/Rules/kids/k1", 68);
        f("Library/Adopted/a1", 72);
        f("Library/Gone/g", 72);
        // Listed as Download history (Quarantine log) under System logs.
        f("Library/Preferences/com.apple.LaunchServices.QuarantineEventsV2", 76);
        h.text("home/Library/Preferences/broken.plist", "not a property list");
        h.text("home/Library/Preferences/good.plist",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict/></plist>\n");
        // As with the per-user cache, com.apple. and hidden entries under the root's Caches are
        // skipped.
        h.file("root/Library/Caches/com.apple.x/f", 4 * KiB);
        h.file("root/Library/Caches/.dot/f", 4 * KiB);
        h.file("root/Library/Caches/org.sys/f", 80 * KiB);
        h.file("root/Library/Logs/install.log", 88 * KiB);
        h.file("root/private/var/log/system.log", 92 * KiB);
        // A deleted user's home folder is listed unticked, with a note.
        h.file("root/Users/Deleted Users/olduser/f", 96 * KiB);
        // The version store stub returns two stored versions for Report.pages and none for
        // anything else. The resulting row's path is prefixed with versions:, and its bytes add up
        // both versions.
        const fs::path report = h.file("home/Documents/Report.pages", 4 * KiB);
        const std::vector<fs::path> versions = {h.file("store/v1", 104 * KiB), h.file("store/v2", 104 * KiB)};
        h.versions = DocumentVersions::Store{
            [=](const fs::path& doc) { return doc == report ? versions : std::vector<fs::path>{}; }, {}};

        // DerivedData folders are ticked and simulator devices unticked; the device_set.plist file
        // beside the devices yields no row.
        f("Library/Developer/Xcode/DerivedData/MyApp-abc/f", 20);
        f("Library/Developer/Xcode/DerivedData/ModuleCache.noindex/f", 8);
        f("Library/Developer/CoreSimulator/Devices/ABC-123/f", 4);
        f("Library/Developer/CoreSimulator/Devices/device_set.plist", 4);

        // The only backup is also the newest, so it stays unticked with the latest-backup note,
        // labelled by its Device Name string.
        f("Library/Application Support/MobileSync/Backup/dev1/f", 8);
        h.text("home/Library/Application Support/MobileSync/Backup/dev1/Info.plist",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>Device Name</key><string>Anna's iPhone</string></dict></plist>\n");
        // The Mail container's download folder gives the row Opened attachments, without the
        // older-Mail wording.
        f("Library/Containers/com.apple.mail/Data/Library/Mail Downloads/f", 8);
        f(".npm/_cacache/f", 4);
        // The link marks 2.0.14 as the version in use, so it is kept even though 2.1.0 is newer;
        // the other two are listed as old versions.
        f(".local/share/claude/versions/2.0.9", 8);
        f(".local/share/claude/versions/2.0.14", 12);
        f(".local/share/claude/versions/2.1.0", 16);
        h.link("home/.local/bin/claude", "../share/claude/versions/2.0.14");
        // Model and dataset folders are listed unticked, and the loose version.txt gives no row.
        f(".cache/huggingface/hub/models--x/f", 32);
        f(".cache/huggingface/hub/datasets--y/f", 4);
        f(".cache/huggingface/hub/version.txt", 4);

        // Installers include a .mpkg folder on the Desktop; archive.zip is not an installer.
        h.file("home/Downloads/Big.dmg", movieBytes);
        f("Downloads/app.pkg", 4);
        f("Downloads/archive.zip", 4);
        f("Desktop/Tool.mpkg/f", 4);
        h.file("home/Movies/film.mov", movieBytes);

        // Home Trash entries are rows of their own. An external volume's per-user Trashes folder
        // is one row named after the volume. The volume Other has no Trashes folder and gives
        // nothing.
        f(".Trash/old.txt", 4);
        h.file("root/Volumes/USB/.Trashes/" + std::to_string(::getuid()) + "/junk", 8 * KiB);
        h.folder("root/Volumes/Other");
    }

    JunkHome h;
};

// On an empty home, every category is empty, readable and has nothing left out; only trash is
// report-only.
TEST_F(JunkScanTest, EmptyHomeGivesElevenEmptyCategoriesWithTheirTexts) {
    struct Case {
        const char* id;
        const char* en;
        const char* ko;
        const char* detailEn;
        const char* detailKo;
    };
    const Case cases[] = {
        {"caches", "App caches", "앱 캐시",
         "Files apps keep so they open and load faster. They pile up with every app you use and are rarely "
         "trimmed. Removing them is safe: apps build them again when needed.",
         "앱이 더 빨리 열리고 불러오려고 보관하는 파일입니다. 쓰는 앱마다 쌓이고 거의 줄어들지 않습니다. 지워도 "
         "안전합니다. 필요하면 앱이 다시 만듭니다."},
        {"logs", "App logs", "앱 로그",
         "Records apps write while they run. They grow every day and old ones are rarely read. Unless you are "
         "reporting a problem right now, they are safe to remove.",
         "앱이 실행 중에 남기는 기록입니다. 매일 늘어나고 오래된 기록은 거의 읽히지 않습니다. 지금 문제를 "
         "신고하는 중이 아니라면 지워도 안전합니다."},
        {"system", "System caches and logs", "시스템 캐시와 로그",
         "Caches inside sandboxed and Electron apps, the per-user macOS cache, the download history log and "
         "preference files that no longer open. Apps rebuild what they need.",
         "샌드박스·Electron 앱 안의 캐시, macOS 사용자별 캐시, 다운로드 기록 로그, 더는 열리지 않는 환경설정 "
         "파일입니다. 앱이 필요한 것을 다시 만듭니다."},
        {"xcode", "Xcode", "Xcode",
         "Build output, device support files and simulator caches. Xcode makes them again on the next build or "
         "device connection.",
         "빌드 결과물, 기기 지원 파일, 시뮬레이터 캐시입니다. 다음 빌드나 기기 연결 때 Xcode가 다시 만듭니다."},
        {"backups", "iOS device backups", "iOS 기기 백업",
         "Backups of iPhones and iPads made on this Mac. Older ones are ticked; the newest stays unticked.",
         "이 맥에서 만든 iPhone·iPad 백업입니다. 오래된 것만 선택하고 가장 최근 것은 선택하지 않습니다."},
        {"mail", "Mail attachments", "메일 첨부파일",
         "Copies of attachments you opened. The originals stay in your mail; Mail downloads them again when you "
         "open the message.",
         "열어 본 첨부파일의 사본입니다. 원본은 메일에 남아 있고, 메시지를 열면 Mail이 다시 내려받습니다."},
        {"devtools", "Developer tools", "개발 도구",
         "Download and build caches of package managers. They fill again as you install and build.",
         "패키지 관리자의 다운로드·빌드 캐시입니다. 설치하고 빌드하면 다시 채워집니다."},
        {"aitools", "AI tools", "AI 도구",
         "Caches, logs and old versions of AI coding tools. Conversations, sign-ins and settings are never "
         "listed. Models are listed but not ticked.",
         "AI 코딩 도구의 캐시, 로그, 이전 버전입니다. 대화 기록, 로그인 정보, 설정은 목록에 넣지 않습니다. "
         "모델은 보여 주되 선택하지 않습니다."},
        {"installers", "Disk images and installers", "디스크 이미지와 설치 파일",
         "Files ending in .dmg or .pkg in Downloads and on the Desktop. Not ticked: check that the app is "
         "installed first.",
         "다운로드와 데스크탑의 .dmg, .pkg 파일입니다. 선택하지 않은 상태로 보여 드립니다. 앱을 설치했는지 "
         "먼저 확인하세요."},
        {"large", "Large files", "큰 파일",
         "Files of 100 MB or more in your home folder. Not ticked: these are your own files.",
         "홈 폴더의 100MB 이상 파일입니다. 내 파일이므로 선택하지 않은 상태로 보여 드립니다."},
        {"trash", "Trash Bins", "휴지통", "Emptying cannot be undone.", "비우면 되돌릴 수 없습니다."},
    };
    // Each language gets its own scan with that language forced.
    for (bool korean : {false, true}) {
        Lang::setForced(korean ? "ko" : "en");
        auto categories = h.scanner().scan(largeFrom);
        ASSERT_EQ(categories.size(), std::size(cases));
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const auto& c = categories[i];
            EXPECT_EQ(c.id, cases[i].id);
            EXPECT_EQ(c.title, korean ? cases[i].ko : cases[i].en);
            EXPECT_EQ(c.detail, korean ? cases[i].detailKo : cases[i].detailEn);
            EXPECT_TRUE(c.items.empty()) << c.id;
            EXPECT_FALSE(c.unreadable) << c.id;
            EXPECT_EQ(c.reportOnly, c.id == "trash");
            EXPECT_TRUE(c.leftOut.empty());
        }
    }
}

TEST_F(JunkScanTest, ScansAMacShapedHome) {
    buildMacHome();
    auto categories = h.scanner().scan(largeFrom);

    struct Case {
        const char* id;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"caches",
         {"com.spotify.client | - | ticked | cache", "deep | - | ticked | cache",
          "com.apple.dt.Xcode | - | ticked | cache", ".hidden | - | ticked | cache"}},
        {"logs", {"DiagnosticReports | - | ticked | log", "app.log | - | ticked | log"}},
        {"system",
         {"Report.pages | Document versions | unticked | other", "olduser | Deleted users | unticked | cache",
          "system.log | All users | ticked | log", "install.log | All users | ticked | log",
          "org.sys | All users | ticked | cache", "Download history (Quarantine log) | System logs | ticked | log",
          "a1 | Adopted group | unticked | other", "k1 | - | ticked | cache", "no-label | G | ticked | cache",
          "English |  | ticked | cache", "Only one | Rule group | unticked | log",
          "org.app | macOS per-user cache | ticked | cache", "Sync cache | Dropbox | ticked | cache",
          "Streaming cache | Spotify | ticked | cache", "Slack · Cache | Electron app caches | ticked | cache",
          "com.app.one | Sandboxed app caches | ticked | cache",
          "Slack · GPUCache | Electron app caches | ticked | cache",
          "broken.plist | Broken preferences | ticked | preferences"}},
        {"xcode",
         {"MyApp-abc | Derived data | ticked | cache", "Xcode cache | Xcode | ticked | cache",
          "ModuleCache.noindex | Derived data | ticked | cache", "ABC-123 | Simulator devices | unticked | other"}},
        {"backups", {"Anna's iPhone | Device backups | unticked | other"}},
        {"mail", {"Opened attachments | Mail | ticked | cache"}},
        {"devtools",
         {"er | Deep | ticked | cache", "Homebrew downloads | Homebrew | ticked | cache",
          "npm cache | npm | ticked | cache"}},
        {"aitools",
         {"models--x | Hugging Face models | unticked | other", "Claude app cache | Claude | ticked | cache",
          "2.1.0 | Claude Code, old versions | ticked | other", "2.0.9 | Claude Code, old versions | ticked | other",
          "datasets--y | Hugging Face models | unticked | other"}},
        {"installers",
         {"Big.dmg | Downloads | unticked | other", "Tool.mpkg | Desktop | unticked | other",
          "app.pkg | Downloads | unticked | other"}},
        {"large", {"film.mov | ~/Movies | unticked | other"}},
        {"trash", {"USB | External drives | unticked | other", "old.txt | - | unticked | other"}},
    };
    ASSERT_EQ(categories.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(categories[i].id, cases[i].id);
        EXPECT_EQ(rows(categories[i].items), cases[i].rows) << cases[i].id;
        EXPECT_FALSE(categories[i].unreadable) << cases[i].id;
    }

    const auto& system = categoryOf(categories, "system");
    // The versions row leads the system category. Its bytes are twice one version's allocated
    // size, since both versions are 104 KiB.
    EXPECT_EQ(system.items.front().path, "versions:" + h.path("home/Documents/Report.pages"));
    EXPECT_EQ(system.items.front().bytes, 2 * allocatedSize(h / "store/v1"));
    EXPECT_EQ(system.items.front().note, "2 older versions. A copy of each goes to the Trash first.");
    const auto& olduser = system.items[1];
    EXPECT_EQ(olduser.path, h.path("root/Users/Deleted Users/olduser"));
    EXPECT_EQ(olduser.note, "The home folder of a user account that was deleted.");
    // Index 10 is the Only one rule row, which carries the rule's note.
    EXPECT_EQ(system.items[10].note, "Rule note");

    const auto& caches = categoryOf(categories, "caches");
    // A folder entry's bytes are its own allocated size plus that of the file inside it.
    EXPECT_EQ(caches.items[0].bytes, allocatedSize(h / "home/Library/Caches/com.spotify.client") +
                                         allocatedSize(h / "home/Library/Caches/com.spotify.client/data"));
    // Every caches row is ticked, so the default total equals the whole total.
    EXPECT_EQ(caches.bytes(), caches.defaultBytes());

    const auto& backups = categoryOf(categories, "backups");
    EXPECT_EQ(backups.items[0].note, "The latest backup. Without it you will not be able to restore this device.");
    EXPECT_TRUE(backups.items[0].lastUsed.has_value());

    const auto& aitools = categoryOf(categories, "aitools");
    EXPECT_EQ(aitools.items[0].note, "A model you downloaded. Anything that uses it has to download it again.");

    const auto& large = categoryOf(categories, "large");
    EXPECT_GE(large.items[0].bytes, movieBytes);
    EXPECT_EQ(large.items[0].path, h.path("home/Movies/film.mov"));

    const auto& trash = categoryOf(categories, "trash");
    EXPECT_EQ(trash.items[0].path, h.path("root/Volumes/USB/.Trashes/" + std::to_string(::getuid())));
    EXPECT_GT(trash.bytes(), 0);
    // Trash rows are unticked and the category is report-only, so nothing counts toward the
    // default total.
    EXPECT_EQ(trash.defaultBytes(), 0);
}

// The Trash measured alone is the scan's Trash category, and follows what
// arrives in the Trash afterwards.
TEST_F(JunkScanTest, TheTrashAloneIsMeasuredAsTheScanMeasuresIt) {
    buildMacHome();
    const CacheScanner scanner = h.scanner();
    const auto categories = scanner.scan(largeFrom);
    // trashBins() run alone returns a category equal to the scan's trash category. It is measured
    // on each call, so a file dropped into the home Trash later shows up as the largest row.
    EXPECT_EQ(scanner.trashBins(), categoryOf(categories, "trash"));
    h.file("home/.Trash/cleaned.log", 40 * KiB);
    const CacheCategory after = scanner.trashBins();
    EXPECT_EQ(rows(after.items), (std::vector<std::string>{"cleaned.log | - | unticked | other",
                                                           "USB | External drives | unticked | other",
                                                           "old.txt | - | unticked | other"}));
    EXPECT_TRUE(after.reportOnly);
}

TEST_F(JunkScanTest, StopRaisedBeforeTheScanKeepsOnlyWhatIgnoresTheStop) {
    buildMacHome();
    auto scanner = h.scanner();
    scanner.stop = std::make_shared<StopFlag>();
    // With the stop raised before the scan, broken preferences, backups, installers and the
    // external volume's Trash are still listed. Every other probe, including the home Trash,
    // yields nothing.
    scanner.stop->stop();
    auto categories = scanner.scan(largeFrom);

    struct Case {
        const char* id;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"caches", {}},
        {"logs", {}},
        {"system", {"broken.plist | Broken preferences | ticked | preferences"}},
        {"xcode", {}},
        {"backups", {"Anna's iPhone | Device backups | unticked | other"}},
        {"mail", {}},
        {"devtools", {}},
        {"aitools", {}},
        {"installers",
         {"Big.dmg | Downloads | unticked | other", "Tool.mpkg | Desktop | unticked | other",
          "app.pkg | Downloads | unticked | other"}},
        {"large", {}},
        {"trash", {"USB | External drives | unticked | other"}},
    };
    ASSERT_EQ(categories.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(categories[i].id, cases[i].id);
        EXPECT_EQ(rows(categories[i].items), cases[i].rows) << cases[i].id;
    }
}

TEST_F(JunkScanTest, LeftOutNamesTheConsentFoldersThatWereNotRead) {
    struct Case {
        std::set<std::string> leaveOut;
        std::vector<std::string> installers;
        std::vector<std::string> large;
    };
    // installers reports only Downloads and Desktop, in that order. large reports all three, in
    // the order Downloads, Desktop, Documents. Other categories report none.
    const Case cases[] = {
        {{}, {}, {}},
        {{"Documents", "Desktop", "Downloads"}, {"Downloads", "Desktop"}, {"Downloads", "Desktop", "Documents"}},
        {{"Documents"}, {}, {"Documents"}},
    };
    h.file("home/Desktop/Setup.dmg", 4 * KiB);
    for (const auto& c : cases) {
        auto scanner = h.scanner();
        scanner.leaveOut = c.leaveOut;
        // system = false turns off the system-wide probes for these scans.
        scanner.system = false;
        auto categories = scanner.scan(largeFrom);
        EXPECT_EQ(categoryOf(categories, "installers").leftOut, c.installers);
        EXPECT_EQ(categoryOf(categories, "large").leftOut, c.large);
        // Setup.dmg on the Desktop is the only installer, so installers is empty exactly when
        // Desktop is left out.
        EXPECT_EQ(categoryOf(categories, "installers").items.empty(), c.leaveOut.contains("Desktop"));
        for (const auto& category : categories) {
            if (category.id != "installers" && category.id != "large") {
                EXPECT_TRUE(category.leftOut.empty()) << category.id;
            }
        }
    }
}

TEST_F(JunkScanTest, UnlistableFoldersMarkTheirSourceUnreadable) {
    h.file("home/Library/Logs/app.log", 4 * KiB);
    h.file("home/Library/Developer/CoreSimulator/Devices/ABC-1/f", 4 * KiB);
    // Both folders lose all permissions. Run without privileges, the logs category comes back
    // empty and unreadable, and the third source of moreXcode is empty and unreadable.
    fs::permissions(h / "home/Library/Logs", fs::perms::none);
    fs::permissions(h / "home/Library/Developer/CoreSimulator/Devices", fs::perms::none);
    auto scanner = h.scanner();
    scanner.system = false;
    int status = runUnprivileged([&] {
        auto logs = categoryOf(scanner.scan(largeFrom), "logs");
        auto xcode = scanner.moreXcode();
        return logs.items.empty() && logs.unreadable && xcode.size() == 3 && xcode[2] == CacheSource{{}, true};
    });
    EXPECT_EQ(status, 0);
}

TEST_F(JunkScanTest, RuleTextsFollowTheLanguageButAdoptedGroupsDoNot) {
    Lang::setForced("ko");
    h.file("home/Library/Rules/one-label", 8 * KiB);
    h.file("home/Library/Rules/three-labels", 4 * KiB);
    h.file("home/Library/Adopted/a1", 12 * KiB);
    h.file("home/Library/Adopted single", 4 * KiB);
    auto scanner = h.scanner();
    // Under Korean, rule labels, groups and notes come from the rules' Korean texts, while the
    // adopted group keeps its own name. Adopted single is filed under elsewhere, though no rule
    // names that category, and an unknown category lists nothing.
    EXPECT_EQ(rows(scanner.listed("system")),
              (std::vector<std::string>{"Only one | 규칙 그룹 | unticked | log", "한국어 |  | ticked | cache",
                                        "a1 | Adopted group | unticked | other"}));
    EXPECT_EQ(scanner.listed("system")[0].items[0].note, "규칙 노트");
    // No rule of its own: only the adopted entry filed under it.
    EXPECT_EQ(rows(scanner.listed("elsewhere")),
              (std::vector<std::string>{"Adopted single | Single group | unticked | other"}));
    EXPECT_TRUE(scanner.listed("unknown").empty());
}

TEST_F(JunkScanTest, CacheFolderEntriesOfDevtoolsRulesAreLeftToDevtools) {
    // devInCaches lists the Caches entries that devtools rules claim, here Homebrew and deep/er. A
    // Homebrew folder in Caches then shows only under devtools.
    EXPECT_EQ(CacheScanner::devInCaches(CleanupPaths::bundled(testRuleFolder())), (std::vector<std::string>{"Homebrew", "deep/er"}));
    h.file("home/Library/Caches/Homebrew/bottle", 8 * KiB);
    auto categories = h.scanner().scan(largeFrom);
    EXPECT_TRUE(categoryOf(categories, "caches").items.empty());
    EXPECT_EQ(rows(categoryOf(categories, "devtools").items),
              (std::vector<std::string>{"Homebrew downloads | Homebrew | ticked | cache"}));
}

TEST_F(JunkScanTest, NewestClaudeVersionIsKeptWhenTheLinkIsMissing) {
    h.file("home/.local/share/claude/versions/2.0.9", 4 * KiB);
    h.file("home/.local/share/claude/versions/2.0.14", 4 * KiB);
    auto sources = h.scanner().aiTools();
    EXPECT_EQ(rows(sources), (std::vector<std::string>{"2.0.9 | Claude Code, old versions | ticked | other"}));
}

// The per-user macOS cache comes in through moreCaches only while system is on; turning system off
// also empties systemWide().
TEST_F(JunkScanTest, PerUserMacCacheOnlyWithSystemOn) {
    h.file("darwin/org.app/f", 4 * KiB);
    h.file("darwin/com.apple.x/f", 4 * KiB);
    auto scanner = h.scanner();
    EXPECT_EQ(rows(scanner.moreCaches()),
              (std::vector<std::string>{"org.app | macOS per-user cache | ticked | cache"}));
    scanner.system = false;
    EXPECT_TRUE(rows(scanner.moreCaches()).empty());
    EXPECT_TRUE(scanner.systemWide().empty());
}

// systemWide() returns four sources whether or not their folders exist. The second holds the
// root's Library/Logs, and the fourth, whose folder is absent, equals a default CacheSource.
TEST_F(JunkScanTest, SystemWideGivesOnePairPerRootEvenWhenMissing) {
    h.file("root/Library/Logs/install.log", 4 * KiB);
    auto sources = h.scanner().systemWide();
    ASSERT_EQ(sources.size(), 4u);
    EXPECT_EQ(rows(sources[1].items), (std::vector<std::string>{"install.log | All users | ticked | log"}));
    EXPECT_EQ(sources[3], CacheSource{});
}

}  // namespace
