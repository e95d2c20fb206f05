/*
 * Checks the preference defaults and how values stored through Settings read back. Pref::defaults
 * is compared entry by entry with a table of keys, values and types, and registering them over an
 * empty file-backed store must serve each default without writing anything. Stored values win over
 * defaults until they are removed, and keys with no default read as invalid. The later tests copy
 * the settings file and open the copy, so lists, dates and maps, and the model's read
 * announcements, are read back the way the next start of the program would read them, including
 * the forms an earlier version wrote.
 */
#include "model/Settings.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ModelFixture.h"
#include "fixtures/ScratchFolder.h"
#include "model/Place.h"
#include "model/Pref.h"

namespace {

// Each Fresh owns its own scratch folder, so the file-backed store starts out empty.
struct Fresh {
    ScratchFolder folder{"settings"};
    std::shared_ptr<Settings> settings = Settings::file(QString::fromStdString((folder / "settings.ini").string()));
};

struct Case {
    const char* key;
    QVariant value;
};

// The order and the value types both matter: remindEvery, trashGB and spaceGB are ints, scanMode
// is text and the rest are bools.
const Case registered[] = {
    {"sounds", true},          {"recommendations", true}, {"themes", true},         {"insights", true},
    {"finder", true},          {"keepInDock", false},     {"remindSmartVima", true}, {"remindEvery", 7},
    {"trashAlert", true},      {"trashGB", 2},            {"lowRAMAlert", true},    {"deviceBattery", true},
    {"spaceAlert", true},      {"spaceGB", 100},          {"driveConnected", true}, {"fullDrive", true},
    {"uninstallHint", true},   {"healthAlerts", true},    {"ejectClean", true},     {"bigDisksOnly", true},
    {"malwareMonitor", true},  {"backgroundDetect", true}, {"scanDMG", true},       {"scanMail", true},
    {"scanArchives", true},    {"scanUSB", true},         {"skipICloud", false},    {"scanMode", "deep"},
    {"smart.cleanup", true},   {"smart.checkup", true},   {"smart.performance", true}, {"smart.apps", true},
    {"smart.clutter", true},
};

// The type id is compared separately because QVariant equality can hold between values of
// different numeric types.
TEST(Pref, RegistersEveryDefaultInOrder) {
    const auto& all = Pref::defaults();
    ASSERT_EQ(all.size(), std::size(registered));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].key, QString::fromUtf8(registered[i].key)) << i;
        EXPECT_EQ(all[i].value, registered[i].value) << registered[i].key;
        EXPECT_EQ(all[i].value.typeId(), registered[i].value.typeId()) << registered[i].key;
    }
}

TEST(Pref, AnEmptyStoreReadsEveryDefaultAndRegisteringWritesNothing) {
    Fresh fresh;
    Pref::registerDefaults(*fresh.settings);
    for (const Case& c : registered) {
        // Each default is served while stored() stays false for it, so the default comes from
        // registration, not from the file.
        EXPECT_EQ(fresh.settings->value(c.key), c.value) << c.key;
        EXPECT_FALSE(fresh.settings->stored(c.key)) << c.key;
    }
    EXPECT_EQ(fresh.settings->text("scanMode"), "deep");
    EXPECT_FALSE(fresh.settings->flag("keepInDock"));
    EXPECT_EQ(fresh.settings->number("remindEvery"), 7);
    // Registering alone never creates the settings file.
    EXPECT_FALSE(QFile::exists(QString::fromStdString((fresh.folder / "settings.ini").string())));
}

TEST(Pref, AStoredValueWinsAndRemovingItBringsTheDefaultBack) {
    Fresh fresh;
    Pref::registerDefaults(*fresh.settings);
    fresh.settings->set("remindEvery", 14);
    fresh.settings->set("sounds", false);
    fresh.settings->set("scanMode", "quick");
    // A second store on the same file sees what the first wrote.
    Settings again(std::make_shared<QSettings>(QString::fromStdString((fresh.folder / "settings.ini").string()),
                                               QSettings::IniFormat));
    // The second store reads back what the first wrote: 14, false and "quick" in place of the
    // defaults.
    Pref::registerDefaults(again);
    EXPECT_EQ(again.number("remindEvery"), 14);
    EXPECT_FALSE(again.flag("sounds"));
    EXPECT_EQ(again.text("scanMode"), "quick");

    // Removing the stored value lets the registered default show again: remindEvery reads 7 and
    // sounds reads true.
    fresh.settings->remove("remindEvery");
    fresh.settings->remove("sounds");
    EXPECT_EQ(fresh.settings->number("remindEvery"), 7);
    EXPECT_TRUE(fresh.settings->flag("sounds"));
}

