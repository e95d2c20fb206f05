import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// One live reading: its icon and title, the value in large figures and a
// subtitle, on a faint rounded ground.
Rectangle {
    id: tile
    property string icon
    property string title
    property string value
    property string subtitle

    implicitWidth: box.implicitWidth + 16
    implicitHeight: box.implicitHeight + 16
    radius: 8
    color: Qt.rgba(KV.color.ink2.r, KV.color.ink2.g, KV.color.ink2.b, 0.1)

    ColumnLayout {
        id: box
        x: 8
        y: 8
        width: tile.width - 16
        spacing: 2
        RowLayout {
            spacing: 4
            Icon { name: tile.icon; size: 12; color: KV.color.ink2 }
            Text { text: tile.title; font: KV.font(11, Font.Normal); color: KV.color.ink2 }
        }
        Text {
            text: tile.value
            font: KV.font(17, Font.DemiBold)
            color: KV.color.ink
        }
        Text {
            Layout.fillWidth: true
            text: tile.subtitle
            font: KV.font(10, Font.Normal)
            color: KV.color.ink2
            elide: Text.ElideRight
        }
    }
}
