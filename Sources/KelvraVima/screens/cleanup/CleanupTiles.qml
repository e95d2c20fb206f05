import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// What a Cleanup scan found, one tile per kind of junk that holds anything.
Item {
    id: root
    required property QtObject screen

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: KV.space.s8
        anchors.rightMargin: KV.space.s8
        anchors.topMargin: KV.space.s12 + KV.space.s3
        spacing: KV.space.s4

        RowLayout {
            Layout.fillWidth: true
            Text {
                text: Lang.words(Lang.t("Here is what we found:", "찾은 내용은 이렇습니다:"))
                font: KV.type.heading
                color: KV.color.ink
            }
            Item { Layout.fillWidth: true }
            Pill {
                objectName: "reviewAll"
                kind: "outline"
                text: Lang.t("Review All Junk", "모든 정크 검토")
                onClicked: root.screen.reviewAll()
            }
        }
        ResultCard {
            visible: root.screen.hasResult
            result: root.screen.result
            canUndo: root.screen.canUndo
            batch: root.screen.resultBatch
            lastBatch: root.screen.lastBatch
            onUndo: root.screen.undo()
            onDismiss: root.screen.dismissResult()
        }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: KV.space.s4
            rowSpacing: KV.space.s4
            Repeater {
                model: root.screen.tiles
                delegate: Card {
                    id: tile
                    required property var modelData
                    objectName: "tile" + modelData.index
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    padding: KV.space.s5
                    RowLayout {
                        Rectangle {
                            implicitWidth: KV.size.controlSm
                            implicitHeight: KV.size.controlSm
                            radius: width / 2
                            color: KV.color.accentSoft
                            Icon {
                                anchors.centerIn: parent
                                name: tile.modelData.icon
                                size: KV.size.icon
                                color: KV.color.accent
                            }
                        }
                        Item { Layout.fillWidth: true }
                    }
                    Text {
                        Layout.fillWidth: true
                        text: Lang.words(tile.modelData.headline)
                        font: KV.type.heading
                        color: KV.color.ink
                        wrapMode: Text.WordWrap
                    }
                    Caption {
                        Layout.fillWidth: true
                        Layout.minimumHeight: KV.size.controlSm
                        verticalAlignment: Text.AlignTop
                        text: Lang.words(tile.modelData.sentence)
                    }
                    Pill {
                        kind: "outline"
                        text: Lang.t("Review", "검토")
                        onClicked: root.screen.reviewTile(tile.modelData.index)
                    }
                }
            }
        }
        Item { Layout.fillHeight: true }
        ConfirmBar {
            Layout.leftMargin: -KV.space.s8
            Layout.rightMargin: -KV.space.s8
            summary: root.screen.selectionSummary
        }
    }
}
