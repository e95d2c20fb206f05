#pragma once

// The main of a test program whose views render offscreen with the bundled
// fonts and without animation. Include it from that program's main file only:
// it defines the leak checker's suppressions.

#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include "design/Fonts.h"
#include "support/LeakCheck.h"

// Font configuration, the graphics stack and the media framework keep caches
// for the whole run; the media framework's decoder also keeps its open options
// when a player goes while it still opens its film.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libQt6Gui\nleak:libQt6Qml\nleak:libQt6Quick\nleak:libglib\n"
           "leak:libQt6Multimedia\nleak:libgst\nleak:libavutil\nleak:libavformat\nleak:libavcodec\n";
}

// `displayAllowed`: a run through a real display may name its platform.
inline int runOffscreenTests(int argc, char** argv, bool displayAllowed = false) {
    if (!displayAllowed || qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("KELVRA_VIMA_REDUCE_MOTION", "1");
    QGuiApplication app(argc, argv);
    loadBundledFonts();
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    checkLeaksBeforeTheApplicationGoes();
    return status;
}
