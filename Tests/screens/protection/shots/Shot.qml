import QtQuick
import KelvraVima.Design
import KelvraVima.Protection

// The page on the window's ground, as the root view shows it.
Rectangle {
    property alias model: view.model
    color: KV.color.groundSubtle
    CheckupView {
        id: view
        anchors.fill: parent
    }
}
