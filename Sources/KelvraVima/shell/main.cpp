#include <string>
#include <vector>

#include <QtQml/qqmlextensionplugin.h>

#include "cli/ProcessEntry.h"
#include "shell/KelvraVimaApp.h"

Q_IMPORT_QML_PLUGIN(KelvraVima_ShellPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_BridgePlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_MenuBarPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_DesignPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_NativePlugin)

// One program: the headless runs, and the windows for every other command line.
int main(int argc, char** argv) {
    // Kept before anything else runs; only read afterwards.
    const std::vector<std::string> args(argv, argv + argc);
    ProcessEntry::setWindowed(&KelvraVimaApp::run);
    return ProcessEntry::run(args);
}
