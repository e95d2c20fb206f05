import QtQuick
import QtQuick.Window
import KelvraVima.Native

// Shapes the main window once it is shown: a clear background for the card to
// float on, a fixed size with no maximise control, and a background that
// drags the window. The card's shadow, which this system's windows do not
// throw by themselves, is drawn here, in the room the window keeps around
// the card: the content lies `side` in from the left and `above` down from
// the top. Placed behind the window's content, filling the window.
Item {
    id: root
    // The card's size and corner radius.
    property size card: Qt.size(0, 0)
    property real radius: 0
    // Whether the window has been shaped; it is tried once only.
    property bool applied: false

    readonly property real side: shadow.blur
    readonly property real above: Math.max(0, shadow.blur - KV.shadow.window.y)
    readonly property real below: shadow.reach

    anchors.fill: parent
    z: -1

    KVShadow {
        id: shadow
        objectName: "windowShadow"
        x: root.side
        y: root.above
        width: root.card.width
        height: root.card.height
        level: "window"
        radius: root.radius
    }

    function apply() {
        const window = root.Window.window
        if (!window) return
        window.color = "transparent"
        // Frameless or not as it was made; only a maximise control goes.
        if (window.flags & Qt.WindowMaximizeButtonHint) window.flags = window.flags & ~Qt.WindowMaximizeButtonHint
        // A window made of a fixed size already keeps it untouched.
        if (window.minimumWidth !== window.width) window.minimumWidth = window.width
        if (window.maximumWidth !== window.width) window.maximumWidth = window.width
        if (window.minimumHeight !== window.height) window.minimumHeight = window.height
        if (window.maximumHeight !== window.height) window.maximumHeight = window.height
        root.applied = true
    }

    // On the next turn of the event loop, once the window exists.
    Component.onCompleted: Qt.callLater(apply)

    DragHandler {
        target: null
        onActiveChanged: if (active && root.Window.window) root.Window.window.startSystemMove()
    }
}
