import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// A one-line reading: icon, label, and the value at the trailing edge.
RowLayout {
    id: line
    property string icon
    property string label
    property string value

    Icon { name: line.icon; size: 12; color: KV.color.ink2 }
    Text {
        Layout.fillWidth: true
        text: line.label
        font: KV.font(12, Font.Normal)
        color: KV.color.ink
        elide: Text.ElideRight
    }
    Text { text: line.value; font: KV.font(11, Font.Normal); color: KV.color.ink2 }
}
