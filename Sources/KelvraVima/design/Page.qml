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

    contentWidth: availableWidth
    contentHeight: column.implicitHeight + 64 + bottomSpace
    ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff

    ColumnLayout {
        id: column
        x: 32
        y: 64
        width: root.availableWidth - 64
        spacing: 20
    }
}
