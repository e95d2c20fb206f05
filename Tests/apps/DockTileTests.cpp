/*
 * Checks removing an application's tiles from the macOS Dock: the Dock preferences are exported
 * with defaults, the persistent-apps list is rewritten, the result is imported back and the Dock
 * is restarted with killall, all through a scripted command runner. The runner counts calls and
 * keeps the plist handed to import, with the mode of its folder, so tests can check the written
 * list, how far a failing removal got and that no temporary file stays behind. It also checks
 * percent-decoding of tile addresses and that the XML plist writer refuses text XML cannot hold.
 */
#include "apps/DockTile.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "apps/PlistXml.h"
#include "base/FileIO.h"
#include "fixtures/FakeHome.h"
#include "support/PlistBytes.h"
#include "support/ScriptedRunner.h"

namespace fs = std::filesystem;

namespace {

// Builds one Dock file tile, a dictionary whose tile-data holds file-data with the address under
// _CFURLString; this address is what DockTile::url decodes.
plist_t tile(const char* address) {
    plist_t fileData = plist_new_dict();
    plist_dict_set_item(fileData, "_CFURLString", plist_new_string(address));
    plist_dict_set_item(fileData, "_CFURLStringType", plist_new_uint(15));
    plist_t tileData = plist_new_dict();
    plist_dict_set_item(tileData, "file-data", fileData);
    plist_dict_set_item(tileData, "file-label", plist_new_string("label"));
    plist_t t = plist_new_dict();
    plist_dict_set_item(t, "tile-data", tileData);
    plist_dict_set_item(t, "tile-type", plist_new_string("file-tile"));
    return t;
}

// A Dock with a spacer, two tiles of the same application whose name holds
// a space, and one other application; other keys of every kind beside them.
std::string dockExport() {
    plist_t apps = plist_new_array();
    plist_t spacer = plist_new_dict();
    plist_dict_set_item(spacer, "tile-type", plist_new_string("spacer-tile"));
    plist_array_append_item(apps, spacer);
    plist_array_append_item(apps, tile("file:///Applications/Photo%20Editor.app/"));
    plist_array_append_item(apps, tile("file:///Applications/Mail.app/"));
    plist_array_append_item(apps, tile("file:///Applications/Photo%20Editor.app/"));
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "persistent-apps", apps);
    plist_dict_set_item(root, "persistent-others", plist_new_array());
    // Keys of every plist type, including data with a NUL and markup characters and a string that
    // needs escaping, so the import can be checked to carry them unchanged.
    plist_dict_set_item(root, "autohide", plist_new_bool(1));
    plist_dict_set_item(root, "tilesize", plist_new_real(48.5));
    plist_dict_set_item(root, "mod-count", plist_new_uint(412));
    plist_dict_set_item(root, "blob", plist_new_data("\x00\x01<&>", 5));
    plist_dict_set_item(root, "when", plist_new_date(700'000'000, 0));
    plist_dict_set_item(root, "name", plist_new_string("A & <B> \"ü\""));
    return plistBytes(root, true);
}

// Answers the Dock's commands and keeps the list handed to the import, with
// the mode of the folder holding it.
struct DockRunner : ScriptedRunner {
    fs::path temporary;
    // Mutable because run is const; filled only during the import call.
    mutable std::string imported;
    mutable mode_t folderMode = 0;
    // On the import call this walks the fixture folder for the .plist, keeps its text and the
    // permission bits of its folder (masked with 07777), and checks the dock- prefix. This must
    // happen inside the call, because remove deletes the file afterwards.
    ShellResult run(const std::string& path, const std::vector<std::string>& args) const override {
        if (!args.empty() && args.front() == "import") {
            for (const auto& entry : fs::recursive_directory_iterator(temporary)) {
                if (entry.path().extension() != ".plist") continue;
                imported = FileIO::read(entry.path()).value_or("");
                struct stat st {};
                ::stat(entry.path().parent_path().c_str(), &st);
                folderMode = st.st_mode & 07777;
                EXPECT_TRUE(entry.path().filename().string().starts_with("dock-"));
            }
        }
        return ScriptedRunner::run(path, args);
    }
};

struct DockTileTest : testing::Test {
    FakeHome temp;
    DockRunner runner;
    void SetUp() override { runner.temporary = temp.root(); }
    // Scripts the three commands remove issues, each with its own exit status, and the export
    // answers with dockExport. The import key stops before the file argument, whose name varies.
    static void script(DockRunner& runner, int exportStatus, int importStatus, int killallStatus) {
        runner.on("/usr/bin/defaults export com.apple.dock -", dockExport(), exportStatus);
        runner.on("/usr/bin/defaults import com.apple.dock ", "", importStatus);
        runner.on("/usr/bin/killall Dock", "", killallStatus);
    }
    bool leftNothing() const { return fs::is_empty(temp.root()); }
};

