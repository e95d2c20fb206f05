#include "model/Settings.h"

#include <QFile>
#include <gtest/gtest.h>

#include "fixtures/ScratchFolder.h"
#include "model/Place.h"
#include "model/Pref.h"

namespace {

struct Fresh {
    ScratchFolder folder{"settings"};
    std::shared_ptr<Settings> settings = Settings::file(QString::fromStdString((folder / "settings.ini").string()));
};

struct Case {
    const char* key;
    QVariant value;
};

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
        EXPECT_EQ(fresh.settings->value(c.key), c.value) << c.key;
        EXPECT_FALSE(fresh.settings->stored(c.key)) << c.key;
    }
    EXPECT_EQ(fresh.settings->text("scanMode"), "deep");
    EXPECT_FALSE(fresh.settings->flag("keepInDock"));
    EXPECT_EQ(fresh.settings->number("remindEvery"), 7);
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
    Pref::registerDefaults(again);
    EXPECT_EQ(again.number("remindEvery"), 14);
    EXPECT_FALSE(again.flag("sounds"));
    EXPECT_EQ(again.text("scanMode"), "quick");

    fresh.settings->remove("remindEvery");
    fresh.settings->remove("sounds");
    EXPECT_EQ(fresh.settings->number("remindEvery"), 7);
    EXPECT_TRUE(fresh.settings->flag("sounds"));
}

TEST(Pref, UnregisteredKeysReadAsAbsent) {
    Fresh fresh;
    Pref::registerDefaults(*fresh.settings);
    for (const char* key :
         {"smart.tools", "smart.overview", "menuEnabled", "onboarded", "includeFolders", "moveDeclined"}) {
        EXPECT_FALSE(fresh.settings->value(key).isValid()) << key;
        EXPECT_FALSE(fresh.settings->flag(key)) << key;
    }
    fresh.settings->set("onboarded", true);
    EXPECT_TRUE(fresh.settings->flag("onboarded"));
}

}  // namespace
