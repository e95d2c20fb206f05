import QtQuick
import KelvraVima.Native

// One icon row of an intro page.
Row {
    id: root
    property string icon
    property string text

    spacing: 22
    height: 32

    Rectangle {
        width: 32
        height: 32
        radius: 16
        color: KV.color.accentSoft
        Icon {
            anchors.centerIn: parent
            name: root.icon
            size: 18
            color: KV.color.accent
        }
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        font: KV.font(KV.type.body.pixelSize, Font.DemiBold)
        color: KV.color.ink
    }
}
