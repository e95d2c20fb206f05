import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// One cloud provider: its name and what this Mac holds of it, then a row per
// file, at most the first 50.
Card {
    id: root
    property QtObject presenter
    property string title
    property string total
    property bool hasFiles: false
    // Records with path, name, sizeText and ticked.
    property var rows: []

    padding: KV.space.s5

    RowLayout {
        Layout.fillWidth: true
        Icon { name: "cloud"; size: KV.size.icon; color: KV.color.ink2 }
        Heading {
            text: root.title
            wrapMode: Text.NoWrap
        }
        Item { Layout.fillWidth: true }
        Text {
            objectName: "total"
            text: root.total
            font.family: KV.type.label.family
            font.pixelSize: KV.type.label.pixelSize
            font.weight: KV.type.label.weight
            color: KV.color.ink
        }
    }
    Caption {
        Layout.fillWidth: true
        visible: !root.hasFiles
        text: Lang.words(Lang.t("Nothing from this cloud is downloaded here.", "이 클라우드에서 내려받아 둔 파일이 없습니다."))
    }
    Repeater {
        model: root.rows
        delegate: ColumnLayout {
            id: fileRow
            required property var modelData
            readonly property QtObject revealer: root.presenter ? root.presenter.revealer : null
            objectName: "fileRow"
            Layout.fillWidth: true
            spacing: KV.space.s1
            RowLayout {
                Layout.fillWidth: true
                spacing: KV.space.s3
                TickBox {
                    label: fileRow.modelData.name
                    checked: fileRow.modelData.ticked
                    onToggled: root.presenter.tick(fileRow.modelData.path, checked)
                }
                Text {
                    Layout.fillWidth: true
                    text: fileRow.modelData.name
                    font: KV.type.label
                    color: KV.color.ink
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                }
                Text {
                    text: fileRow.modelData.sizeText
                    font.family: KV.type.label.family
                    font.pixelSize: KV.type.label.pixelSize
                    font.weight: KV.type.label.weight
                    color: KV.color.ink2
                }
                IconButton {
                    objectName: "revealButton"
                    icon.name: "folder-search"
                    label: Lang.t("Show in Finder", "Finder에서 보기")
                    size: 14
                    box: KV.space.s5
                    onClicked: if (fileRow.revealer) fileRow.revealer.show(fileRow.modelData.path)
                }
            }
            RevealNote {
                revealer: fileRow.revealer
                path: fileRow.modelData.path
            }
        }
    }
}