TEST_F(DockTileTest, RemovesEveryTileOfTheAppAndKeepsTheRest) {
    script(runner, 0, 0, 0);
    EXPECT_TRUE(DockTile::has("/Applications/Photo Editor.app", DockTile::read(runner)));
    EXPECT_TRUE(DockTile::remove("/Applications/Photo Editor.app", runner, temp.root()));
    // One export for read plus export, import and restart for remove make 4 calls. The list must
    // have been written in a folder that only its owner can open (0700).
    EXPECT_EQ(runner.calls().size(), 4u);
    EXPECT_EQ(runner.folderMode, 0700u);
    EXPECT_TRUE(leftNothing());

    auto before = PropertyList::parse(dockExport());
    auto after = PropertyList::parse(runner.imported);
    ASSERT_TRUE(after);
    const auto kept = DockTile::tiles(after);
    ASSERT_EQ(kept.size(), 2u);
    // The spacer stays first and has no address. Both Photo Editor tiles are gone, and Mail
    // remains.
    EXPECT_FALSE(DockTile::url(kept[0]));
    EXPECT_EQ(DockTile::url(kept[1]), "file:///Applications/Mail.app/");
    // Everything else arrives as it was exported.
    auto* apps = const_cast<PlistValue*>(before->get("persistent-apps"));
    // Dropping the two removed tiles (indices 1 and 3) from the export must give exactly the
    // imported document.
    apps->items = {apps->items[0], apps->items[2]};
    EXPECT_EQ(*after, *before);
}

TEST_F(DockTileTest, FailuresAreReportedAndNothingStaysBehind) {
    // calls shows how far remove got before it stopped: after the export for an app not in the
    // Dock or a failed export (1), after a failed import (2), after a failed restart (3). Every
    // case must still leave the fixture folder empty.
    struct Case { const char* what; int exportStatus, importStatus, killallStatus; const char* app; std::size_t calls; };
    const Case cases[] = {
        {"not in the Dock", 0, 0, 0, "/Applications/Other.app", 1},
        {"export failed", 1, 0, 0, "/Applications/Mail.app", 1},
        {"import failed", 0, 1, 0, "/Applications/Mail.app", 2},
        {"restart failed", 0, 0, 1, "/Applications/Mail.app", 3},
    };
    for (const auto& c : cases) {
        DockRunner runner;
        runner.temporary = temp.root();
        script(runner, c.exportStatus, c.importStatus, c.killallStatus);
        EXPECT_FALSE(DockTile::remove(c.app, runner, temp.root())) << c.what;
        EXPECT_EQ(runner.calls().size(), c.calls) << c.what;
        EXPECT_TRUE(leftNothing()) << c.what;
    }
}

TEST(DockTile, AddressesDecodeOnlyWhenWellFormed) {
    struct Case { const char* address; std::optional<std::string> decoded; };
    const Case cases[] = {
        {"file:///Applications/A%20B.app/", "file:///Applications/A B.app/"},
        {"file:///Applications/%C3%A9.app/", "file:///Applications/\xC3\xA9.app/"},
        {"file:///A%2", std::nullopt},
        {"file:///A%zz", std::nullopt},
        {"file:///A%FF.app", std::nullopt},
    };
    // Decoding accepts percent escapes that form valid UTF-8. A cut escape, non-hex digits, or a
    // lone %FF, which is not valid UTF-8, give nullopt.
    for (const auto& c : cases) {
        auto t = PropertyList::parse(plistBytes(tile(c.address), false));
        ASSERT_TRUE(t);
        EXPECT_EQ(DockTile::url(*t), c.decoded) << c.address;
    }
    // A missing document, or a dictionary without persistent-apps, yields no tiles.
    EXPECT_TRUE(DockTile::tiles(std::nullopt).empty());
    EXPECT_TRUE(DockTile::tiles(PropertyList::parse(plistBytes(plist_new_dict(), false))).empty());
}

TEST(PlistXml, RefusesTextXmlCannotCarry) {
    PlistValue value;
    // A control character and an invalid UTF-8 byte cannot appear in XML text, so write gives
    // nothing.
    value.text = "bell\a";
    EXPECT_FALSE(PlistXml::write(value));
    value.text = "\xFF";
    EXPECT_FALSE(PlistXml::write(value));
}

}  // namespace
