import QtQuick
import KelvraVima.Native

// A small coloured label on a capsule, sunken unless told otherwise, on one line.
Item {
    id: root
    property string text
    property color color: KV.color.ink2
    property color fill: KV.color.groundSunken

    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 4
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.fill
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
