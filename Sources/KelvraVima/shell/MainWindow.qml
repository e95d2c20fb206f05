import QtQuick
import QtQuick.Window
import KelvraVima.Design
import KelvraVima.Bridge

// The main window: frameless, the root view and around its card the room
// of the card's shadow. Clear from the start, so that the window is made
// with a background that can be.
Window {
    id: window
    required property Model m
    title: "Kelvra Vima"
    flags: Qt.Window | Qt.FramelessWindowHint
    color: "transparent"
    width: shape.side + root.width + shape.side
    height: shape.above + Math.max(root.height, root.card.height + shape.below)
    // Of that size from the start, which the shape then keeps.
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height

    WindowShape {
        id: shape
        card: Qt.size(root.card.width, root.card.height)
        radius: root.card.radius
    }

    RootView {
        id: root
        objectName: "root"
        x: shape.side
        y: shape.above
        width: implicitWidth
        height: implicitHeight
        m: window.m
    }
}
