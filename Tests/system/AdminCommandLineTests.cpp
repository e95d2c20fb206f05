/*
 * Checks that the privileged shell lines built by AdminTask, StartupSwitch and Maintenance quote
 * every path and label, and that a real /bin/sh running them changes only what they name. The home
 * folder's name is full of quotes, semicolons and $(…), and three system folders hold decoy files
 * named after the pieces a badly split line would reach. expectOnlyDecoysIn then proves the decoys
 * stayed and that no smuggled touch ran. with() swaps the administrator: ShellAdmin runs each
 * line, RecordingAdmin records it, and meddling changes the tree between the building of a line
 * and its run.
 */
#include <unistd.h>

#include <cstdlib>
#include <set>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "foundation/Localization.h"
#include "foundation/AdminTask.h"
#include "fixtures/FakeHome.h"
#include "support/HostileTree.h"
#include "support/ScriptedRunner.h"
#include "system/Maintenance.h"
#include "system/StartupSwitch.h"

namespace fs = std::filesystem;
using Scope = BackgroundItem::Scope;

namespace {

// The quoting every administrator line must use, written out here on its own
// so that the engine's quoting is checked against it, not against itself.
std::string singleQuoted(const std::string& text) {
    // Closes the quote, writes an escaped quote and reopens it, so it's becomes 'it'\''s'. Every
    // other character, newline and backslash included, stays as it is inside the quotes.
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// How a privileged line moves an item: a rename and nothing else.
const std::string renamed = "/usr/bin/perl -e 'rename($ARGV[0], $ARGV[1]) or exit 1' -- ";

// Names that a split, an unquoted or a half-quoted line would reach instead.
const std::vector<std::string> decoys = {"it",   "s",  "say",  "hi",    "semi",  "colon",     "pwned", "touch", "new",
                                         "line", "rf", "help", "outer", "space", "backslash", "star",  "tab",   "here"};

// An administrator who gives the password and runs the line with /bin/sh,
// in the fixture folder so that any command slipped into a name would leave
// its mark there; macOS tools are replaced by `true`.
class ShellAdmin {
public:
    // Changes the process's working folder for the object's lifetime, so any command a name
    // smuggles in leaves its file in the fixture folder, where expectOnlyDecoysIn looks. The
    // destructor changes back.
    explicit ShellAdmin(const fs::path& folder, std::vector<std::string> tools = {}) : tools_(std::move(tools)) {
        // getcwd with a null buffer allocates the string, which is freed right after. When it
        // fails, the destructor returns to /.
        char* old = ::getcwd(nullptr, 0);
        cwd_ = old ? old : "/";
        std::free(old);
        EXPECT_EQ(::chdir(folder.c_str()), 0);
    }
    ~ShellAdmin() { EXPECT_EQ(::chdir(cwd_.c_str()), 0); }
    ShellAdmin(const ShellAdmin&) = delete;
    ShellAdmin& operator=(const ShellAdmin&) = delete;

    std::vector<std::string> lines;
    AdminRunner closure() {
        // Captures this, so the closure must not outlive the ShellAdmin. Each line is both
        // recorded and run.
        return [this](const std::string& line) {
            lines.push_back(line);
            std::string script = line;
            // Each tool prefix is replaced by true, and the search resumes four characters on,
            // past the inserted word. For example, /bin/launchctl disable x becomes true x, so the
            // argument still goes through the shell's quoting.
            for (const std::string& tool : tools_)
                for (auto at = script.find(tool); at != std::string::npos; at = script.find(tool, at + 4))
                    script.replace(at, tool.size(), "true");
            return Shell::exec("/bin/sh", {"-c", script}, 30, nullptr).status == 0;
        };
    }

private:
    std::vector<std::string> tools_;
    std::string cwd_;
};

// The words of a shell line that quotes as shellQuote does, read back.
std::vector<std::string> shellWords(const std::string& line) {
    // A quoted run is taken verbatim up to the next quote, a backslash takes the next character
    // literally, and space, ;, ( and ) end a word. So 'it'\''s' reads back as it's, and inWord
    // lets an empty '' still count as a word.
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\'') {
            const std::size_t end = line.find('\'', i + 1);
            word += line.substr(i + 1, end - i - 1);
            i = end;
            inWord = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else if (c == ' ' || c == ';' || c == '(' || c == ')') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// An administrator closure that first does what someone else could do while
// the password prompt waits, then hands the line on.
AdminRunner meddling(std::function<void(const std::string& line)> meddle, AdminRunner run) {
    // meddle sees the very line that will run, so it can plant or swap exactly the names that line
    // mentions.
    return [meddle = std::move(meddle), run = std::move(run)](const std::string& line) {
        meddle(line);
        return run(line);
    };
}

class AdminCommandLineTest : public ::testing::Test {
protected:
    FakeHome fixture;
    // The home name holds a quote, a semicolon and a command substitution. Run unquoted, $(touch
    // pwned) would create pwned in the working folder, and a split line could leave a file named
    // touch.
    fs::path home = fixture.folder("Users/o'brien; $(touch pwned) home");
    fs::path root = fixture.folder("system root");

    Environment env = fixture.environment();

    // The system root and the home are redirected into the fixture. Each decoy name is planted in
    // three system folders, and keep.txt must survive every test.
    void SetUp() override {
        env.root = root;
        env.home = home;
        Lang::setForced("en");
        fixture.text("Users/o'brien; $(touch pwned) home/Documents/keep.txt", "keep");
        fixture.folder("Users/o'brien; $(touch pwned) home/.Trash");
        for (const char* folder : {"Library/Caches/", "Library/LaunchDaemons/", "Library/Preferences/"})
            for (const std::string& decoy : decoys) fixture.text("system root/" + std::string(folder) + decoy, "decoy");
    }
    // The forcing is undone so that later tests see the language unforced.
    void TearDown() override { Lang::setForced(std::nullopt); }

    // Maps an absolute system path to its place under the fixture root, as the engine will see it.
    std::string system(std::string_view absolute) const { return env.under(absolute).string(); }

    // The environment with `admin` as its administrator closure and, when
    // given, `shell` as its runner.
    const Environment& with(AdminRunner admin, const ScriptedRunner* shell = nullptr) {
        // Each call replaces env.admin. When shell is null, the runner stays as it was set before.
        env.admin = std::move(admin);
        if (shell) env.runnerFor = shell->maker();
        return env;
    }

    // Only the decoys are left in a system folder, each as it was, and
    // nothing ran that a name smuggled in.
    void expectOnlyDecoysIn(std::string_view folder) const {
        // Comparing sets catches both a removed decoy and any new entry, such as a file a split
        // line created.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(system(folder))) {
            names.insert(entry.path().filename().string());
            EXPECT_EQ(FileIO::read(entry.path()), "decoy") << entry.path();
        }
        EXPECT_EQ(names, std::set<std::string>(decoys.begin(), decoys.end())) << folder;
        EXPECT_FALSE(fs::exists(fixture / "pwned"));
        EXPECT_FALSE(fs::exists(fixture / "touch"));
        EXPECT_EQ(FileIO::read(home / "Documents/keep.txt"), "keep");
    }
};

// Every hostile name gets a folder with a file inside. The single line must delete each one
// through a find on ./name in its own subshell, and nothing else.
TEST_F(AdminCommandLineTest, RemoveQuotesEachPathAndTheShellRemovesOnlyThose) {
    std::vector<std::string> paths;
    std::vector<std::string> expected;
    for (const std::string& name : hostileNames()) {
        fixture.text("system root/Library/Caches/" + name + "/data", name);
        paths.push_back(system("/Library/Caches/" + name));
        expected.push_back("/usr/bin/find " + singleQuoted("./" + name) + " -xdev -delete ); ");
    }
    // A link goes as itself.
    fs::create_directory_symlink(home / "Documents", root / "Library/Caches/to-documents");
    paths.push_back(system("/Library/Caches/to-documents"));
    expected.push_back("/usr/bin/find " + singleQuoted("./to-documents") + " -xdev -delete ); ");
    ShellAdmin admin(fixture.root());
    EXPECT_TRUE(AdminTask::remove(paths, with(admin.closure())));
    ASSERT_EQ(admin.lines.size(), 1u);
    // Only fragments are checked, so what joins them may change. The single line shows that all
    // paths go through one prompt.
    for (const std::string& part : expected) EXPECT_NE(admin.lines[0].find(part), std::string::npos) << part;
    expectOnlyDecoysIn("/Library/Caches");
}

TEST_F(AdminCommandLineTest, TrashQuotesEachPathAndTheShellMovesOnlyThose) {
    std::vector<std::string> paths;
    for (const std::string& name : hostileNames()) {
        fixture.text("system root/Library/Preferences/" + name, name);
        paths.push_back(system("/Library/Preferences/" + name));
    }
    ShellAdmin admin(fixture.root());
    // arrived maps each source path to where it ended up. Each must be in the home's .Trash under
    // its own name followed by a space and more, with its contents intact.
    const auto moved = AdminTask::trash(paths, with(admin.closure())).arrived;

    ASSERT_EQ(moved.size(), paths.size());
    ASSERT_EQ(admin.lines.size(), 1u);
    for (const std::string& path : paths) {
        const std::string name = fs::path(path).filename().string();
        const fs::path destination = moved.at(path);
        EXPECT_EQ(destination.parent_path(), home / ".Trash");
        EXPECT_TRUE(destination.filename().string().starts_with(name + " ")) << destination;
        EXPECT_EQ(FileIO::read(destination), name);
        // The move renames the full source path to ./ plus the new name, and the line goes on with
        // && only when that succeeds.
        EXPECT_NE(admin.lines[0].find(renamed + singleQuoted(path) + " " +
                                      singleQuoted("./" + destination.filename().string()) + " && "),
                  std::string::npos);
    }
    expectOnlyDecoysIn("/Library/Preferences");
}

TEST_F(AdminCommandLineTest, PathsThatNameAFolderRatherThanAnEntryNeverReachALine) {
    fixture.text("system root/Library/Caches/com.app/data", "x");
    fixture.text("system root/Library/Preferences/a.plist", "x");
    fs::create_directory_symlink(home / "Documents", root / "Library/Caches/to-documents");
    const std::string documents = treeSnapshot(home);
    // Each would reach the whole root folder, or what a link points to.
    const std::vector<std::string> caches = {
        system("/Library/Caches/"),         system("/Library/Caches//"),        system("/Library/Caches/."),
        system("/Library/Caches/./"),       system("/Library/Caches/to-documents/"),
        system("/Library/Caches/to-documents/."), system("/Library/Caches/com.app/..")};
    const std::vector<std::string> preferences = {system("/Library/Preferences/"), system("/Library/Preferences/."),
                                                  system("/Library/Preferences//")};
    // With execute set, RecordingAdmin would carry out any line it got. The checks below therefore
    // show these paths were refused before any line was made, not merely that a line failed.
    RecordingAdmin admin;
    admin.execute = true;
    for (const std::string& path : caches) EXPECT_FALSE(AdminTask::remove({path}, with(admin.closure()))) << path;
    for (const std::string& path : preferences)
        EXPECT_TRUE(AdminTask::trash({path}, with(admin.closure())).arrived.empty()) << path;
    EXPECT_TRUE(admin.lines.empty());
    // Snapshots taken before and after prove that the link's target, the user's Documents, was
    // untouched.
    EXPECT_EQ(treeSnapshot(home), documents);
    EXPECT_TRUE(fs::exists(root / "Library/Caches/com.app/data"));
}

// The Trash is a link to a system folder before anything runs. Both the move and the item removal
// must refuse without asking the administrator, and the agent's plist stays.
TEST_F(AdminCommandLineTest, ATrashThatIsALinkReceivesNothing) {
    const fs::path elsewhere = fixture.folder("system root/Library/LaunchDaemons");
    fs::remove_all(home / ".Trash");
    fs::create_directory_symlink(elsewhere, home / ".Trash");
    const std::string plist = fixture.text("system root/Library/LaunchAgents/agent.plist", "agent").string();
    BackgroundItem agent;
    agent.scope = Scope::systemAgent;
    agent.label = "agent";
    agent.path = plist;

    RecordingAdmin admin;
    admin.execute = true;
    EXPECT_TRUE(AdminTask::trash({plist}, with(admin.closure())).arrived.empty());
    EXPECT_FALSE(StartupSwitch::remove(agent, with(admin.closure())));
    EXPECT_TRUE(admin.lines.empty());
    EXPECT_EQ(FileIO::read(plist), "agent");
    expectOnlyDecoysIn("/Library/LaunchDaemons");
}

TEST_F(AdminCommandLineTest, ATrashSwappedWhileThePromptWaitsReceivesNothing) {
    const fs::path trash = home / ".Trash";
    const fs::path decoys = root / "Library/LaunchDaemons";
    struct Case {
        const char* name;
        std::function<void()> swap;
        bool needsRoot;
    };
    const Case cases[] = {
        {"a link to a system folder", [&] { fs::create_directory_symlink(decoys, trash); }, false},
        // Only root can give a folder away.
        {"a folder of someone else",
         [&] {
             fs::create_directory(trash);
             EXPECT_EQ(::chown(trash.c_str(), 12345, 12345), 0);
         },
         true},
    };
    const std::string plist = fixture.text("system root/Library/LaunchAgents/agent.plist", "agent").string();
    BackgroundItem agent;
    agent.scope = Scope::systemAgent;
    agent.label = "agent";
    agent.path = plist;
    for (const Case& c : cases) {
        // Only root can hand a folder to another uid with chown, so that case is skipped
        // otherwise.
        if (c.needsRoot && ::geteuid() != 0) continue;
        SCOPED_TRACE(c.name);
        // launchctl steps are replaced by true so that the steps around them still run here.
        ShellAdmin admin(fixture.root(), {"/bin/launchctl disable", "/bin/launchctl bootout"});
        // The swap happens inside meddling, after the line was built and before it runs, so only
        // checks the line makes itself can catch it.
        const auto swapping = [&](const std::string&) {
            fs::remove_all(trash);
            c.swap();
        };
        EXPECT_TRUE(AdminTask::trash({plist}, with(meddling(swapping, admin.closure()))).arrived.empty());
        EXPECT_FALSE(StartupSwitch::remove(agent, with(meddling(swapping, admin.closure()))));
        EXPECT_EQ(FileIO::read(plist), "agent");
        expectOnlyDecoysIn("/Library/LaunchDaemons");
        // Afterwards the Trash is either not a real folder (the link case, judged without
        // following the link) or empty.
        EXPECT_TRUE(!fs::is_directory(fs::symlink_status(trash)) || fs::is_empty(trash));
        // Reset to an empty real Trash for the next case.
        fs::remove_all(trash);
        fs::create_directory(trash);
    }
}

TEST_F(AdminCommandLineTest, APrivilegedMoveNeverReplacesANameInTheTrash) {
    const fs::path trash = home / ".Trash";
    const std::string plist = fixture.text("system root/Library/Preferences/com.app.plist", "system").string();
    const std::string daemon = fixture.text("system root/Library/LaunchDaemons/com.app.d.plist", "daemon").string();
    BackgroundItem item;
    item.scope = Scope::systemDaemon;
    item.label = "com.app.d";
    item.path = daemon;
    const fs::path caches = root / "Library/Caches";
    ShellAdmin admin(fixture.root(), {"/bin/launchctl disable", "/bin/launchctl bootout"});
    // Whatever name in the Trash the line names, the user's file, or a link
    // to a system folder that a move would go into, is already there by the
    // time it runs.
    for (const bool asLink : {false, true}) {
        SCOPED_TRACE(asLink ? "a link" : "a file");
        std::vector<fs::path> planted;
        const auto plant = [&](const fs::path& path) {
            if (asLink)
                fs::create_directory_symlink(caches, path);
            else
                FileIO::writeAtomically(path, "the user's");
            planted.push_back(path);
        };
        // Reads the line back into words. For each single-component ./name not yet in the Trash,
        // it plants a file or link under that name just before the line runs; a plain rename onto
        // an existing name would replace it.
        const auto planting = [&](const std::string& line) {
            for (const std::string& word : shellWords(line))
                if (word.starts_with("./") && fs::path(word).parent_path() == "." &&
                    !fs::exists(fs::symlink_status(trash / word.substr(2))))
                    plant(trash / word.substr(2));
        };
        // With the plist's own name taken too.
        plant(trash / "com.app.d.plist");
        EXPECT_TRUE(AdminTask::trash({plist}, with(meddling(planting, admin.closure()))).arrived.empty());
        EXPECT_FALSE(StartupSwitch::remove(item, with(meddling(planting, admin.closure()))));
        // The name planted beforehand, plus at least one name from each of the two lines.
        ASSERT_GE(planted.size(), 3u);
        for (const fs::path& path : planted) {
            if (asLink)
                EXPECT_EQ(fs::read_symlink(path), caches) << path;
            else
                EXPECT_EQ(FileIO::read(path), "the user's") << path;
        }
        EXPECT_EQ(FileIO::read(plist), "system");
        EXPECT_EQ(FileIO::read(daemon), "daemon");
        expectOnlyDecoysIn("/Library/Caches");
        // Planted entries are removed so that the second pass starts from the same Trash.
        for (const fs::path& path : planted) fs::remove(path);
    }
}

TEST_F(AdminCommandLineTest, StartupSwitchLinesQuoteLabelAndPath) {
    const std::string uid = std::to_string(::getuid());
    for (const std::string& name : hostileNames()) {
        SCOPED_TRACE(name);
        BackgroundItem item;
        item.label = name;
        item.path = "/Library/LaunchDaemons/" + name + ".plist";
        item.scope = Scope::systemDaemon;
        // A system daemon goes to the system domain with bootstrap. A user agent goes to gui/
        // followed by the uid passed in, here 501.
        EXPECT_EQ(StartupSwitch::lines(item, true, 501),
                  "/bin/launchctl enable system/" + singleQuoted(name) + " && { /bin/launchctl bootstrap system " +
                      singleQuoted(item.path) + " 2>/dev/null; true; }");
        item.scope = Scope::userAgent;
        EXPECT_EQ(StartupSwitch::lines(item, false, 501),
                  "/bin/launchctl disable gui/501/" + singleQuoted(name) + " && { /bin/launchctl bootout gui/501 " +
                      singleQuoted(item.path) + " 2>/dev/null; true; }");

        ScriptedRunner shell;
        shell.fallback = ShellResult{"", "", 0, false};
        RecordingAdmin admin;
        // A user agent is switched through the plain runner as /bin/zsh -c, not through the
        // administrator: admin.lines below holds only the system agent's line.
        EXPECT_TRUE(StartupSwitch::set(item, true, with(admin.closure(), &shell)));
        EXPECT_EQ(shell.calls(), (std::vector<ScriptedRunner::Call>{
                                     {"/bin/zsh", {"-c", StartupSwitch::lines(item, true, ::getuid())}}}));
        item.scope = Scope::systemAgent;
        // A system agent goes through the administrator, but in the gui domain of the current uid
        // rather than 501.
        EXPECT_TRUE(StartupSwitch::set(item, false, with(admin.closure(), &shell)));
        EXPECT_EQ(admin.lines, std::vector<std::string>{"/bin/launchctl disable gui/" + uid + "/" + singleQuoted(name) +
                                                        " && { /bin/launchctl bootout gui/" + uid + " " +
                                                        singleQuoted(item.path) + " 2>/dev/null; true; }"});
    }
}

TEST_F(AdminCommandLineTest, RemovingASystemItemMovesOnlyItsListIntoTheTrash) {
    const std::string uid = std::to_string(::getuid());
    for (const std::string& name : hostileNames()) {
        SCOPED_TRACE(name);
        BackgroundItem daemon;
        daemon.scope = Scope::systemDaemon;
        daemon.label = name;
        daemon.path = fixture.text("system root/Library/LaunchDaemons/" + name + ".plist", name).string();

        ShellAdmin admin(fixture.root(), {"/bin/launchctl disable", "/bin/launchctl bootout"});
        EXPECT_TRUE(StartupSwitch::remove(daemon, with(admin.closure())));
        ASSERT_EQ(admin.lines.size(), 1u);
        // The line disables and boots out first, with the bootout's failure ignored, then moves
        // the plist.
        EXPECT_TRUE(admin.lines[0].starts_with("/bin/launchctl disable system/" + singleQuoted(name) +
                                               "; /bin/launchctl bootout system " + singleQuoted(daemon.path) +
                                               " 2>/dev/null; true; "))
            << admin.lines[0];
        std::vector<fs::path> arrived;
        // Finds the arrival by its contents, the hostile name, since its file name carries an
        // added suffix.
        for (const auto& entry : fs::directory_iterator(home / ".Trash"))
            if (FileIO::read(entry.path()) == name) arrived.push_back(entry.path());
        ASSERT_EQ(arrived.size(), 1u);
        EXPECT_TRUE(arrived[0].filename().string().starts_with(name + ".plist ")) << arrived[0];
        const std::string moved = renamed + singleQuoted(daemon.path) + " " +
                                  singleQuoted("./" + arrived[0].filename().string());
        EXPECT_NE(admin.lines[0].find(moved), std::string::npos);
        expectOnlyDecoysIn("/Library/LaunchDaemons");
    }
}

TEST_F(AdminCommandLineTest, MaintenanceMarksLiveInAPrivateFolderTheLineMakes) {
    // The user's own temporary folder, where anything may be swapped for a
    // link to a system folder while the prompt waits.
    const fs::path temporary = fixture.folder("tmp it's; `touch pwned` $(touch pwned)");
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", temporary.c_str(), 1);
    // Every entry in the temporary folder is replaced by a link to a system folder just before the
    // line runs. Any marks the line kept there would then land among the decoys.
    const auto swapping = [&](const std::string&) {
        for (const auto& entry : fs::directory_iterator(temporary)) {
            fs::remove_all(entry.path());
            fs::create_directory_symlink(root / "Library/LaunchDaemons", entry.path());
        }
    };
    // One task tells where the line keeps its marks ($M) and how that folder
    // stands while the commands run.
    const auto reporting = [](AdminRunner run) {
        return [run = std::move(run)](const std::string& line) {
            std::string script = line;
            const std::string tool = "/usr/sbin/purge";
            const auto at = script.find(tool);
            if (at != std::string::npos)
                script.replace(at, tool.size(), R"({ /usr/bin/stat -c '%a %u' "$M"; echo "$M"; } > seen)");
            return run(script);
        };
    };

    std::map<MaintenanceTask, std::string> failures;
    std::vector<std::string> lines;
    {
        // Ending the scope destroys ShellAdmin and restores the working folder before TMPDIR is
        // reset. lines is copied out before that.
        ShellAdmin admin(fixture.root(), {"/usr/bin/dscacheutil", "/usr/bin/killall", "/usr/sbin/diskutil"});
        failures = Maintenance::run({MaintenanceTask::dns, MaintenanceTask::freeRAM, MaintenanceTask::permissions},
                                    false, with(meddling(swapping, reporting(admin.closure()))));
        lines = admin.lines;
    }
    if (old)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");

    EXPECT_EQ(failures, (std::map<MaintenanceTask, std::string>{}));
    ASSERT_EQ(lines.size(), 1u);
    const std::string seen = FileIO::read(fixture / "seen").value_or("");
    const std::string folder = seen.substr(seen.find('\n') + 1);
    // While the commands run, the marks folder must be mode 700 and owned by the effective user.
    EXPECT_EQ(seen.substr(0, seen.find('\n')), "700 " + std::to_string(::geteuid()));
    // It must live under /tmp, not under the redirected TMPDIR, and be gone afterwards. The
    // character dropped below is echo's trailing newline.
    EXPECT_TRUE(folder.starts_with("/tmp/vima-maintenance.")) << folder;
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder.substr(0, folder.size() - 1))));
    // Empty because the line never put anything in the temporary folder for the swap to replace.
    EXPECT_TRUE(fs::is_empty(temporary));
    expectOnlyDecoysIn("/Library/LaunchDaemons");
}

}  // namespace
