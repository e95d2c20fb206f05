#pragma once

// The QML modules of the windows, linked statically: included once by the
// main source of each program that shows them.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KelvraVima_ShellPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_BridgePlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_MenuBarPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_CleanupPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_CleanupCorePlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_AppsPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_SpaceLensPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_CloudPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_ProtectionPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_ToolsPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_ActivityPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_DesignPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_NativePlugin)
