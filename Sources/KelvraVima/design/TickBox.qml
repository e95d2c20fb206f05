import QtQuick
import QtQuick.Templates as T
import KelvraVima.Native

// A tick box without a visible label; its accessible name says what it ticks.
// A box over several items shows a dash while only some of them are ticked;
// a click then ticks them all.
T.CheckBox {
    id: control
    property string label
    property bool partial: false
    readonly property bool filled: checked || partial

    focusPolicy: Qt.StrongFocus
    implicitWidth: 18
    implicitHeight: 18
    padding: 0
    text: ""
    Accessible.role: Accessible.CheckBox
    Accessible.name: label
    Accessible.checkStateMixed: partial && !checked

    indicator: Rectangle {
        width: 16
        height: 16
        x: 1
        y: 1
        radius: 4
        color: control.filled ? KV.color.solid : KV.color.card
        border.width: control.filled ? 0 : 1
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
            objectName: "dash"
            anchors.centerIn: parent
            width: 8
            height: 2
            radius: 1
            color: KV.color.onSolid
            visible: control.partial && !control.checked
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
