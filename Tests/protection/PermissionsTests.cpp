/*
 * Tests reading privacy grants from the user and system TCC databases, and revoking one.
 * Permissions::read opens both files through a table of SQLite calls and counts how many it could
 * read. It returns a PermissionScan whose state is read, failed or needsFullDiskAccess, and an
 * optional bound caps the rows taken from each database. rows reads a single file, and lookup
 * stands in for the system's app register when naming bundle ids. Fixtures build databases with
 * the real schema or a looser one, put pipes, devices and garbage where a database should be, swap
 * the open call to race a pipe in, and hold write locks. revoke runs tccutil and asks for
 * administrator rights only after that fails.
 */
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/SqliteCalls.h"
#include "fixtures/FakeHome.h"
#include "foundation/Localization.h"
#include "protection/Permissions.h"
#include "support/AccessTable.h"
#include "support/FreshRun.h"
#include "support/PipeTrap.h"
#include "support/ScriptedRunner.h"
#include "support/TranslationCheck.h"
#include "support/Unprivileged.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using State = PermissionScan::State;

namespace {

// Without the NOT NULL constraints, to hold what a damaged table could.
constexpr const char* looseSchema =
    "CREATE TABLE access (service TEXT, client TEXT, auth_value INTEGER, last_modified INTEGER)";

// Absent service or client are bound as NULL. auth defaults to 2, which the first test shows is
// read as allowed, and modified defaults to 0, which gives no changed time.
struct Row {
    std::optional<std::string> service;
    std::optional<std::string> client;
    int auth = 2;
    std::int64_t modified = 0;
};

// Creates missing parent folders, then opens or creates the file for reading and writing; the
// caller must close it.
sqlite3* openDatabase(const fs::path& file) {
    fs::create_directories(file.parent_path());
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    return db;
}

// With the real schema, the extra columns get fixed values so that its NOT NULL rules hold. With
// any other schema the four values go in by position, which is how a NULL service or client can be
// stored.
void makeDatabase(const fs::path& file, const std::vector<Row>& rows, const char* schema = accessTableSchema) {
    sqlite3* db = openDatabase(file);
    ASSERT_EQ(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    const bool real = schema == accessTableSchema;
    const char* insert = real ? "INSERT INTO access (service, client, client_type, auth_value, auth_reason, "
                                "auth_version, last_modified) VALUES (?1, ?2, 0, ?3, 2, 1, ?4)"
                              : "INSERT INTO access VALUES (?1, ?2, ?3, ?4)";
    for (const Row& row : rows) {
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, insert, -1, &statement, nullptr), SQLITE_OK);
        auto bind = [&](int at, const std::optional<std::string>& text) {
            if (text)
                sqlite3_bind_text(statement, at, text->c_str(), -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(statement, at);
        };
        bind(1, row.service);
        bind(2, row.client);
        sqlite3_bind_int(statement, 3, row.auth);
        sqlite3_bind_int64(statement, 4, row.modified);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
}

// Applications as the system's register would name them.
std::optional<std::vector<std::string>> lookup(const std::string& bundle) {
    // An unknown bundle gets an empty list, not nullopt, and the read test shows that this leaves
    // the bundle id as the name.
    static const std::map<std::string, std::string> installed = {
        {"us.zoom.xos", "/Applications/zoom.us.app"},
        {"com.alpha.app", "/Applications/Alpha.app"},
        {"com.apple.Safari", "/Applications/Safari.app"},
    };
    auto it = installed.find(bundle);
    return it == installed.end() ? std::vector<std::string>{} : std::vector<std::string>{it->second};
}

std::vector<std::string> ids(const std::vector<AppPermission>& grants) {
    std::vector<std::string> out;
    for (const auto& grant : grants) out.push_back(grant.id());
    return out;
}

// Arbitrary bytes that SQLite refuses to open as a database, which the state test counts as
// failed.
void writeGarbage(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "this is not a database, only a file in its place";
}

}  // namespace

TEST(Permissions, ReadsTheUsersGrantsWhenTheSystemsAreClosed) {
    FakeHome home;
    // The system database lives under a separate fake root, so the two files can be made
    // independently.
    const fs::path user = Permissions::userDatabase(home.root());
    const fs::path system = Permissions::systemDatabase(home / "system");
    makeDatabase(user, {
                           {"kTCCServiceCamera", "us.zoom.xos", 2, 1700000000},
                           {"kTCCServiceCamera", "com.alpha.app", 0, 0},
                           {"kTCCServiceBluetoothAlways", "com.alpha.app", 2, 1700000000},
                           {"kTCCServiceAccessibility", "/Applications/Tool.app/Contents/MacOS/tool", 3, -5},
                           {"kTCCServiceMicrophone", "com.example.gone", 5, 1},
                           {"kTCCServiceScreenCapture", "com.apple.Safari", 1, 0},
                       });
    writeGarbage(system);

    // The garbage system file does not spoil the reading: one database counted is enough for read.
    const PermissionScan scan = Permissions::read(user, system, lookup);
    EXPECT_EQ(scan.state, State::read);
    EXPECT_EQ(scan.databases, 1);
    // Sorted by service, then by the application's name whatever its case;
    // the Bluetooth grant is not one of the services shown.
    EXPECT_EQ(ids(scan.grants), (std::vector<std::string>{
                                    "kTCCServiceAccessibility:/Applications/Tool.app/Contents/MacOS/tool",
                                    "kTCCServiceCamera:com.alpha.app",
                                    "kTCCServiceCamera:us.zoom.xos",
                                    "kTCCServiceMicrophone:com.example.gone",
                                    "kTCCServiceScreenCapture:com.apple.Safari",
                                }));
    std::vector<std::string> names, allowed;
    for (const auto& grant : scan.grants) {
        names.push_back(grant.appName);
        allowed.push_back(grant.allowed ? "yes" : "no");
    }
    // A path client is named by its last part, a known bundle by its app's name without .app, and
    // an unknown bundle by its bundle id.
    EXPECT_EQ(names, (std::vector<std::string>{"tool", "Alpha", "zoom.us", "com.example.gone", "Safari"}));
    // Here only auth values 2 and 3 show as allowed; 0, 1 and 5 do not.
    EXPECT_EQ(allowed, (std::vector<std::string>{"yes", "no", "yes", "no", "no"}));
    // changed is set only for a positive last_modified. Zero and -5 give none, which also keeps
    // the key out of the JSON.
    EXPECT_EQ(scan.grants[2].changed, std::chrono::system_clock::time_point(std::chrono::seconds(1700000000)));
    EXPECT_EQ(scan.grants[3].changed, std::chrono::system_clock::time_point(std::chrono::seconds(1)));
    EXPECT_FALSE(scan.grants[0].changed);  // negative
    EXPECT_FALSE(scan.grants[1].changed);  // zero
    // allowed narrows one service's grants to the allowed ones, dropping com.alpha.app's denied
    // camera grant.
    EXPECT_EQ(ids(scan.allowed("kTCCServiceCamera")), (std::vector<std::string>{"kTCCServiceCamera:us.zoom.xos"}));

    const json encoded = scan;
    EXPECT_EQ(encoded["state"], "read");
    EXPECT_EQ(encoded["databases"], 1);
    EXPECT_FALSE(encoded["grants"][0].contains("changed"));
    EXPECT_EQ(encoded["grants"][2]["changed"], "2023-11-14T22:13:20Z");
    EXPECT_EQ(encoded["grants"][2]["appName"], "zoom.us");
    EXPECT_EQ(encoded.get<PermissionScan>(), scan);
}

// With no database read there is no reading: both missing, or what is there
// no database (a pipe, a device, a damaged file), fails, which Full Disk
// Access would not change. One database read is a reading, whatever the
// other is.
TEST(Permissions, StateSaysWhyNothingWasRead) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& user, const fs::path& system)> make;
        State state;
        int databases;
    };
    const auto folders = [](const fs::path& user, const fs::path& system) {
        fs::create_directories(user.parent_path());
        fs::create_directories(system.parent_path());
    };
    // Every case leaves grants empty. Only a file SQLite opens as a database, even one with no
    // rows to show, makes the state read.
    const Case cases[] = {
        {"both missing with their folders", [](const fs::path&, const fs::path&) {}, State::failed, 0},
        {"missing files in listable folders", folders, State::failed, 0},
        {"both there but damaged",
         [](const fs::path& user, const fs::path& system) {
             writeGarbage(user);
             writeGarbage(system);
         },
         State::failed, 0},
        // Neither keeps the reader waiting or reads the memory behind it.
        {"a pipe and a link to the reader's own memory",
         [&](const fs::path& user, const fs::path& system) {
             folders(user, system);
             ASSERT_EQ(::mkfifo(user.c_str(), 0600), 0);
             fs::create_symlink("/proc/self/mem", system);
         },
         State::failed, 0},
        {"a device and a missing one",
         [&](const fs::path& user, const fs::path& system) {
             folders(user, system);
             fs::create_symlink("/dev/zero", user);
         },
         State::failed, 0},
        {"a folder in the file's place",
         [](const fs::path& user, const fs::path&) { fs::create_directories(user); }, State::failed, 0},
        {"an empty database and a damaged one",
         [](const fs::path& user, const fs::path& system) {
             // The only row is a Bluetooth grant, which read filters out, so a database is counted
             // but yields no grants.
             makeDatabase(user, {{"kTCCServiceBluetoothAlways", "com.alpha.app"}});
             writeGarbage(system);
         },
         State::read, 1},
        {"an empty database and a missing one",
         [](const fs::path& user, const fs::path&) { makeDatabase(user, {}); }, State::read, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHome home;
        const fs::path user = Permissions::userDatabase(home.root());
        const fs::path system = Permissions::systemDatabase(home / "system");
        c.make(user, system);
        const PermissionScan scan = Permissions::read(user, system, lookup);
        EXPECT_EQ(scan.state, c.state);
        EXPECT_TRUE(scan.grants.empty());
        EXPECT_EQ(scan.databases, c.databases);
    }
}

