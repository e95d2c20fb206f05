/*
 * Runs the model's Protection and Performance actions through the Actions fixture against a fake
 * home folder. Each test then checks what moved to the Trash and what the model's lists, notes,
 * undo state and activity log show afterwards, along with which sounds played. The async actions
 * return QCoro tasks, and every test runs them to completion with QCoro::waitFor before checking
 * anything. Helpers build threat matches and reports, block the Trash by putting a plain file at
 * its path, plant browser traces and write permission databases, so each failure path can be set
 * up on purpose. The localised notes are checked by forcing a language.
 */
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "ActionsFixture.h"
#include "base/FileIO.h"
#include "foundation/Localization.h"
#include "foundation/TrashJournal.h"
#include "support/AccessTable.h"

namespace fs = std::filesystem;

namespace {

// The family and source are fixed, so two matches differ only in rule, kind and path.
ThreatMatch match(std::string rule, ThreatKind kind, std::string path) {
    return ThreatMatch{std::move(rule), kind, "Family", "built-in", std::move(path), std::nullopt};
}

// A result with only an id and a status set, which is enough for the report to count passes and
// failures.
RuleResult result(std::string id, CheckStatus status) {
    RuleResult r;
    r.rule.id = std::move(id);
    r.status = status;
    return r;
}

// A report with one passing and one failing rule, and `matches` found.
HealthReport reportWith(std::vector<ThreatMatch> matches, const TextSet& ignored) {
    HealthReport report;
    report.results = {result("passes", CheckStatus::pass), result("fails", CheckStatus::fail)};
    ThreatScan scan;
    scan.matches = std::move(matches);
    // apply combines the scan and the ignored ids into the report; with "fails" ignored, only
    // threat matches can lower the score.
    report.apply(ignored, scan);
    return report;
}

// The English note expected after a successful threat move.
const std::string movedNote =
    "Moved to the Trash. A program that was already running stops when you restart the Mac.";

// Builds the English note for a refused move around the reason the guard gives.
std::string notMoved(const std::string& why) {
    return "Not moved: " + why +
           ". Choose Show in Finder and drag it to the Trash; Finder asks for an administrator's password if one is "
           "needed.";
}

// A regular file where the Trash folder should be: every move into it fails.
void blockTrash(const FakeHome& home) {
    // Removes any real Trash folder first so the plain file can take its path.
    fs::remove_all(home / ".Trash");
    std::ofstream(home / ".Trash") << "not a folder";
}

}  // namespace

