#include <QApplication>
#include <gtest/gtest.h>

#include "design/Fonts.h"

#include "shell/Plugins.h"
#include "support/LeakCheck.h"

// Font configuration and the graphics stack keep caches for the whole run:
// a page that paints its canvases leaves them behind.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libQt6Gui\nleak:libQt6Qml\nleak:libQt6Quick\nleak:libglib\n";
}

// The windows render offscreen, with motion off so that every position is
// final as soon as it is set.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("KELVRA_VIMA_REDUCE_MOTION", "1");
    QApplication app(argc, argv);
    loadBundledFonts();
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    checkLeaksBeforeTheApplicationGoes();
    return status;
}