// Without SQLite nothing tells a closed database from an open one: both
// there and readable, they must not pass for closed.
TEST(Permissions, WithoutTheDatabaseLibraryTheReadingFails) {
    FakeHome home;
    const fs::path user = Permissions::userDatabase(home.root());
    const fs::path system = Permissions::systemDatabase(home / "system");
    makeDatabase(user, {{"kTCCServiceCamera", "us.zoom.xos", 2, 1700000000}});
    writeGarbage(system);
    const SqliteCalls* none = nullptr;
    const PermissionScan scan = Permissions::read(none, user, system, lookup);
    EXPECT_EQ(scan.state, State::failed);
    EXPECT_TRUE(scan.grants.empty());
    EXPECT_EQ(scan.databases, 0);
    // The real table reads the same files, so only the missing library caused the failure.
    EXPECT_EQ(Permissions::read(sqliteCalls(), user, system, lookup).state, State::read);
}

// Only the system's refusal asks for Full Disk Access: of the file itself,
// or of the folder that holds it.
TEST(Permissions, ADatabaseTheSystemRefusesNeedsFullDiskAccess) {
    // The test is skipped only when permission bits are not enforced and it is not running as
    // root. Mode 0 on the folder or on the file then refuses the read.
    if (!permissionsApply() && getuid() != 0) GTEST_SKIP() << "permission bits do not apply here";
    const std::pair<const char*, bool> cases[] = {{"the folder", true}, {"the file", false}};
    for (const auto& [closed, folder] : cases) {
        SCOPED_TRACE(closed);
        FakeHome home;
        const fs::path user = Permissions::userDatabase(home.root());
        makeDatabase(user, {{"kTCCServiceCamera", "com.alpha.app"}});
        ::chmod(folder ? user.parent_path().c_str() : user.c_str(), 0);
        // A missing system database beside the refused one still gives needsFullDiskAccess with no
        // database counted.
        const fs::path missing = Permissions::systemDatabase(home / "system");
        EXPECT_EQ(runUnprivileged([&] {
                      const PermissionScan scan = Permissions::read(user, missing, lookup);
                      return scan.state == State::needsFullDiskAccess && scan.databases == 0;
                  }),
                  0);
    }
}

