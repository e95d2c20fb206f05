#include "support/OffscreenMain.h"

Q_IMPORT_QML_PLUGIN(KelvraVima_MenuBarPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_CleanupPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_CleanupCorePlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_AppsPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_SpaceLensPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_CloudPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_ProtectionPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_ToolsPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_ActivityPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_SmartPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_PerformancePlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_DesignPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_NativePlugin)

// The menu-bar popover and every page; scripts/run-on-display runs some of
// them once more through a real X server.
int main(int argc, char** argv) {
    return runOffscreenTests(argc, argv, qEnvironmentVariable("KELVRA_VIMA_TESTS_ON_DISPLAY") == "1");
}
