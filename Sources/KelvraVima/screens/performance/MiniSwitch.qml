import QtQuick
import QtQuick.Templates as T
import KelvraVima.Design
import KelvraVima.Native

// A small on/off switch without a visible label; its accessible name says
// what it switches.
T.Switch {
    id: control
    property string label

    focusPolicy: Qt.StrongFocus
    padding: 0
    text: ""
    implicitWidth: indicator.implicitWidth
    implicitHeight: indicator.implicitHeight
    Accessible.role: Accessible.CheckBox
    Accessible.name: label

    indicator: Rectangle {
        implicitWidth: KV.space.s6 + KV.space.s1
        implicitHeight: KV.space.s4
        radius: height / 2
        color: control.checked ? KV.color.accent : KV.color.groundSunken
        border.width: control.checked ? 0 : 1
        border.color: KV.color.ruleStrong
        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            anchors.verticalCenter: parent.verticalCenter
            width: parent.height - 4
            height: width
            radius: width / 2
            color: KV.color.card
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: height / 2
            color: "transparent"
            border.width: 2
            border.color: KV.color.accent
            visible: control.visualFocus
        }
    }
    contentItem: Item {}
}
