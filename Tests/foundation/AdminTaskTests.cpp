/*
 * Checks AdminTask, which builds one shell line per request and hands it to the environment's
 * admin closure to run with administrator rights. remove() and trash() keep only qualifying paths
 * and quote them. remove() enters each parent folder physically and deletes with find; trash()
 * renames with perl into the home Trash and reports which items arrived. RecordingAdmin captures
 * the lines and, with execute set, also runs them, so tests check both the text and the files
 * afterwards. The last tests swap folders for links or mount file systems to show a line never
 * reaches beyond the item.
 */
#include "foundation/AdminTask.h"

#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/Shell.h"
#include "foundation/Environment.h"
#include "foundation/Localization.h"
#include "fixtures/FakeHome.h"
#include "support/PrivateMounts.h"
#include "support/ScriptedRunner.h"

namespace fs = std::filesystem;

namespace {

// Puts back the language the tests force.
struct Restore {
    // Clears the forced language so later tests see the default, even when an expectation fails
    // partway through.
    ~Restore() { Lang::setForced(std::nullopt); }
};

TEST(AdminTask, AppleScriptEscapesBackslashesBeforeQuotes) {
    struct Case {
        const char* text;
        const char* escaped;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {R"(say "hi")", R"(say \"hi\")"},
        {R"(a\b)", R"(a\\b)"},
        {R"(\")", R"(\\\")"},
    };
    for (const Case& c : cases) EXPECT_EQ(AdminTask::appleScriptEscaped(c.text), c.escaped) << c.text;
    // The escaped command and the prompt text are embedded in a do shell script statement that
    // asks for administrator privileges.
    EXPECT_EQ(AdminTask::appleScript(R"(/bin/rm -rf '/Library/Caches/a "b"')", "Give me rights."),
              R"(do shell script "/bin/rm -rf '/Library/Caches/a \"b\"'" with prompt "Give me rights." with administrator privileges)");
}

TEST(AdminTask, RemoveQuotesQualifyingPathsIntoOneLine) {
    FakeHome fixture;
    Environment env = fixture.environment();
    // A root of / lets the absolute test paths be judged exactly as written.
    env.root = "/";
    RecordingAdmin admin;
    env.admin = admin.closure();
    // Of the four paths, only the two under Caches and Logs qualify; /etc/passwd lies outside, and
    // the one climbing with .. is refused rather than resolved, as the absence of etc in the line
    // confirms.
    EXPECT_TRUE(AdminTask::remove({"/Library/Caches/it's", "/etc/passwd", "/Library/Logs/../../etc", "/Library/Logs/x y"},
                                  env));
    EXPECT_TRUE(AdminTask::remove({"/private/var/log/a.log"}, env));
    // Neither a Preferences plist nor the Caches folder itself qualifies for deletion, so remove()
    // fails and no third line is recorded.
    EXPECT_FALSE(AdminTask::remove({"/Library/Preferences/a.plist", "/Library/Caches"}, env));
    ASSERT_EQ(admin.lines.size(), 2u);
    // Each item deleted by its name from inside its folder, entered physically.
    const std::string deletes[] = {R"x(( cd -P '/Library/Caches' && [ "$(pwd -P)" = '/Library/Caches' ] && )x",
                                   R"x(/usr/bin/find './it'\''s' -xdev -delete ); )x",
                                   R"x(( cd -P '/Library/Logs' && [ "$(pwd -P)" = '/Library/Logs' ] && )x",
                                   R"x(/usr/bin/find './x y' -xdev -delete ); )x"};
    for (const std::string& part : deletes) EXPECT_NE(admin.lines[0].find(part), std::string::npos) << part;
    // Items appear in the line in the order they were given.
    EXPECT_LT(admin.lines[0].find(deletes[1]), admin.lines[0].find(deletes[2]));
    EXPECT_EQ(admin.lines[0].find("passwd"), std::string::npos);
    EXPECT_EQ(admin.lines[0].find("etc"), std::string::npos);
    EXPECT_NE(admin.lines[1].find(R"x(/usr/bin/find './a.log' -xdev -delete ); true)x"), std::string::npos);
}

// The standard closure hands the line to the system's prompt program,
// found under the given root, through the given runner.
TEST(AdminTask, StandardClosureRunsThePromptProgramThroughTheRunner) {
    FakeHome root;
    // An empty executable pkexec under the fixture root, so standard() finds the prompt program
    // there.
    const auto pkexec = root.text("usr/bin/pkexec", "");
    fs::permissions(pkexec, fs::perms::owner_all);
    ScriptedRunner runner;
    // Any call that is not scripted gets this result, with status 0.
    runner.fallback = ShellResult{"", "", 0, false};
    const AdminRunner admin = AdminTask::standard(
        std::shared_ptr<const CommandRunner>(std::shared_ptr<const CommandRunner>(), &runner), root.root());
    EXPECT_TRUE(admin("/bin/rm -rf '/Library/Caches/a'"));
    // The line reaches the prompt program as /bin/sh -c, with the whole command as one argument.
    EXPECT_EQ(runner.calls(),
              (std::vector<ScriptedRunner::Call>{{pkexec.string(), {"/bin/sh", "-c", "/bin/rm -rf '/Library/Caches/a'"}}}));
}

TEST(AdminTask, StandardPromptInTheUsersLanguage) {
    Restore restore;
    Lang::setForced("en");
    // The prompt text follows the forced language.
    EXPECT_EQ(AdminTask::standardPrompt(), "Kelvra Vima needs an administrator to finish this task.");
    Lang::setForced("ko");
    EXPECT_EQ(AdminTask::standardPrompt(), "이 작업을 마치려면 관리자 권한이 필요합니다.");
}

// `path` is `prefix` followed by four upper-case hexadecimal digits.
bool namedInTrash(const std::string& path, const std::string& prefix) {
    // For example, prefix "x/a.plist " matches "x/a.plist 0A3F" but not "x/a.plist 0a3f" or a name
    // with three digits.
    if (path.size() != prefix.size() + 4 || !path.starts_with(prefix)) return false;
    return path.find_first_not_of("0123456789ABCDEF", prefix.size()) == std::string::npos;
}

class AdminTrashTest : public ::testing::Test {
protected:
    FakeHome fixture;
    fs::path home = fixture.folder("Users/me");
    Environment env = fixture.environment("Users/me");
    // Each test starts with an empty home Trash to receive moves.
    void SetUp() override { fixture.folder("Users/me/.Trash"); }
    // The environment with `admin` as its administrator closure.
    const Environment& with(RecordingAdmin& admin) {
        env.admin = admin.closure();
        return env;
    }
};

TEST_F(AdminTrashTest, MovesIntoTheHomeTrashUnderANameWithFourHexDigits) {
    const auto plist = fixture.text("Library/Preferences/com.foo.plist", "p");
    const auto daemon = fixture.text("Library/LaunchDaemons/it's.plist", "d");
    RecordingAdmin admin;
    admin.execute = true;
    // /etc/hosts does not qualify, so only the two Library items move; arrived maps each source to
    // its destination.
    const auto moved = AdminTask::trash({plist.string(), daemon.string(), "/etc/hosts"}, with(admin)).arrived;

    ASSERT_EQ(moved.size(), 2u);
    const std::string plistDestination = moved.at(plist.string());
    const std::string daemonDestination = moved.at(daemon.string());
    const std::string trash = (home / ".Trash").string() + "/";
    // Each directly in the Trash, under its name and a fresh suffix.
    EXPECT_TRUE(namedInTrash(plistDestination, trash + "com.foo.plist ")) << plistDestination;
    EXPECT_TRUE(namedInTrash(daemonDestination, trash + "it's.plist ")) << daemonDestination;
    EXPECT_EQ(FileIO::read(plistDestination), "p");
    EXPECT_EQ(FileIO::read(daemonDestination), "d");
    EXPECT_FALSE(fs::exists(plist));
    ASSERT_EQ(admin.lines.size(), 1u);
    // The expected form of one move: perl's rename with the quoted source and a destination given
    // as ./name, which resolves against the folder the line runs in.
    const auto movedTo = [](const fs::path& source, const std::string& destination) {
        return "/usr/bin/perl -e 'rename($ARGV[0], $ARGV[1]) or exit 1' -- " + shellQuote(source) + " " +
               shellQuote("./" + fs::path(destination).filename().string());
    };
    // Each move is followed by &&, chaining them in a single line.
    EXPECT_NE(admin.lines[0].find(movedTo(plist, plistDestination) + " && "), std::string::npos);
    EXPECT_NE(admin.lines[0].find(movedTo(daemon, daemonDestination) + " && "), std::string::npos);
}

TEST_F(AdminTrashTest, ReportsOnlyTheMovesThatArrived) {
    const auto first = fixture.text("Library/Preferences/a.plist", "a");
    const auto last = fixture.text("Library/LaunchAgents/b.plist", "b");
    // This file is never created, so its rename fails when the line runs.
    const std::string gone = (fixture / "Library/Preferences/gone.plist").string();

    // The failing last move ends the line with an error although the first arrived.
    RecordingAdmin failingLast;
    failingLast.execute = true;
    auto moved = AdminTask::trash({first.string(), gone}, with(failingLast)).arrived;
    // Only the real file is reported despite the failing line, so arrival is judged per item
    // rather than by the line's exit.
    EXPECT_EQ(moved.size(), 1u);
    EXPECT_TRUE(moved.contains(first.string()));

    // A failing earlier move is hidden by the last one's success.
    RecordingAdmin failingFirst;
    failingFirst.execute = true;
    moved = AdminTask::trash({gone, last.string()}, with(failingFirst)).arrived;
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_TRUE(moved.contains(last.string()));
    EXPECT_EQ(FileIO::read(moved.at(last.string())), "b");
}

TEST_F(AdminTrashTest, APathGivenTwiceMovesOnce) {
    const std::string plist = fixture.text("Library/Preferences/a.plist", "a").string();
    RecordingAdmin admin;
    admin.execute = true;
    const auto moved = AdminTask::trash({plist, plist}, with(admin)).arrived;
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(FileIO::read(moved.at(plist)), "a");
    ASSERT_EQ(admin.lines.size(), 1u);
    // The first and last perl occurrences coincide, so the repeated path produced no second
    // rename.
    EXPECT_EQ(admin.lines[0].find("/usr/bin/perl "), admin.lines[0].rfind("/usr/bin/perl "));
}

TEST_F(AdminTrashTest, GivesNothingWhenNothingMovedOrNothingQualified) {
    const auto plist = fixture.text("Library/Preferences/a.plist", "a");
    RecordingAdmin cancelled;
    // The prompt is declined: the line is still offered once, but nothing moves.
    cancelled.result = false;
    EXPECT_TRUE(AdminTask::trash({plist.string()}, with(cancelled)).arrived.empty());
    EXPECT_EQ(cancelled.lines.size(), 1u);
    EXPECT_TRUE(fs::exists(plist));

    RecordingAdmin untouched;
    // A path stepping through .. is refused, as are one outside Library and one directly in the
    // home, so no line is built at all.
    const std::string deep = (fixture / "Library/Preferences/sub/../a.plist").string();
    EXPECT_TRUE(AdminTask::trash({"/etc/hosts", (home / "file").string(), deep}, with(untouched)).arrived.empty());
    EXPECT_TRUE(untouched.lines.empty());
}

// A folder on the way to an item, a link already or swapped for one while
// the prompt waits, never takes the privileged line elsewhere.
TEST_F(AdminTrashTest, AFolderSwappedForALinkWhileThePromptWaitsLeadsNowhere) {
    // This is the file a link-following line would reach, since the item is the folder's sub and
    // Documents also has a sub.
    fixture.text("Users/me/Documents/sub/report.txt", "precious");
    struct Case {
        bool trash;
        const char* folder;
        bool linkedBefore;  // else while the prompt waits
    };
    const Case cases[] = {{false, "Library/Caches/com.app", false},
                          {true, "Library/Application Support/Vendor", false},
                          {false, "Library/Caches/com.linked", true},
                          {true, "Library/Application Support/Linked", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const fs::path folder = fixture.folder(c.folder);
        fixture.text(std::string(c.folder) + "/sub/junk", "junk");
        // Renames the real folder aside and puts a directory link to Documents in its place, so
        // folder/sub would then lead into Documents/sub.
        const auto swap = [&] {
            fs::rename(folder, folder.string() + " moved");
            fs::create_directory_symlink(home / "Documents", folder);
        };
        if (c.linkedBefore) swap();
        // In the waiting cases the swap happens inside the closure, after the line was built and
        // just before the shell runs it.
        const auto swapping = [&](const std::string& line) {
            if (!c.linkedBefore) swap();
            return Shell::exec("/bin/sh", {"-c", line}, 30, nullptr).status == 0;
        };
        env.admin = swapping;
        const std::string item = (folder / "sub").string();
        if (c.trash)
            EXPECT_TRUE(AdminTask::trash({item}, env).arrived.empty());
        else
            AdminTask::remove({item}, env);
        // Documents keeps its file, the renamed real folder keeps its junk, and the Trash stays
        // empty: the line acted on nothing.
        EXPECT_EQ(FileIO::read(home / "Documents/sub/report.txt"), "precious");
        EXPECT_EQ(FileIO::read(folder.string() + " moved/sub/junk"), "junk");
        EXPECT_EQ(FileIO::names(home / ".Trash")->size(), 0u);
    }
}

// Whatever is mounted in an item, or the item itself when it is a mount, and
// an item on another file system than the Trash: each stays whole at its
// place, and nothing of the other file system is touched.
TEST_F(AdminTrashTest, PrivilegedLinesNeverEnterAnotherFileSystem) {
    const fs::path documents = fixture.folder("Users/me/Documents");
    fixture.text("Users/me/Documents/report.txt", "precious");
    struct Case {
        bool trash;                 // moved to the Trash, or deleted
        const char* item;           // the item given
        const char* mount;          // where a file system is mounted, inside the item or at it
        bool memory;                // a fresh memory file system there, or a second mount of Documents
        const char* kept;           // a file of the item that must stay
    };
    const Case cases[] = {
        {false, "Library/Caches/holder", "Library/Caches/holder/inner", false, "Library/Caches/holder/junk"},
        {false, "Library/Caches/memory", "Library/Caches/memory/deep/inner", true, "Library/Caches/memory/junk"},
        {false, "Library/Caches/mounted", "Library/Caches/mounted", true, "Library/Caches/mounted/junk"},
        {true, "Library/Application Support/Vendor", "Library/Application Support/Vendor/inner", false,
         "Library/Application Support/Vendor/junk"},
        {true, "Library/LaunchAgents/com.mounted", "Library/LaunchAgents/com.mounted", false, nullptr},
        // A whole root folder on another file system: only a copy could bring it to the Trash.
        {true, "Library/Preferences/com.far.plist", "Library/Preferences", true, "Library/Preferences/com.far.plist"},
    };
    // Mount points are created before the private mounts are made.
    for (const Case& c : cases) fixture.folder(c.mount);
    const fs::path plain = fixture.text("Library/Caches/plain/data", "x");
    const fs::path near = fixture.text("Library/LaunchDaemons/com.near.plist", "x");

    // The body's outcome comes back as a status; _exit with cannotMount ends it at once when
    // mounting is impossible here, which becomes a skip.
    const int status = privateMountsStatus([&] {
        for (const Case& c : cases) {
            if (!(c.memory ? mountMemory(fixture / c.mount) : bindMount(documents, fixture / c.mount)))
                _exit(cannotMount);
            // Kept files are written after mounting, so one under a mount point lands on that
            // mounted file system; com.mounted is Documents itself, so it gets no file.
            if (c.kept) fixture.text(c.kept, "junk");
        }
        // The plain folder and the near plist carry no mount, so they must be deleted and moved
        // respectively.
        std::vector<std::string> removed{plain.parent_path().string()}, trashed{near.string()};
        for (const Case& c : cases) (c.trash ? trashed : removed).push_back(fixture.path(c.item));
        RecordingAdmin admin;
        admin.execute = true;
        const bool ran = static_cast<bool>(AdminTask::remove(removed, with(admin)));
        const auto moved = AdminTask::trash(trashed, with(admin)).arrived;

        bool ok = true;
        // Failures are printed and folded into one result, which the body returns and the test
        // expects as status 0.
        auto expect = [&](bool holds, const std::string& what) {
            if (!holds) std::fprintf(stderr, "not so: %s\n", what.c_str());
            ok = ok && holds;
        };
        expect(ran, "the delete ran");
        expect(!fs::exists(plain), "an item without a mount is deleted");
        expect(moved.size() == 1 && moved.contains(near.string()), "only the item without a mount moved");
        expect(FileIO::read(documents / "report.txt") == "precious", "Documents kept its report");
        for (const Case& c : cases) {
            if (c.kept) expect(FileIO::read(fixture / c.kept) == "junk", std::string("stays whole: ") + c.kept);
            expect(fs::exists(fixture / c.item), std::string("stays: ") + c.item);
        }
        // Only the near plist may arrive.
        expect(FileIO::names(home / ".Trash")->size() == 1, "nothing else arrived in the Trash");
        return ok;
    });
    if (status == cannotMount) GTEST_SKIP() << "no private mount namespace can be made here";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(FileIO::read(documents / "report.txt"), "precious");
}

}  // namespace
