import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import KelvraVima.Native

// An icon-only button (icon.name) whose label is its tooltip and its
// accessible name.
T.AbstractButton {
    id: control
    property string label
    property real size: KV.size.icon
    property real box: KV.size.controlSm

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    implicitWidth: box
    implicitHeight: box
    padding: 0
    Accessible.role: Accessible.Button
    Accessible.name: label
    ToolTip.text: label
    ToolTip.visible: hovered && label !== ""
    ToolTip.delay: 600
    // The toolkit's tooltip in the window's colours, light or dark.
    palette.toolTipBase: KV.color.card
    palette.toolTipText: KV.color.ink
    palette.dark: KV.color.rule

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: control.icon.name
            size: control.size
            color: KV.color.ink3
        }
    }
    background: Item {
        HoverFill { id: fill; radius: KV.radius.sm }
        Rectangle {
            anchors.fill: parent
            radius: KV.radius.sm
            color: "transparent"
            border.width: 2
            border.color: KV.color.accent
            visible: control.visualFocus
        }
    }
}
