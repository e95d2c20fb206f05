#include "shell/PopoverPlacement.h"

#include <gtest/gtest.h>

namespace {

// A 1920 × 1080 screen with a 32-point panel holding the tray at one edge.
const QRect kScreen(0, 0, 1920, 1080);

// The popover lies beside the icon, away from the tray's edge, and wholly
// inside what the panel leaves free, however tall it has grown.
TEST(PopoverPlacement, ThePopoverLiesBesideTheIconAndInsideTheScreen) {
    struct Case {
        const char* tray;
        QRect area;
        QRect icon;
        QSize size;
        QPoint at;
    };
    const Case cases[] = {
        {"top, under the icon", {0, 32, 1920, 1048}, {1700, 4, 24, 24}, {320, 420}, {1551, 32}},
        {"top, at the right corner", {0, 32, 1920, 1048}, {1890, 4, 24, 24}, {320, 420}, {1600, 32}},
        {"bottom, over the icon", {0, 0, 1920, 1048}, {1700, 1052, 24, 24}, {320, 420}, {1551, 628}},
        {"bottom, tall", {0, 0, 1920, 1048}, {1700, 1052, 24, 24}, {320, 900}, {1551, 148}},
        {"bottom, at the left corner", {0, 0, 1920, 1048}, {2, 1052, 24, 24}, {320, 600}, {0, 448}},
        {"bottom, taller than the screen", {0, 0, 1920, 1048}, {1700, 1052, 24, 24}, {320, 1200}, {1551, 0}},
        {"left, beside the icon", {32, 0, 1888, 1080}, {4, 500, 24, 24}, {320, 420}, {32, 301}},
        {"left, near the bottom", {32, 0, 1888, 1080}, {4, 1040, 24, 24}, {320, 420}, {32, 660}},
        {"right, beside the icon", {0, 0, 1888, 1080}, {1892, 500, 24, 24}, {320, 420}, {1568, 301}},
        {"right, near the top", {0, 0, 1888, 1080}, {1892, 8, 24, 24}, {320, 420}, {1568, 0}},
        // A panel that keeps no room of its own: the nearest edge.
        {"bottom, no room kept", kScreen, {1700, 1052, 24, 24}, {320, 420}, {1551, 628}},
        {"left, no room kept", kScreen, {4, 500, 24, 24}, {320, 420}, {32, 301}},
        // A tray that does not say where its icon is: the click's point.
        {"bottom, a click's point", {0, 0, 1920, 1048}, {1000, 1070, 1, 1}, {320, 420}, {840, 628}},
    };
    for (const Case& c : cases) {
        const QPoint at = popoverPlace(c.icon, c.size, kScreen, c.area);
        EXPECT_EQ(at, c.at) << c.tray << " at " << at.x() << "," << at.y();
        if (c.size.height() <= c.area.height()) {
            EXPECT_TRUE(c.area.contains(QRect(at, c.size))) << c.tray;
            EXPECT_FALSE(QRect(at, c.size).intersects(c.icon)) << c.tray;
        }
    }
}

}  // namespace
