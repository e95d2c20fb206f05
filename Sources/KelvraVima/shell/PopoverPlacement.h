#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the menu-bar popover of `size` lies for a tray icon at `icon`: on
// the side of the icon away from the edge the tray is at (under a tray at
// the top, over one at the bottom, beside one at the left or the right),
// moved as little as needed to lie wholly inside `area`, the part of
// `screen` that panels leave free. The tray is on the panel that `area`
// leaves out, or, where its panel keeps no room, at the screen's edge
// nearest the icon. A popover taller or wider than `area` starts at its top
// or left.
QPoint popoverPlace(const QRect& icon, const QSize& size, const QRect& screen, const QRect& area);
