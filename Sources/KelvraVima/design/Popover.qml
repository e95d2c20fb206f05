import QtQuick
import QtQuick.Controls.Basic
import KelvraVima.Native

// A small panel that opens beside the control that owns it and closes on a
// click outside or Escape.
Popup {
    id: root
    property real contentPadding: 14

    padding: contentPadding
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    background: Item {
        KVShadow { anchors.fill: panel; level: "card"; radius: KV.radius.md }
        Rectangle {
            id: panel
            anchors.fill: parent
            radius: KV.radius.md
            color: KV.color.card
            border.width: 1
            border.color: KV.color.rule
        }
    }
}
