import QtQuick
import QtQuick.Window

// Shapes the main window once it is shown: a clear background for the card to
// float on, a fixed size with no working maximise control, and a background
// that drags the window. Placed behind the window's content; it draws nothing.
Item {
    id: root
    // Whether the window has been shaped; it is tried once only.
    property bool applied: false

    anchors.fill: parent
    z: -1

    function apply() {
        const window = root.Window.window
        if (!window) return
        window.color = "transparent"
        window.flags = Qt.Window | Qt.WindowTitleHint | Qt.WindowSystemMenuHint | Qt.WindowMinimizeButtonHint
                       | Qt.WindowCloseButtonHint | Qt.CustomizeWindowHint
        window.minimumWidth = window.width
        window.maximumWidth = window.width
        window.minimumHeight = window.height
        window.maximumHeight = window.height
        root.applied = true
    }

    // On the next turn of the event loop, once the window exists.
    Component.onCompleted: Qt.callLater(apply)

    DragHandler {
        target: null
        onActiveChanged: if (active && root.Window.window) root.Window.window.startSystemMove()
    }
}
