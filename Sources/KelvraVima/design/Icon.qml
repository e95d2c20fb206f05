import QtQuick
import KelvraVima.Native

// One of the application's line icons, tinted; the control around it carries
// the accessible name.
Item {
    id: root
    property string name
    property real size: KV.size.icon
    property color color: KV.color.ink3

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Image {
        anchors.fill: parent
        source: root.name === "" ? "" : IconStore.source(root.name, root.color)
        sourceSize: Qt.size(Math.ceil(root.size * Screen.devicePixelRatio), Math.ceil(root.size * Screen.devicePixelRatio))
        smooth: true
    }
}
