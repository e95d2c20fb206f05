import QtQuick
import QtQuick.Templates as T
import KelvraVima.Native

// A tick box without a visible label; its accessible name says what it ticks.
T.CheckBox {
    id: control
    property string label

    focusPolicy: Qt.StrongFocus
    implicitWidth: 18
    implicitHeight: 18
    padding: 0
    text: ""
    Accessible.role: Accessible.CheckBox
    Accessible.name: label

    indicator: Rectangle {
        width: 16
        height: 16
        x: 1
        y: 1
        radius: 4
        color: control.checked ? KV.color.solid : KV.color.card
        border.width: control.checked ? 0 : 1
        border.color: KV.color.ruleStrong
        Icon {
            objectName: "mark"
            anchors.centerIn: parent
            // The plain check's stroke is under a pixel at this size and
            // fades into the fill, above all in dark mode.
            name: "tick"
            size: 12
            color: KV.color.onSolid
            visible: control.checked
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: 6
            color: "transparent"
            border.width: 2
            border.color: KV.color.accent
            visible: control.visualFocus
        }
    }
    contentItem: Item {}
}
