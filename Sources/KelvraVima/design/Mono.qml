import QtQuick
import QtQuick.Layouts
import KelvraVima.Native

// Machine text (a shell command, a path): monospaced, selectable, wrapping
// within the width it is given.
Item {
    id: root
    property string text

    Layout.fillWidth: true
    implicitWidth: 200
    implicitHeight: edit.implicitHeight + 16
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Rectangle {
        anchors.fill: parent
        radius: KV.radius.sm
        color: KV.color.groundSunken
    }
    TextEdit {
        id: edit
        x: 8
        y: 8
        width: root.width - 16
        text: root.text
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        font.family: "monospace"
        font.pixelSize: KV.type.caption.pixelSize
        color: KV.color.ink2
        selectionColor: KV.color.accentSoft
        selectedTextColor: KV.color.ink
    }
}
