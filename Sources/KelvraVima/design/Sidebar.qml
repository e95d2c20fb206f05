import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import KelvraVima.Native

// The places of the main window, in two groups; as a rail only their icons,
// each still named by its tooltip.
Item {
    id: root
    // Two lists of places, each with "name", "title" and "icon".
    property var groups: Rules.sidebarGroups
    property string current
    property bool rail: false
    signal go(string place)

    implicitWidth: rail ? 84 : KV.size.sidebar
    implicitHeight: 720
    width: implicitWidth

    Rectangle {
        anchors.fill: parent
        color: KV.color.groundSubtle
    }
    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: KV.color.rule
    }

    component Entry: T.AbstractButton {
        id: entry
        required property var modelData
        readonly property bool selected: modelData.name === root.current

        implicitWidth: root.rail ? 49 : 188
        implicitHeight: 49
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        Accessible.role: Accessible.Button
        Accessible.name: modelData.title
        Accessible.selected: selected
        onClicked: root.go(modelData.name)

        // Beside the entry, and only where its title does not show whole:
        // on the rail, or cut.
        ToolTip {
            id: tip
            objectName: "tip"
            parent: entry
            x: entry.width + KV.space.s2
            y: (entry.height - height) / 2
            delay: 600
            text: entry.modelData.title
            visible: entry.hovered && (root.rail || title.truncated)
            background: Rectangle {
                radius: KV.radius.sm
                color: KV.color.card
                border.width: 1
                border.color: KV.color.rule
            }
            contentItem: Text {
                text: tip.text
                font: KV.type.caption
                color: KV.color.ink
            }
        }

        background: Item {
            KVShadow { anchors.fill: parent; level: entry.selected ? "raised" : ""; radius: 14 }
            Rectangle {
                anchors.fill: parent
                radius: 14
                color: entry.selected ? KV.color.card : "transparent"
                border.width: entry.visualFocus ? 2 : 0
                border.color: KV.color.accent
            }
        }
        contentItem: Item {
            Row {
                x: root.rail ? (parent.width - width) / 2 : 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 14
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: entry.modelData.icon
                    size: 24
                    color: entry.selected ? KV.color.accent : KV.color.ink2
                }
                Text {
                    id: title
                    // The entry's tooltip shows the whole title.
                    readonly property bool elidable: true
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !root.rail
                    width: Math.min(implicitWidth, 188 - 20 - 24 - 14 - 8)
                    text: entry.modelData.title
                    font: KV.font(KV.type.body.pixelSize, Font.DemiBold)
                    color: entry.selected ? KV.color.accent : KV.color.ink
                    elide: Text.ElideRight
                }
            }
        }
    }

    Column {
        x: root.rail ? 17.5 : 16
        y: 67.5
        spacing: 11
        Repeater {
            model: root.groups[0]
            delegate: Entry {}
        }
    }
    Column {
        x: root.rail ? 17.5 : 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 21.5
        spacing: 11
        Repeater {
            model: root.groups[1]
            delegate: Entry {}
        }
    }
}
