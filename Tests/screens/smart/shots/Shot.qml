import QtQuick
import KelvraVima.Design
import KelvraVima.Smart

// The page on the window's ground, as the root view shows it.
Rectangle {
    property alias model: view.model
    color: KV.color.groundSubtle
    SmartView {
        id: view
        anchors.fill: parent
    }
}
