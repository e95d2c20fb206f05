import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import KelvraVima.Native

// A text field in the application's frame: an optional icon, no platform
// border, an accent border while it has focus.
Item {
    id: root
    property string icon: ""
    property string label
    property alias text: field.text
    property alias placeholderText: field.placeholderText
    property alias field: field

    Layout.fillWidth: true
    implicitWidth: 240
    implicitHeight: KV.size.control

    Rectangle {
        anchors.fill: parent
        radius: KV.radius.md
        color: KV.color.ground
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? KV.color.accent : KV.color.field
    }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 8
        Icon {
            visible: root.icon !== ""
            name: root.icon
            size: 14
            color: KV.color.ink3
        }
        T.TextField {
            id: field
            Layout.fillWidth: true
            padding: 0
            implicitHeight: contentHeight
            font: KV.type.body
            color: KV.color.ink
            selectionColor: KV.color.accentSoft
            selectedTextColor: KV.color.ink
            verticalAlignment: TextInput.AlignVCenter
            Accessible.name: root.label !== "" ? root.label : placeholderText
            background: null
            Text {
                anchors.fill: parent
                verticalAlignment: Text.AlignVCenter
                text: field.placeholderText
                font: field.font
                color: KV.color.ink3
                visible: field.text === "" && !field.activeFocus
                elide: Text.ElideRight
            }
        }
    }
}
