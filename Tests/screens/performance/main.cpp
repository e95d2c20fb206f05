/*
 * Runs the Performance screen tests offscreen through the shared runner, with the four QML plugins
 * imported statically.
 */
#include "support/OffscreenMain.h"

Q_IMPORT_QML_PLUGIN(KelvraVima_DesignPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_NativePlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_ProtectionPlugin)
Q_IMPORT_QML_PLUGIN(KelvraVima_PerformancePlugin)

int main(int argc, char** argv) { return runOffscreenTests(argc, argv); }
