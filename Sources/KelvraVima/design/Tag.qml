import QtQuick
import KelvraVima.Native

// A small coloured label on a sunken capsule, on one line.
Item {
    id: root
    property string text
    property color color: KV.color.ink2

    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 4
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: KV.color.groundSunken
    }
    Text {
        id: label
        anchors.centerIn: parent
        text: root.text
        font: KV.type.caption
        color: root.color
        wrapMode: Text.NoWrap
    }
}
