import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native
import KelvraVima.Protection
import KelvraVima.Performance

// One startup item: its label and tags, the buttons that apply to it, and
// the program it starts. The row's text lines up with the text around it;
// its hover fill reaches a little beyond.
Item {
    id: root
    property PerformancePresenter presenter
    // The item's roles: id, path, label, owner, programTag, programTone,
    // startTag, canSwitch, on, canRemove, canTrash, canReveal, programLine,
    // switchLabel, failure.
    property var row

    objectName: "item-" + row.id
    Layout.fillWidth: true
    Layout.leftMargin: -KV.space.s2
    Layout.rightMargin: -KV.space.s2
    implicitHeight: column.implicitHeight + 2 * KV.space.s1

    HoverFill { radius: KV.radius.sm }

    ColumnLayout {
        id: column
        x: KV.space.s2
        y: KV.space.s1
        width: root.width - 2 * KV.space.s2
        spacing: KV.space.s1

        RowLayout {
            id: line
            Layout.fillWidth: true
            spacing: KV.space.s2
            // The label keeps its full width while there is room and is cut
            // in the middle after that; tags that still do not fit are cut
            // off. Both give way to the buttons, never the other way round.
            TextMetrics { id: natural; font: KV.type.label; text: root.row.label }
            Text {
                id: label
                // The label's own width, which an elided text no longer tells.
                readonly property real full: Math.ceil(natural.advanceWidth) + 1
                Layout.fillWidth: true
                Layout.preferredWidth: full
                Layout.maximumWidth: full
                Layout.minimumWidth: Math.min(full, KV.space.s16)
                text: root.row.label
                font: KV.type.label
                color: KV.color.ink
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }
            RowLayout {
                id: tags
                Layout.fillWidth: true
                Layout.preferredWidth: implicitWidth
                Layout.maximumWidth: implicitWidth
                Layout.minimumWidth: 0
                spacing: KV.space.s2
                clip: true
                Tag { visible: root.row.owner !== ""; text: root.row.owner; color: KV.color.ink2 }
                Tag {
                    visible: root.row.programTag !== ""
                    text: root.row.programTag
                    color: Tones.color(root.row.programTone)
                }
                Tag { visible: root.row.startTag !== ""; text: root.row.startTag; color: KV.color.ink2 }
            }
            Item { Layout.fillWidth: true; Layout.preferredWidth: 0 }
            RowLayout {
                id: buttons
                spacing: KV.space.s2
                // Shows the model's state only: a turn asks the model, and
                // the switch moves once the model has republished the item.
                MiniSwitch {
                    id: toggle
                    objectName: "switch"
                    visible: root.row.canSwitch
                    label: root.row.switchLabel
                    checked: root.row.on
                    onToggled: {
                        root.presenter.switchItem(root.row.id, checked)
                        checked = Qt.binding(() => root.row.on)
                    }
                }
                IconButton {
                    objectName: "remove"
                    visible: root.row.canRemove
                    icon.name: "trash-2"
                    label: Lang.t("Remove", "제거")
                    size: 14
                    box: KV.space.s5
                    onClicked: root.presenter.removeItem(root.row.id)
                }
                Pill {
                    objectName: "moveToTrash"
                    visible: root.row.canTrash
                    kind: "outline"
                    text: Lang.t("Move to Trash", "휴지통으로 옮기기")
                    onClicked: root.presenter.trashItem(root.row.id)
                }
                IconButton {
                    objectName: "reveal"
                    visible: root.row.canReveal
                    icon.name: "folder-search"
                    label: Lang.t("Show in Finder", "Finder에서 보기")
                    size: 14
                    box: KV.space.s5
                    onClicked: root.presenter.revealItem(root.row.id)
                }
            }
        }
        Text {
            Layout.fillWidth: true
            text: root.row.programLine
            font.family: "monospace"
            font.pixelSize: KV.type.caption.pixelSize
            color: KV.color.ink3
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }
        RevealNote {
            revealer: root.presenter.revealer
            path: root.row.path
        }
        // Why the last switch did not take effect, in words.
        Text {
            objectName: "failure"
            Layout.fillWidth: true
            visible: text !== ""
            text: root.row.failure
            font: KV.type.caption
            color: KV.color.bad
            wrapMode: Text.Wrap
        }
    }
}
