import QtQuick
import KelvraVima.Native

// A link or a button in the link style.
Text {
    id: link
    signal activated()

    font.family: KV.settings.control.family
    font.pixelSize: KV.settings.control.pixelSize
    color: KV.color.accent
    font.underline: hover.hovered
    Accessible.role: Accessible.Link
    Accessible.name: text

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: link.activated()
    }
}
