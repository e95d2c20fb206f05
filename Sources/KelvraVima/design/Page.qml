import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import KelvraVima.Native

// The scaffold of a screen: a vertical scroll view with its indicator shown,
// holding one leading-aligned column.
ScrollView {
    id: root
    default property alias content: column.data
    // The space below the last item, inside the scrolled content: a page
    // runs down to the card's edge, and its end scrolls clear of the main
    // button hanging over it there. A page with something else below it, or
    // on a place without the button, needs less.
    property real bottomSpace: KV.size.buttonRoom
    // The space above the first item: clear of the window's own controls
    // over the card's top. A page placed below them needs none.
    property real topSpace: KV.space.s16

    contentWidth: availableWidth
    contentHeight: column.implicitHeight + topSpace + bottomSpace
    ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff

    ColumnLayout {
        id: column
        x: 32
        y: root.topSpace
        width: root.availableWidth - 64
        spacing: 20
    }
}
