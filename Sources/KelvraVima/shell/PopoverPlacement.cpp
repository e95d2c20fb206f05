#include "shell/PopoverPlacement.h"

#include <algorithm>

namespace {

// Room between the icon and the popover.
constexpr int kGap = 4;

}  // namespace

QPoint popoverPlace(const QRect& icon, const QSize& size, const QRect& screen, const QRect& area) {
    const QRect free = area.isValid() ? area : screen;
    const QPoint middle = icon.center();
    // The tray is on the panel the free area leaves out; a panel that keeps
    // no room of its own is at the screen's edge nearest the icon.
    bool vertical = middle.y() < free.top() || middle.y() > free.bottom();
    bool before = middle.y() < free.top() || middle.x() < free.left();
    if (free.contains(middle)) {
        const int top = middle.y() - screen.top(), bottom = screen.bottom() - middle.y();
        const int left = middle.x() - screen.left(), right = screen.right() - middle.x();
        vertical = std::min(top, bottom) <= std::min(left, right);
        before = vertical ? top <= bottom : left <= right;
    }
    QPoint at;
    if (vertical) {
        at.setX(middle.x() - size.width() / 2);
        at.setY(before ? icon.bottom() + 1 + kGap : icon.top() - kGap - size.height());
    } else {
        at.setY(middle.y() - size.height() / 2);
        at.setX(before ? icon.right() + 1 + kGap : icon.left() - kGap - size.width());
    }
    at.setX(std::clamp(at.x(), free.left(), std::max(free.left(), free.right() + 1 - size.width())));
    at.setY(std::clamp(at.y(), free.top(), std::max(free.top(), free.bottom() + 1 - size.height())));
    return at;
}
