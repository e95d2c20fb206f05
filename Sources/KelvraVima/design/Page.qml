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
    // that runs to the window's edge keeps its end clear of what hangs over
    // it there.
    property real bottomSpace: 32

    contentWidth: availableWidth
    contentHeight: column.implicitHeight + 64 + bottomSpace
    ScrollBar.vertical.policy: ScrollBar.AlwaysOn

    ColumnLayout {
        id: column
        x: 32
        y: 64
        width: root.availableWidth - 64
        spacing: 20
    }
}