TEST(ThreatRemoval, MovesTheFileAndDropsEveryMatchOfItFromTheReport) {
    Actions f;
    const std::string evil = f.home.file("Library/Application Support/Evil/agent", 8192).string();
    const std::string tool = f.home.file("Downloads/tool", 10).string();
    const TextSet ignored = {"fails"};
    // Two malware matches name the same file under different rules, so removing the file through
    // either match must drop both.
    const std::vector<ThreatMatch> matches = {match("A", ThreatKind::malware, evil),
                                              match("T", ThreatKind::tool, tool),
                                              match("B", ThreatKind::malware, evil)};
    f.model->setIgnoredChecks(ignored);
    f.model->setReport(reportWith(matches, ignored));
    // With matches present the score is 0, even though the only counted rule passes.
    ASSERT_EQ(f.model->report()->score, 0);
    // The allocated size is read before the move, while the file is still at its path; the
    // activity entry must report this figure.
    const std::int64_t size = allocatedSize(evil);

    // Trashing through the third match removes the file that both malware matches name.
    QCoro::waitFor(f.model->trashThreat(matches[2]));

    EXPECT_FALSE(fs::exists(evil));
    EXPECT_TRUE(fs::exists(f.trashed("agent")));
    ASSERT_TRUE(f.model->report());
    const HealthReport& report = *f.model->report();
    // Only the tool match, which names another path, remains.
    EXPECT_EQ(report.threats->matches, std::vector<ThreatMatch>{matches[1]});
    // A tool match alone still leaves a score of 100, because the failing rule is ignored and no
    // malware is left.
    EXPECT_EQ(report.score, 100);
    EXPECT_EQ(report.failed, 0);
    EXPECT_EQ(report.passed, 1);
    EXPECT_EQ(report.ignored(), 1);
    EXPECT_EQ(f.model->threatNote(), movedNote);
    EXPECT_TRUE(f.model->canUndo());
    ASSERT_EQ(f.model->activity().size(), 1u);
    EXPECT_EQ(f.model->activity()[0].kind, ActivityEntry::Kind::cleanup);
    EXPECT_EQ(f.model->activity()[0].count, 1);
    EXPECT_EQ(f.model->activity()[0].bytes, size);
    // The activity date comes from the fixture's clock, not from the real time.
    EXPECT_EQ(f.model->activity()[0].date, std::chrono::system_clock::from_time_t(1'800'000'000));
    // The entry is also written to the persistent activity log under the same id.
    EXPECT_EQ(f.model->activityLog().load()[0].id, f.model->activity()[0].id);
    // A successful threat removal plays no sound.
    EXPECT_TRUE(f.sounds->played.empty());

    // Undoing the last batch restores exactly one file, back at its original path.
    EXPECT_EQ(f.model->trash().undoLast().restored, 1);
    EXPECT_TRUE(fs::exists(evil));
}

TEST(ThreatRemoval, ARefusedFileStaysAndTheNoteSaysWhy) {
    struct Case {
        const char* name;
        std::function<std::string(Actions&)> plant;
        const char* why;
    };
    // Each case plants a path and gives the reason the note must contain; the two folder cases
    // share one reason, and the blocked-Trash and link cases share the macOS one.
    const Case cases[] = {
        {"protected folder", [](Actions& f) { return f.home.file("Library/Keychains/evil", 10).string(); },
         "it is in a folder Kelvra Vima never changes"},
        {"top-level folder", [](Actions& f) { return f.home.folder("Evil").string(); },
         "it is in a folder Kelvra Vima never changes"},
        {"outside the home folder",
         [](Actions& f) {
             // A file in the scratch folder but outside the fake home, which the guard refuses for
             // that reason alone.
             fs::create_directories(f.scratch / "elsewhere");
             std::ofstream(f.scratch / "elsewhere/evil") << "x";
             return (f.scratch / "elsewhere/evil").string();
         },
         "it is outside your home folder, and Kelvra Vima only moves files inside it"},
        {"move refused",
         [](Actions& f) {
             // The file is in an allowed folder, so only the blocked Trash makes the move fail.
             blockTrash(f.home);
             return f.home.file("Library/Application Support/Evil/agent", 10).string();
         },
         "macOS did not allow the move"},
        // A folder swapped for a link since the scan is never followed.
        {"reached through a link",
         [](Actions& f) {
             // The real file is under Real, and Evil is a link to it; the match names the path
             // through Evil.
             f.home.file("Library/Application Support/Real/agent", 10);
             f.home.link("Library/Application Support/Evil", "Real");
             return f.home.path("Library/Application Support/Evil/agent");
         },
         "macOS did not allow the move"},
    };
    for (const Case& c : cases) {
        Actions f;
        // Plants the file or folder for this case and returns the path the match will name.
        const std::string path = c.plant(f);
        const std::vector<ThreatMatch> matches = {match("A", ThreatKind::malware, path)};
        f.model->setReport(reportWith(matches, {}));
        const OptionalReport before = f.model->report();

        QCoro::waitFor(f.model->trashThreat(matches[0]));

        EXPECT_TRUE(FileIO::entryExists(path)) << c.name;
        EXPECT_EQ(f.model->threatNote(), notMoved(c.why)) << c.name;
        // A refusal leaves the report, the activity list and the undo state exactly as they were.
        EXPECT_EQ(f.model->report(), before) << c.name;
        EXPECT_TRUE(f.model->activity().empty()) << c.name;
        EXPECT_FALSE(f.model->canUndo()) << c.name;
    }
}

TEST(ThreatRemoval, TheRefusalIsExplainedInKorean) {
    Actions f;
    // The language is forced after the fixture is built and the note still comes out in Korean, so
    // the note text is looked up when the move is refused.
    Lang::setForced(std::string("ko"));
    const std::string path = f.home.file("Library/Keychains/evil", 10).string();
    QCoro::waitFor(f.model->trashThreat(match("A", ThreatKind::malware, path)));
    EXPECT_EQ(f.model->threatNote(),
              "옮기지 못했습니다: Kelvra Vima가 바꾸지 않는 폴더에 있습니다. Finder에서 보기를 눌러 휴지통으로 끌어 "
              "놓으세요. 필요하면 Finder가 관리자 암호를 묻습니다.");
}

TEST(ThreatRemoval, TheRefusalReadsWhollyInAFurtherLanguage) {
    Actions f;
    // Every part of the note, including the quoted menu command, must be in German.
    Lang::setForced(std::string("de"));
    const std::string path = f.home.file("Library/Keychains/evil", 10).string();
    QCoro::waitFor(f.model->trashThreat(match("A", ThreatKind::malware, path)));
    EXPECT_EQ(f.model->threatNote(),
              "Nicht bewegt: es ist in einem Ordner, den Kelvra Vima nie ändert. Wähle „Im Finder zeigen“ und zieh es "
              "in den Papierkorb; der Finder fragt nach einem Administratorpasswort, falls eines nötig ist.");
}

TEST(ThreatRemoval, ARefusalKeepsTheEarlierBatchToUndo) {
    Actions f;
    const std::string first = f.home.file("Library/Application Support/Evil/first", 10).string();
    QCoro::waitFor(f.model->trashThreat(match("A", ThreatKind::malware, first)));
    // Keeps the batch from the first successful move so the later refusal can be compared with it.
    const auto batch = f.model->trash().lastBatch();
    ASSERT_TRUE(batch);

    // This second file is in a protected folder, so its move is refused.
    QCoro::waitFor(f.model->trashThreat(match("A", ThreatKind::malware, f.home.file("Library/Keychains/evil", 10).string())));

    EXPECT_TRUE(f.model->canUndo());
    // The refused move adds no batch, so undo still applies to the first one.
    EXPECT_EQ(f.model->trash().lastBatch(), batch);
    EXPECT_EQ(f.model->activity().size(), 1u);
}

TEST(StartupItemRemoval, MovesTheItemAndTakesItOffTheList) {
    Actions f;
    // Builds a user launch agent with a 4096-byte plist in the fake home's LaunchAgents folder.
    auto item = [&](std::string name) {
        BackgroundItem each;
        each.scope = BackgroundItem::Scope::userAgent;
        each.label = name;
        each.path = f.home.file("Library/LaunchAgents/" + name + ".plist", 4096).string();
        return each;
    };
    const BackgroundItem a = item("a"), b = item("b"), c = item("c");
    // The other fields of the scan are left empty; only the item list matters here.
    f.model->setBackground(BackgroundScan{{a, b, c}, {}, std::nullopt, std::nullopt, std::nullopt});
    const std::int64_t size = allocatedSize(b.path);

    QCoro::waitFor(f.model->trashStartupItem(b));

    EXPECT_TRUE(fs::exists(f.trashed("b.plist")));
    // Only b leaves the list; a and c keep their order.
    EXPECT_EQ(f.model->background()->items, (std::vector<BackgroundItem>{a, c}));
    EXPECT_TRUE(f.model->canUndo());
    ASSERT_EQ(f.model->activity().size(), 1u);
    EXPECT_EQ(f.model->activity()[0].kind, ActivityEntry::Kind::cleanup);
    EXPECT_EQ(f.model->activity()[0].count, 1);
    EXPECT_EQ(f.model->activity()[0].bytes, size);
}

// An earlier record this program could never have written, met by a removal
// that is no clean, is kept aside and said as a clean says it.
TEST(StartupItemRemoval, SaysThatARecordThatCanNeverBeSettledWasKeptAside) {
    Actions f;
    // Making the journal path a folder with an entry inside gives an earlier record that cannot be
    // read as a journal.
    fs::create_directories(TrashJournal::of(f.support() / "last-cleanup.json") / "inside");
    BackgroundItem agent;
    agent.scope = BackgroundItem::Scope::userAgent;
    agent.label = "a";
    agent.path = f.home.file("Library/LaunchAgents/a.plist", 10).string();

    QCoro::waitFor(f.model->trashStartupItem(agent));

    // The move still succeeds despite the unreadable record.
    EXPECT_TRUE(fs::exists(f.trashed("a.plist")));
    std::vector<std::string> kept;
    // The record is kept aside under a name starting with last-cleanup.journal.unreadable- in the
    // support folder, and exactly one such name must exist.
    for (const std::string& name : FileIO::names(f.support()).value_or(std::vector<std::string>{}))
        if (name.starts_with("last-cleanup.journal.unreadable-")) kept.push_back(name);
    ASSERT_EQ(kept.size(), 1u);
    // The note quotes the real name the record was kept under, so the expected text is built from
    // that name.
    EXPECT_EQ(f.model->stopNote(), "An earlier record of a cleanup could never be read; it was kept aside as " +
                                       kept[0] + " in the application data folder, and cleaning goes on.");
}

TEST(StartupItemRemoval, AnItemTheGuardRefusesStaysListed) {
    Actions f;
    BackgroundItem daemon;
    // A system-daemon item whose plist is in the scratch folder rather than the home; the guard
    // refuses it, so the list stays as it was.
    daemon.scope = BackgroundItem::Scope::systemDaemon;
    daemon.label = "d";
    fs::create_directories(f.scratch / "LaunchDaemons");
    std::ofstream(f.scratch / "LaunchDaemons/d.plist") << "x";
    daemon.path = (f.scratch / "LaunchDaemons/d.plist").string();
    f.model->setBackground(BackgroundScan{{daemon}, {}, std::nullopt, std::nullopt, std::nullopt});
    const OptionalBackground before = f.model->background();

    QCoro::waitFor(f.model->trashStartupItem(daemon));

    EXPECT_TRUE(fs::exists(daemon.path));
    EXPECT_EQ(f.model->background(), before);
    EXPECT_FALSE(f.model->canUndo());
    EXPECT_TRUE(f.model->activity().empty());
}

namespace {

// A path relative to the fake home.
constexpr const char* chromePreferences = "Library/Application Support/Google/Chrome/Default/Preferences";

HomepageFinding hijackedChrome(Actions& f) {
    // Writes a preferences file whose home page points at a search site instead of the new tab
    // page, which the homepage scan reports as a finding.
    f.home.text(chromePreferences,
                nlohmann::json{{"homepage", "http://www.searchbaron.com/?src=hp"}, {"homepage_is_newtabpage", false}}
                    .dump());
    const auto findings = Homepage::scan(f.home.root());
    EXPECT_EQ(findings.size(), 1u);
    // If the scan found nothing, the check above has already failed; returning an empty finding
    // lets the test go on without indexing an empty list.
    return findings.empty() ? HomepageFinding{} : findings[0];
}

}  // namespace

TEST(HomepageRepair, ResetsTheSettingKeepsACopyInTheTrashAndRecordsIt) {
    Actions f;
    const HomepageFinding finding = hijackedChrome(f);
    HomepageFinding other = finding;
    // A second finding that differs only in file, so the test can check that only the repaired one
    // leaves the list.
    other.file = "/elsewhere/Preferences";
    f.model->setHomepages({finding, other});

    // Called without waitFor, and its effects are checked straight after.
    f.model->fixHomepage(finding);

    // A rescan that finds nothing shows the preferences file itself was rewritten.
    EXPECT_TRUE(Homepage::scan(f.home.root()).empty());
    EXPECT_EQ(f.model->homepages(), HomepageFindings{other});
    // A non-empty Trash shows that a copy of the old file was kept.
    EXPECT_FALSE(FileIO::names(f.home / ".Trash").value_or(std::vector<std::string>{}).empty());
    ASSERT_EQ(f.model->activity().size(), 1u);
    EXPECT_EQ(f.model->activity()[0].count, 1);
    // The activity entry counts one item and zero bytes.
    EXPECT_EQ(f.model->activity()[0].bytes, 0);
    EXPECT_TRUE(f.sounds->played.empty());
}

TEST(HomepageRepair, WithoutAKeptCopyNothingChangesAndFunkPlays) {
    Actions f;
    const HomepageFinding finding = hijackedChrome(f);
    // The settings are read before the Trash is blocked so they can be compared after the failed
    // repair.
    const auto settings = FileIO::read(f.home / chromePreferences);
    blockTrash(f.home);
    f.model->setHomepages({finding});

    f.model->fixHomepage(finding);

    // With no copy kept, the preferences file is not rewritten at all.
    EXPECT_EQ(FileIO::read(f.home / chromePreferences), settings);
    EXPECT_EQ(f.model->homepages(), HomepageFindings{finding});
    EXPECT_TRUE(f.model->activity().empty());
    // funk is the sound a failed action plays in these tests.
    EXPECT_EQ(f.sounds->played, std::vector<std::string>{"funk"});
}

namespace {

// Safari's history and downloads list, and Chrome's history, as scanned.
void plantTraces(Actions& f) {
    // The -wal file belongs to the history database and moves with it, so one ticked item moves
    // two files.
    f.home.file("Library/Safari/History.db", 8192);
    f.home.file("Library/Safari/History.db-wal", 4096);
    f.home.file("Library/Safari/Downloads.plist", 4096);
    f.home.file("Library/Application Support/Google/Chrome/Default/History", 4096);
    // Scans the fake home so the model's privacy list holds real items with their sizes.
    f.model->setPrivacy(PrivacyScanner(f.home.root()).scan());
}

// Returns a pointer into items, valid only while that list stays unchanged, or nullptr when no id
// matches.
const PrivacyItem* find(const PrivacyItems& items, const std::string& id) {
    for (const PrivacyItem& item : items)
        if (item.id() == id) return &item;
    return nullptr;
}

}  // namespace

TEST(PrivacyRemoval, NothingTickedDoesNothing) {
    Actions f;
    plantTraces(f);
    const PrivacyItems before = f.model->privacy();
    // With nothing ticked, no confirmation is asked, no activity is recorded, no sound plays and
    // the list is unchanged.
    QCoro::waitFor(f.model->removePrivacy());
    EXPECT_TRUE(f.alerts->asked.empty());
    EXPECT_TRUE(f.model->activity().empty());
    EXPECT_TRUE(f.sounds->played.empty());
    EXPECT_EQ(f.model->privacy(), before);
    EXPECT_TRUE(fs::exists(f.home / "Library/Safari/History.db"));
}

TEST(PrivacyRemoval, MovesTheTickedTracesAndScansAgain) {
    Actions f;
    plantTraces(f);
    const PrivacyItem* history = find(f.model->privacy(), "Safari:history");
    ASSERT_TRUE(history);
    const std::int64_t bytes = history->bytes;
    // Ticked ids take the browser:kind form that item.id() returns.
    f.model->setPrivacyTicked({"Safari:history"});

    QCoro::waitFor(f.model->removePrivacy());

    EXPECT_TRUE(fs::exists(f.trashed("History.db")));
    EXPECT_TRUE(fs::exists(f.trashed("History.db-wal")));
    // After the move the model scans again, so history is gone while the unticked downloads item
    // remains.
    EXPECT_FALSE(find(f.model->privacy(), "Safari:history"));
    EXPECT_TRUE(find(f.model->privacy(), "Safari:downloads"));
    EXPECT_TRUE(f.model->privacyTicked().empty());
    ASSERT_EQ(f.model->activity().size(), 1u);
    EXPECT_EQ(f.model->activity()[0].kind, ActivityEntry::Kind::cleanup);
    EXPECT_EQ(f.model->activity()[0].count, 2);
    EXPECT_EQ(f.model->activity()[0].bytes, bytes);
    EXPECT_TRUE(f.model->canUndo());
    // A successful privacy removal plays purr, unlike a threat removal.
    EXPECT_EQ(f.sounds->played, std::vector<std::string>{"purr"});
}

TEST(PrivacyRemoval, TracesThatDoNotMoveStillCountTheirBytes) {
    Actions f;
    plantTraces(f);
    std::int64_t bytes = 0;
    // Adds up the bytes of both items that are ticked below; the activity entry must report this
    // total even though nothing moves.
    for (const PrivacyItem& item : f.model->privacy())
        if (item.browser == "Safari") bytes += item.bytes;
    f.model->setPrivacyTicked({"Safari:history", "Safari:downloads"});
    // The Trash is blocked after the scan, so the items are listed but every move fails.
    blockTrash(f.home);

    QCoro::waitFor(f.model->removePrivacy());

    EXPECT_TRUE(fs::exists(f.home / "Library/Safari/History.db"));
    ASSERT_EQ(f.model->activity().size(), 1u);
    // count is the number of files moved, zero here, while bytes is still the size of what was
    // ticked.
    EXPECT_EQ(f.model->activity()[0].count, 0);
    EXPECT_EQ(f.model->activity()[0].bytes, bytes);
    EXPECT_TRUE(find(f.model->privacy(), "Safari:history"));
    // Nothing moved, so there is no batch to undo.
    EXPECT_FALSE(f.model->canUndo());
}

TEST(PrivacyRemoval, ATraceReachedThroughALinkStays) {
    Actions f;
    f.home.file("Elsewhere/Safari/History.db", 4096);
    // The browser folder is a link to a folder elsewhere in the home; the scan still lists its
    // history, but the removal must not follow the link.
    f.home.link("Library/Safari", "../Elsewhere/Safari");
    f.model->setPrivacy(PrivacyScanner(f.home.root()).scan());
    ASSERT_TRUE(find(f.model->privacy(), "Safari:history"));
    f.model->setPrivacyTicked({"Safari:history"});

    QCoro::waitFor(f.model->removePrivacy());

    EXPECT_TRUE(fs::exists(f.home / "Elsewhere/Safari/History.db"));
    ASSERT_EQ(f.model->activity().size(), 1u);
    // An activity entry is still written, with zero files moved.
    EXPECT_EQ(f.model->activity()[0].count, 0);
}

TEST(WifiForgetting, RemovesEveryEntryOfThatNameOnly) {
    Actions f;
    // Two entries are named exactly Home and one is Home 2; forgetting Home must drop both exact
    // matches and keep the similar name.
    f.model->setWifi({"Home", "Cafe", "Home", "Home 2"});
    QCoro::waitFor(f.model->forgetWifi("Home"));
    EXPECT_EQ(f.model->wifi(), (TextList{"Cafe", "Home 2"}));
    ASSERT_EQ(f.administrator.lines.size(), 1u);
    // The whole removal runs as one administrator command, which removes the preferred network
    // from interface en0.
    EXPECT_NE(f.administrator.lines[0].find("-removepreferredwirelessnetwork en0 "), std::string::npos);
    // Forgetting a network records no activity and plays no sound.
    EXPECT_TRUE(f.model->activity().empty());
    EXPECT_TRUE(f.sounds->played.empty());
}

TEST(WifiForgetting, ARefusedAdministratorChangesNothing) {
    // With false, the fake administrator refuses, so the list is kept and funk plays.
    Actions f(false);
    f.model->setWifi({"Home", "Cafe"});
    QCoro::waitFor(f.model->forgetWifi("Home"));
    EXPECT_EQ(f.model->wifi(), (TextList{"Home", "Cafe"}));
    EXPECT_EQ(f.sounds->played, std::vector<std::string>{"funk"});
}

namespace {

// Creates the access table from the shared schema and inserts one grant row for the given service
// and client, so a later permission scan lists it.
void grantDatabase(const fs::path& file, const std::string& service, const std::string& client) {
    fs::create_directories(file.parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, accessTableSchema, nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string insert = "INSERT INTO access (service, client, client_type, auth_value, auth_reason, "
                               "auth_version) VALUES ('" + service + "', '" + client + "', 0, 2, 2, 1)";
    ASSERT_EQ(sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

}  // namespace

TEST(PermissionReset, ASuccessReadsBothDatabasesAgain) {
    // The user's database and the system's are apart only when the home
    // folder is not the system root.
    Actions f(true, "Users/me");
    // The user database is under the model's home and the system database under the fake root, so
    // they are separate files.
    grantDatabase(Permissions::userDatabase(f.model->home()), "kTCCServiceCamera", "com.example.user");
    grantDatabase(Permissions::systemDatabase(f.home.root()), "kTCCServiceScreenCapture", "com.example.system");
    AppPermission camera{"kTCCServiceCamera", "com.example.gone", true, std::nullopt, "Gone"};
    // The earlier scan lists only a grant whose client is in neither database.
    f.model->setPermissions(PermissionScan{PermissionScan::State::read, {camera}, 1});

    QCoro::waitFor(f.model->revoke(camera));

    ASSERT_EQ(f.administrator.lines.size(), 1u);
    // The single administrator command resets the grant for the revoked client.
    EXPECT_NE(f.administrator.lines[0].find("reset"), std::string::npos);
    EXPECT_NE(f.administrator.lines[0].find("com.example.gone"), std::string::npos);
    ASSERT_TRUE(f.model->permissions());
    // After success the model reads both databases again and lists the two planted grants, user
    // first, with the revoked client gone.
    EXPECT_EQ(f.model->permissions()->databases, 2);
    std::vector<std::string> clients;
    for (const AppPermission& grant : f.model->permissions()->grants) clients.push_back(grant.client);
    EXPECT_EQ(clients, (std::vector<std::string>{"com.example.user", "com.example.system"}));
    EXPECT_TRUE(f.sounds->played.empty());
}

TEST(PermissionReset, AFailureLeavesTheListAndPlaysFunk) {
    // With false, the fake administrator refuses, so the scan stays as it was set and funk plays.
    Actions f(false);
    AppPermission camera{"kTCCServiceCamera", "com.example.app", true, std::nullopt, "App"};
    const PermissionScan before{PermissionScan::State::read, {camera}, 1};
    f.model->setPermissions(before);

    QCoro::waitFor(f.model->revoke(camera));

    EXPECT_EQ(f.model->permissions(), before);
    EXPECT_EQ(f.sounds->played, std::vector<std::string>{"funk"});
}

namespace {

// A user agent labelled com.example.<name>, with its plist in the fake home.
BackgroundItem userAgent(Actions& f, const std::string& name) {
    BackgroundItem agent;
    agent.scope = BackgroundItem::Scope::userAgent;
    agent.label = "com.example." + name;
    agent.path = f.home.file("Library/LaunchAgents/" + agent.label + ".plist", 4096).string();
    return agent;
}

}  // namespace

// What a Protection or Performance action moves to the Trash shows in
// Cleanup's Trash Bins category, as after a clean, instead of the size the
// category had when it was scanned.
TEST(TrashBinsAfterRemoval, EachActionThatMovesToTheTrashMeasuresItAgain) {
    struct Case {
        const char* what;
        std::function<void(Actions&)> act;
    };
    // Each case runs one action that puts something into the Trash.
    const Case cases[] = {
        {"a known threat",
         [](Actions& f) {
             const std::string evil = f.home.file("Library/Application Support/Evil/agent", 4096).string();
             QCoro::waitFor(f.model->trashThreat(match("A", ThreatKind::malware, evil)));
         }},
        {"a startup item moved to the Trash",
         [](Actions& f) { QCoro::waitFor(f.model->trashStartupItem(userAgent(f, "gone"))); }},
        {"a startup item removed", [](Actions& f) { QCoro::waitFor(f.model->removeStartup(userAgent(f, "removed"))); }},
        {"privacy traces",
         [](Actions& f) {
             plantTraces(f);
             f.model->setPrivacyTicked({"Safari:history"});
             QCoro::waitFor(f.model->removePrivacy());
         }},
        {"a home page put back", [](Actions& f) { f.model->fixHomepage(hijackedChrome(f)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Actions f;
        // A file already in the Trash, which the scanned category lists as its only item.
        const fs::path older = f.home.file(".Trash/older.zip", 4096);
        CacheCategory scanned;
        scanned.id = "trash";
        scanned.reportOnly = true;
        scanned.items = {CleanItem::file(older)};
        // The category stands for a scan taken before the action and lists only the older file.
        f.model->setCategories({scanned});

        c.act(f);

        std::vector<std::string> inTrash;
        for (const std::string& name : FileIO::names(f.home / ".Trash").value_or(std::vector<std::string>{}))
            inTrash.push_back((f.home / ".Trash" / name).string());
        std::sort(inTrash.begin(), inTrash.end());
        // More than one entry shows the action added to the Trash next to the older file.
        ASSERT_GT(inTrash.size(), 1u);
        // The category's item paths, sorted so they can be compared with the sorted Trash listing.
        const auto shown = [&] {
            std::vector<std::string> paths;
            for (const CleanItem& item : f.model->categories().at(0).items) paths.push_back(item.path);
            std::sort(paths.begin(), paths.end());
            return paths;
        };
        // The category is measured again asynchronously, so the test polls for up to 60 seconds
        // until its items match the Trash.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == inTrash; }, 60000));
        // Comparing again after the wait shows both lists if the wait timed out.
        EXPECT_EQ(shown(), inTrash);
    }
}
