#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include "design/Fonts.h"

Q_IMPORT_QML_PLUGIN(KelvraVima_CleanupPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_CleanupCorePlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_DesignPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_NativePlugin)

// Font configuration and the graphics stack keep caches for the whole run.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libQt6Gui\nleak:libQt6Qml\nleak:libQt6Quick\nleak:libglib\n";
}

int main(int argc, char** argv) {
    // Offscreen unless a run through a real display asks for one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("KELVRA_VIMA_REDUCE_MOTION", "1");
    QGuiApplication app(argc, argv);
    loadBundledFonts();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