TEST(Pref, UnregisteredKeysReadAsAbsent) {
    Fresh fresh;
    Pref::registerDefaults(*fresh.settings);
    // None of these keys has a registered default, so each reads as an invalid QVariant and as a
    // false flag.
    for (const char* key :
         {"smart.tools", "smart.overview", "menuEnabled", "onboarded", "includeFolders", "moveDeclined"}) {
        EXPECT_FALSE(fresh.settings->value(key).isValid()) << key;
        EXPECT_FALSE(fresh.settings->flag(key)) << key;
    }
    fresh.settings->set("onboarded", true);
    EXPECT_TRUE(fresh.settings->flag("onboarded"));
}


// The store as the next start of the program reads it: the file parsed anew.
// A second store on the same path in this process is served what the first
// one wrote from memory, which hides what the file holds.
std::shared_ptr<Settings> restarted(const std::filesystem::path& file) {
    // The copy, such as "restarted-settings.ini", is a path no store in this process has opened,
    // so it is parsed from disk; overwrite_existing lets a second call over the same file succeed.
    const std::filesystem::path copy = file.parent_path() / ("restarted-" + file.filename().string());
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
    return Settings::file(QString::fromStdString(copy.string()));
}

TEST(Settings, EveryListAndDateReadsBackTheSameAfterARestart) {
    const QDateTime date = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    const Case cases[] = {
        {"readNews", QStringList{}},
        {"readNews", QStringList{"only"}},
        {"readNews", QStringList{"a", "b, c"}},
        {"statsSent", date},
        {"lastSmartVima", date},
        {"notified.trashSize", date},
        {"remindDue", date},
        {"statsPending", QVariantMap{{"hang", 2}, {"open.apps", 1}}},
    };
    for (const Case& c : cases) {
        // For lists the trace shows the items joined by '|', so the case {"a", "b, c"} reads
        // "readNews a|b, c".
        SCOPED_TRACE(c.key + (" " + c.value.toStringList().join(QLatin1Char('|'))).toStdString());
        Fresh fresh;
        fresh.settings->set(c.key, c.value);
        const QVariant back = restarted(fresh.folder / "settings.ini")->value(c.key);
        // A string list parsed back from the file may arrive as a QVariantList, so only its items
        // are compared, including an item that holds a comma.
        if (c.value.typeId() == QMetaType::QStringList) {
            EXPECT_TRUE(back.typeId() == QMetaType::QStringList || back.typeId() == QMetaType::QVariantList)
                << back.typeName();
            EXPECT_EQ(back.toStringList(), c.value.toStringList());
        } else {
            // Dates and maps must come back with their own type as well as their value.
            EXPECT_EQ(back.typeId(), c.value.typeId()) << back.typeName();
            EXPECT_EQ(back, c.value);
        }
    }
}

TEST(Settings, TheAnnouncementsReadSurviveARestartWhateverTheirNumber) {
    // A list of one item and a list of two are both tried.
    for (const TextSet& read : {TextSet{"only"}, TextSet{"one", "two"}}) {
        ModelFixture f;
        {
            // The model lives only inside this block, so it is gone before the file is copied and
            // read again.
            auto model = f.make({QStringLiteral("--no-engine")});
            for (const std::string& id : read) model->markRead(id);
        }
        ModelWiring wiring = f.wiring({QStringLiteral("--no-engine")});
        wiring.settings = restarted(f.scratch / "settings.ini");
        EXPECT_EQ(AppModel(std::move(wiring)).readNews(), read);
    }
}

// An earlier version wrote a list of one as its one text.
TEST(Settings, TheAnnouncementsReadInTheEarlierFormStillRead) {
    struct Earlier {
        const char* line;
        TextSet read;
    };
    // An unquoted comma splits the line into a list, so "a, b" reads as two items while "\"a, b\""
    // reads as one item holding a comma.
    const Earlier forms[] = {{"readNews=only", {"only"}}, {"readNews=\"a, b\"", {"a, b"}}, {"readNews=a, b", {"a", "b"}}};
    for (const Earlier& form : forms) {
        SCOPED_TRACE(form.line);
        ModelFixture f;
        const std::filesystem::path file = f.scratch / "earlier.ini";
        std::ofstream(file) << "[General]\n" << form.line << "\n";
        ModelWiring wiring = f.wiring({QStringLiteral("--no-engine")});
        wiring.settings = Settings::file(QString::fromStdString(file.string()));
        EXPECT_EQ(AppModel(std::move(wiring)).readNews(), form.read);
    }
}

}  // namespace
