import QtQuick
import KelvraVima.Native

// An icon at half the diameter on a soft disc.
Item {
    id: root
    property string icon
    property color color: KV.color.ink3
    property color soft: KV.color.groundSunken
    property real size: KV.size.heroIcon

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: root.soft
    }
    Icon {
        anchors.centerIn: parent
        name: root.icon
        size: root.size / 2
        color: root.color
    }
}
