import QtQuick
import QtQuick.Controls.Basic

// The vertical bar of a scrolling list: always shown while the content runs
// past the view, so that the user sees there is more, and not drawn at all
// while everything is in view.
ScrollBar {
    policy: size < 1 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
}