namespace {

// SQLite's open, which first puts a pipe in the place of the database.
SqliteCalls swapping;
// Set only while the swap test runs, so openSwapped sets no trap for any other caller.
const PipeTrap* swapTrap = nullptr;

int openSwapped(const char* name, sqlite3** db, int flags, const char* vfs) {
    if (swapTrap) swapTrap->set();
    // Once the trap is set, the real open goes ahead with the same arguments.
    return sqliteCalls()->openV2(name, db, flags, vfs);
}

}  // namespace

// SQLite reads what was checked, however the path changes meanwhile: a pipe
// put there as SQLite opens keeps nothing waiting, and the grants still come
// from the database as it was, those of its write-ahead log with them.
TEST(Permissions, ADatabaseSwappedForAPipeAfterItsCheckKeepsNothingWaiting) {
    FakeHome home;
    const fs::path user = Permissions::userDatabase(home.root());
    makeDatabase(user, {{"kTCCServiceCamera", "com.alpha.app", 2}});
    sqlite3* writer = openDatabase(user);
    // WAL mode with automatic checkpoints off keeps the Photos row in the -wal file, so seeing
    // that row proves the log is read along with the main file.
    ASSERT_EQ(sqlite3_exec(writer,
                           "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; INSERT INTO access (service, client, "
                           "client_type, auth_value, auth_reason, auth_version) VALUES ('kTCCServicePhotos', "
                           "'com.alpha.app', 0, 2, 2, 1);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(fs::exists(user.string() + "-wal"));

    const PipeTrap trap(user);
    // Copies the real call table and replaces only openV2.
    swapping = *sqliteCalls();
    swapping.openV2 = &openSwapped;
    swapTrap = &trap;
    PermissionScan scan;
    // The expectation is false: the read is not held by the pipe. The system path does not exist,
    // so only the user database counts.
    EXPECT_FALSE(trap.catches([&] { scan = Permissions::read(&swapping, user, home / "none/TCC.db", lookup); }));
    // Cleared before the writer closes, so no later open sets the trap.
    swapTrap = nullptr;
    sqlite3_close(writer);
    EXPECT_EQ(scan.state, State::read);
    EXPECT_EQ(ids(scan.grants),
              (std::vector<std::string>{"kTCCServiceCamera:com.alpha.app", "kTCCServicePhotos:com.alpha.app"}));
}

TEST(Permissions, AHugeDatabaseIsReadToItsBoundAndSaysItWasCut) {
    FakeHome home;
    const fs::path user = Permissions::userDatabase(home.root());
    const fs::path system = Permissions::systemDatabase(home / "system");
    makeDatabase(user, {{"kTCCServiceCamera", "com.alpha.app"}, {"kTCCServicePhotos", "com.alpha.app"}});
    makeDatabase(system, {{"kTCCServiceMicrophone", "us.zoom.xos"}, {"kTCCServiceCamera", "us.zoom.xos"},
                          {"kTCCServiceScreenCapture", "us.zoom.xos"}});
    struct Case {
        std::size_t most;
        std::size_t grants;
        bool cut;
    };
    // The bound applies per database. With 2 user rows and 3 system rows, most 3 keeps 2 + 3 = 5
    // uncut, most 2 keeps 2 + 2 = 4 and cuts the system file, most 1 keeps 1 + 1, and most 0 keeps
    // none yet still reads and reports cut.
    const Case cases[] = {{3, 5, false}, {2, 4, true}, {1, 2, true}, {0, 0, true}};
    for (const Case& c : cases) {
        const PermissionScan scan = Permissions::read(user, system, lookup, c.most);
        EXPECT_EQ(scan.state, State::read) << c.most;
        EXPECT_EQ(scan.grants.size(), c.grants) << c.most;
        EXPECT_EQ(scan.cut, c.cut) << c.most;
        // cut is encoded and decoded with the rest of the scan.
        EXPECT_EQ(json(scan)["cut"], c.cut);
        EXPECT_EQ(json(scan).get<PermissionScan>(), scan);
    }
    // The first rows are the ones kept.
    EXPECT_EQ(ids(Permissions::read(user, system, lookup, 1).grants),
              (std::vector<std::string>{"kTCCServiceCamera:com.alpha.app", "kTCCServiceMicrophone:us.zoom.xos"}));
}

// A writer in the middle of a change holds no reader back: what it had
// committed is read.
TEST(Permissions, ALockedDatabaseGivesWhatWasCommitted) {
    FakeHome home;
    const fs::path user = Permissions::userDatabase(home.root());
    makeDatabase(user, {{"kTCCServiceCamera", "com.alpha.app"}});
    sqlite3* writer = openDatabase(user);
    // cache_size 1 forces changed pages out of memory during the exclusive transaction.
    ASSERT_EQ(sqlite3_exec(writer, "PRAGMA cache_size=1; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    // Enough rows that the change spills into the file, its journal beside it.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(sqlite3_exec(writer, "INSERT INTO access (service, client, client_type, auth_value, auth_reason, "
                                       "auth_version) VALUES ('kTCCServicePhotos', hex(randomblob(300)), 0, 2, 2, 1);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    ASSERT_TRUE(fs::exists(user.string() + "-journal"));
    // rows still opens the file under the writer's exclusive lock and returns only the committed
    // camera row.
    EXPECT_EQ(ids(Permissions::rows(user, lookup).value_or(std::vector<AppPermission>{})),
              std::vector<std::string>{"kTCCServiceCamera:com.alpha.app"});
    EXPECT_EQ(Permissions::read(user, home / "none/TCC.db", lookup).state, State::read);
    // After rollback the 200 inserts are gone, and the file still gives its one row.
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    EXPECT_EQ(Permissions::rows(user, lookup)->size(), 1u);
}

TEST(Permissions, RowsWithoutServiceOrClientAreSkipped) {
    FakeHome home;
    const fs::path db = home / "TCC.db";
    // The loose schema lets rows hold a NULL service or client; each such row is dropped and the
    // complete one is kept.
    makeDatabase(db,
                 {{std::nullopt, "com.alpha.app"}, {"kTCCServiceCamera", std::nullopt}, {"kTCCServiceCamera", "com.alpha.app"}},
                 looseSchema);
    const auto rows = Permissions::rows(db, lookup);
    ASSERT_TRUE(rows);
    EXPECT_EQ(ids(*rows), (std::vector<std::string>{"kTCCServiceCamera:com.alpha.app"}));
}

TEST(Permissions, APathWithQuestionMarkOrHashStaysAPath) {
    FakeHome home;
    // Folder names that a URI would read as a query, a fragment or an escape.
    const fs::path db = home / "odd?mode=rw#x/100% sure/TCC.db";
    makeDatabase(db, {{"kTCCServiceCamera", "com.alpha.app"}});
    // databaseUri percent-encodes spaces, ?, #, % and non-ASCII bytes (as UTF-8), so SQLite takes
    // the whole string as a path and no option embedded in the name is applied.
    EXPECT_EQ(Permissions::databaseUri("/a b/odd?mode=rw#x/100%/é.db"), "file:/a%20b/odd%3Fmode=rw%23x/100%25/%C3%A9.db");
    const auto rows = Permissions::rows(db, lookup);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), 1u);
    // Only read: nothing was written beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(db.parent_path()), fs::directory_iterator()), 1);
}

TEST(Permissions, RevokeRefusesWhatIsNotAPlainGrant) {
    // Each refused pair has a client that is not a plain bundle id (a path, spaces, quotes, shell
    // characters, a newline, a leading dash, an empty or non-UTF-8 string), or a service outside
    // the table or with extra characters. None of them may reach the runner or the administrator.
    const std::pair<const char*, const char*> refused[] = {
        {"kTCCServiceCamera", "/Applications/Tool.app/Contents/MacOS/tool"},
        {"kTCCServiceCamera", "com.example app"},
        {"kTCCServiceCamera", "com.example'app"},
        {"kTCCServiceCamera", "com.example;reboot"},
        {"kTCCServiceCamera", "$(reboot)"},
        {"kTCCServiceCamera", "`reboot`"},
        {"kTCCServiceCamera", "com.example\napp"},
        {"kTCCServiceCamera", "--help"},
        {"kTCCServiceCamera", ""},
        {"kTCCServiceCamera", "com.example\xff"},
        {"kTCCServiceBluetoothAlways", "com.example.app"},
        {"kTCCServiceCamera; reboot", "com.example.app"},
    };
    for (const auto& [service, client] : refused) {
        SCOPED_TRACE(client);
        ScriptedRunner runner;
        RecordingAdmin admin;
        EXPECT_FALSE(Permissions::revoke(service, client, scriptedEnvironment({}, admin.closure(), &runner)));
        EXPECT_TRUE(runner.calls().empty());
        EXPECT_TRUE(admin.lines.empty());
    }
}

TEST(Permissions, RevokeRunsTheToolThenAsksTheAdministrator) {
    struct Case {
        const char* client;
        int toolStatus;
        bool adminAnswer;
        bool result;
        std::vector<std::string> adminLines;
    };
    // Tool exit 0 succeeds with no administrator prompt. On exit 1, the same reset goes to the
    // administrator with service and client quoted, and the administrator's answer becomes the
    // result. A non-ASCII bundle id passes the check.
    const Case cases[] = {
        {"com.example.app", 0, false, true, {}},
        {"com.example.app", 1, true, true, {"/usr/bin/tccutil reset 'ScreenCapture' 'com.example.app'"}},
        {"com.example.app", 1, false, false, {"/usr/bin/tccutil reset 'ScreenCapture' 'com.example.app'"}},
        {"com.예제.앱_2-b", 1, true, true, {"/usr/bin/tccutil reset 'ScreenCapture' 'com.예제.앱_2-b'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.client);
        ScriptedRunner runner;
        runner.on("/usr/bin/tccutil", "", c.toolStatus);
        RecordingAdmin admin;
        admin.result = c.adminAnswer;
        const Environment env = scriptedEnvironment({}, admin.closure(), &runner);
        EXPECT_EQ(Permissions::revoke("kTCCServiceScreenCapture", c.client, env), c.result);
        ASSERT_EQ(runner.calls().size(), 1u);
        // The tool is the first call and gets the service without its kTCCService prefix,
        // unquoted.
        EXPECT_EQ(runner.lines()[0].rfind("/usr/bin/tccutil reset ScreenCapture ", 0), 0u) << runner.lines()[0];
        EXPECT_EQ(admin.lines, c.adminLines);
    }
}

TEST(Permissions, ServicesTableAndSettingsAddresses) {
    const auto& services = Permissions::services();
    ASSERT_EQ(services.size(), 17u);
    EXPECT_EQ(services.front().key, "kTCCServiceSystemPolicyAllFiles");
    EXPECT_EQ(services.back().key, "kTCCServiceSpeechRecognition");
    // A settings address is the security pane followed by a Privacy_ anchor for the service.
    EXPECT_EQ(Permissions::settingsURL(services[4]),
              "x-apple.systempreferences:com.apple.preference.security?Privacy_Camera");
    // Five services share the Files and Folders settings address.
    int filesAndFolders = 0;
    for (const auto& service : services)
        if (Permissions::settingsURL(service) ==
            "x-apple.systempreferences:com.apple.preference.security?Privacy_FilesAndFolders")
            ++filesAndFolders;
    EXPECT_EQ(filesAndFolders, 5);
    // With no root given, systemDatabase returns the system-wide path.
    EXPECT_EQ(Permissions::systemDatabase(), fs::path("/Library/Application Support/com.apple.TCC/TCC.db"));
}

TEST(Permissions, ServiceTextsComeFromEveryTranslationTable) {
    // The table keeps the language of its first use: one run per language.
    auto textsIn = [](const std::string& code) {
        auto text = inFreshRun(code, [](const std::string& language) {
            Lang::setForced(language);
            std::string out;
            for (const auto& service : Permissions::services()) out += service.title + "\n" + service.why + "\n";
            return out;
        });
        std::vector<std::string> lines;
        std::istringstream in(text.value_or(""));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    };
    const auto english = textsIn("en");
    ASSERT_EQ(english.size(), 34u);
    EXPECT_EQ(english[0], "Full Disk Access");
    EXPECT_EQ(textsIn("ko")[0], "전체 디스크 접근");
    // Every English text must be a key with a non-empty translation in each language table file.
    for (const auto& code : tableLanguages()) {
        SCOPED_TRACE(code);
        std::ifstream file(std::string(VIMA_RESOURCE_DIR) + "/l10n/" + code + ".json");
        const json table = json::parse(file);
        for (const auto& text : english) {
            ASSERT_TRUE(table.contains(text)) << text;
            EXPECT_FALSE(table[text].get<std::string>().empty()) << text;
        }
    }
    const auto german = textsIn("de");
    // The German run gives the same number of lines, so none of its texts is missing.
    ASSERT_EQ(german.size(), english.size());
    EXPECT_EQ(german[0], "Festplattenvollzugriff");
}
