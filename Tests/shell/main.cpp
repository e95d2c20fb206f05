#include <QApplication>
#include <gtest/gtest.h>

#include "design/Fonts.h"

#include "shell/Plugins.h"

// The windows render offscreen, with motion off so that every position is
// final as soon as it is set.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("KELVRA_VIMA_REDUCE_MOTION", "1");
    QApplication app(argc, argv);
    loadBundledFonts();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
