/*
 * Builds the list of default settings once: the fixed switches and limits, then one "smart." key
 * per Smart Vima card, each set to true. Hands them to Settings as a single map.
 */
#include "model/Pref.h"

#include <QVariantMap>

#include "model/Place.h"
#include "model/Settings.h"

namespace {

const std::vector<Pref::Default> switches = {
    {"sounds", true},
    {"recommendations", true},
    {"themes", true},
    {"insights", true},
    {"finder", true},
    {"keepInDock", false},
    {"remindSmartVima", true},
    {"remindEvery", 7},
    {"trashAlert", true},
    {"trashGB", 2},
    {"lowRAMAlert", true},
    {"deviceBattery", true},
    {"spaceAlert", true},
    {"spaceGB", 100},
    {"driveConnected", true},
    {"fullDrive", true},
    {"uninstallHint", true},
    {"healthAlerts", true},
    {"ejectClean", true},
    {"bigDisksOnly", true},
    {"malwareMonitor", true},
    {"backgroundDetect", true},
    {"scanDMG", true},
    {"scanMail", true},
    {"scanArchives", true},
    {"scanUSB", true},
    {"skipICloud", false},
    {"scanMode", QStringLiteral("deep")},
};

std::vector<Pref::Default> makeDefaults() {
    std::vector<Pref::Default> all = switches;
    // Cards follow the order of smartVimaCards, so Place::cleanup adds "smart.cleanup" set to
    // true.
    for (Place card : smartVimaCards)
        all.push_back({QStringLiteral("smart.") + QString::fromUtf8(name(card)), true});
    return all;
}

}  // namespace

namespace Pref {

const std::vector<Default>& defaults() {
    // Built on the first call. Every later call returns the same vector.
    static const std::vector<Default> all = makeDefaults();
    return all;
}

void registerDefaults(Settings& settings) {
    QVariantMap map;
    // The list becomes a QVariantMap, where a repeated key would keep only its last value.
    for (const Default& entry : defaults()) map.insert(entry.key, entry.value);
    settings.registerDefaults(map);
}

}  // namespace Pref
