import QtQuick
import QtQuick.Layouts
import KelvraVima.Native

// One row of a cleaning list: tick box, name with its facts, size, and the
// row's actions. The row's frame is its content's; the hover fill reaches 8
// beyond it on either side.
Item {
    id: root
    // A clean item: path, label, bytes, kind (its raw name), note, lastUsed.
    property var item: ({})
    property string tag
    property bool ticked: false
    // Whether the screen offers Add to Ignore List on this row.
    property bool ignorable: false
    // The "insights" setting.
    property bool insights: true
    // The page's Revealer, which shows the item's folder through the model
    // and tells which row's folder could not be shown.
    property QtObject revealer: null
    property alias previewOver: fill.previewOver

    signal tick(bool on)
    signal ignore()

    readonly property bool hasNote: (item.note || "") !== ""
    readonly property bool hasLastUsed: item.lastUsed !== undefined && item.lastUsed !== null

    Layout.fillWidth: true
    implicitWidth: 480
    implicitHeight: row.implicitHeight + 8

    HoverFill {
        id: fill
        anchors.fill: undefined
        x: -8
        width: root.width + 16
        height: root.height
        radius: 6
    }

    RowLayout {
        id: row
        x: 0
        y: 4
        width: root.width
        spacing: 12

        TickBox {
            Layout.alignment: Qt.AlignTop
            label: root.item.label || ""
            checked: root.ticked
            onToggled: root.tick(checked)
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            // Takes what the size and the buttons leave, however long the name.
            Layout.preferredWidth: 0
            spacing: 4
            // The name, cut in the middle when the row is too narrow, then
            // its tag and when it was last opened.
            Item {
                id: nameLine
                Layout.fillWidth: true
                implicitHeight: Math.max(name.implicitHeight, tag.visible ? tag.implicitHeight : 0)
                readonly property real facts: (tag.visible ? tag.implicitWidth + 8 : 0)
                                              + (lastOpened.visible ? lastOpened.implicitWidth + 8 : 0)
                Row {
                    spacing: 8
                    Text {
                        id: name
                        objectName: "label"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(0, Math.min(implicitWidth, nameLine.width - nameLine.facts))
                        text: root.item.label || ""
                        font: KV.type.body
                        color: KV.color.ink
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                    }
                    Tag {
                        id: tag
                        anchors.verticalCenter: parent.verticalCenter
                        visible: root.tag !== ""
                        text: root.tag
                        color: KV.color.ink2
                    }
                    Text {
                        id: lastOpened
                        anchors.verticalCenter: parent.verticalCenter
                        visible: root.hasLastUsed
                        text: root.hasLastUsed ? Rules.lastOpened(root.item.lastUsed) : ""
                        font: KV.type.caption
                        color: KV.color.ink3
                        wrapMode: Text.NoWrap
                    }
                }
            }
            Text {
                objectName: "note"
                Layout.fillWidth: true
                visible: root.hasNote
                text: Lang.words(root.item.note || "")
                font: KV.type.caption
                color: KV.color.warn
                wrapMode: Text.WordWrap
            }
            RevealNote {
                revealer: root.revealer
                path: root.item.path
            }
        }
        Text {
            id: size
            objectName: "size"
            Layout.alignment: Qt.AlignTop
            Layout.leftMargin: 0
            // On the name's centre line; the name is the larger text.
            Layout.topMargin: Math.max(0, (nameLine.height - size.implicitHeight) / 2)
            text: Rules.fileSize(root.item.bytes || 0)
            font: KV.type.label
            color: KV.color.ink2
            wrapMode: Text.NoWrap
        }
        InsightButton {
            Layout.alignment: Qt.AlignTop
            path: root.item.path || ""
            offered: root.insights && Rules.offersInsights(root.item.kind || "", root.item.path || "")
        }
        IconButton {
            Layout.alignment: Qt.AlignTop
            icon.name: "eye"
            label: Lang.t("Quick Look", "훑어보기")
            size: 14
            box: 20
            onClicked: Desktop.quickLook(root.item.path)
        }
        IconButton {
            Layout.alignment: Qt.AlignTop
            icon.name: "folder-search"
            label: Lang.t("Show in Finder", "Finder에서 보기")
            size: 14
            box: 20
            objectName: "revealButton"
            onClicked: if (root.revealer) root.revealer.show(root.item.path)
        }
        IconButton {
            objectName: "ignoreButton"
            Layout.alignment: Qt.AlignTop
            visible: root.ignorable
            icon.name: "eye-off"
            label: Lang.t("Add to Ignore List", "예외 목록에 추가")
            size: 14
            box: 20
            onClicked: root.ignore()
        }
    }
}
