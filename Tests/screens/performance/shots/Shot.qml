import QtQuick
import KelvraVima.Design
import KelvraVima.Performance

// The page on the window's ground, as the root view shows it.
Rectangle {
    property alias model: view.model
    color: KV.color.groundSubtle
    PerformanceView {
        id: view
        anchors.fill: parent
    }
}
