import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import KelvraVima.Native

// The scaffold of a screen: a vertical scroll view with its indicator shown,
// holding one leading-aligned column.
ScrollView {
    id: root
    default property alias content: column.data

    contentWidth: availableWidth
    contentHeight: column.implicitHeight + 64 + 32
    ScrollBar.vertical.policy: ScrollBar.AlwaysOn

    ColumnLayout {
        id: column
        x: 32
        y: 64
        width: root.availableWidth - 64
        spacing: 20
    }
}
