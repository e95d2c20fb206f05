import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import KelvraVima.Native
import KelvraVima.Design
import KelvraVima.Bridge

// The window's own menu: every command of the menus, Settings and Quit
// among them, with its key. Without a menu bar or a tray it is the one
// place a user finds them.
Item {
    id: root
    required property Model m
    readonly property bool opened: list.opened

    implicitWidth: button.width
    implicitHeight: button.height

    IconButton {
        id: button
        objectName: "windowMenuButton"
        icon.name: "menu"
        label: Lang.t("Menu", "메뉴")
        // Under the button, where the menu opens: it would lie over the
        // first command.
        ToolTip.visible: hovered && !list.visible
        onClicked: list.opened ? list.close() : list.open()
    }

    Popup {
        id: list
        objectName: "windowMenu"
        y: button.height + KV.space.s1
        padding: KV.space.s1
        width: 280
        background: Rectangle {
            radius: KV.radius.md
            color: KV.color.card
            border.width: 1
            border.color: KV.color.rule
        }
        contentItem: Column {
            Repeater {
                model: root.m.commands
                delegate: T.AbstractButton {
                    id: entry
                    required property var model
                    objectName: "command-" + model.id
                    width: list.availableWidth
                    implicitHeight: 30
                    hoverEnabled: true
                    Accessible.role: Accessible.MenuItem
                    Accessible.name: model.title
                    background: Rectangle {
                        radius: KV.radius.sm
                        color: entry.hovered ? KV.color.groundSunken : "transparent"
                    }
                    contentItem: Item {
                        Text {
                            x: KV.space.s2
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.model.title
                            font: KV.type.body
                            color: KV.color.ink
                        }
                        Text {
                            anchors.right: parent.right
                            anchors.rightMargin: KV.space.s2
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.model.shortcut
                            font: KV.type.caption
                            color: KV.color.ink3
                        }
                    }
                    onClicked: {
                        list.close()
                        root.m.run(entry.model.id)
                    }
                }
            }
        }
    }
}
