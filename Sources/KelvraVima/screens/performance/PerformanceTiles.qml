import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native
import KelvraVima.Performance

// What the last list holds, in three tiles, each opening its pane. A stopped
// rescan says so here too: the note belongs to this place, and left unshown
// it would turn up on the next screen that shows one.
Item {
    id: root
    property PerformancePresenter presenter

    ColumnLayout {
        x: KV.space.s8
        y: KV.space.s16 - KV.space.s1
        width: root.width - 2 * KV.space.s8
        spacing: KV.space.s4

        Text {
            objectName: "heading"
            Layout.fillWidth: true
            text: Lang.t("Here is what we found:", "찾은 내용은 이렇습니다:")
            font: KV.font(22, Font.DemiBold)
            color: KV.color.ink
            wrapMode: Text.WordWrap
        }
        StopNote {
            objectName: "overviewStopNote"
            Layout.fillWidth: true
            note: root.presenter.stopNote
            onDismiss: root.presenter.dismissStopNote()
        }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 17
            rowSpacing: 17
            Repeater {
                model: root.presenter.tiles
                delegate: Card {
                    id: tile
                    required property var model
                    objectName: "tile-" + model.key
                    // Equal columns whatever the titles' lengths.
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    padding: KV.space.s5

                    RowLayout {
                        Layout.fillWidth: true
                        Rectangle {
                            implicitWidth: KV.space.s8
                            implicitHeight: KV.space.s8
                            radius: width / 2
                            color: KV.color.accentSoft
                            Icon {
                                anchors.centerIn: parent
                                name: tile.model.icon
                                size: KV.size.icon
                                color: KV.color.accent
                            }
                        }
                        Item { Layout.fillWidth: true }
                    }
                    Text {
                        objectName: "tileTitle"
                        Layout.fillWidth: true
                        text: tile.model.title
                        font: KV.font(17, Font.DemiBold)
                        color: KV.color.ink
                        wrapMode: Text.WordWrap
                    }
                    // At least two lines high, so that the buttons of
                    // neighbouring tiles line up.
                    Caption {
                        Layout.fillWidth: true
                        Layout.minimumHeight: 30
                        text: Lang.words(tile.model.line)
                        verticalAlignment: Text.AlignTop
                    }
                    Pill {
                        objectName: "review-" + tile.model.key
                        kind: "outline"
                        text: Lang.t("Review", "검토")
                        onClicked: root.presenter.review(tile.model.key)
                    }
                }
            }
        }
    }
}
