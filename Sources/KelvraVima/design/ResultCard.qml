import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import KelvraVima.Native

// The outcome of the last clean or undo, with what was skipped and why, a
// log of every skipped path, Undo and Dismiss.
Card {
    id: root
    // The clean result (see resultRecord in DesignRules.h).
    property var result: ({ moved: 0, bytes: 0, skipped: [], notRestored: 0 })
    property bool canUndo: false
    // The Trash batch this result's clean wrote ("" when it moved nothing to
    // the Trash) and the batch an undo would put back now.
    property string batch
    property string lastBatch
    property alias showLog: log.visible

    signal undo()
    signal dismiss()

    readonly property var lines: Rules.resultCard(result, canUndo, batch, lastBatch)
    readonly property var skipped: result.skipped || []

    padding: 20

    // In a plain item, so that the row places Undo when it appears after
    // the card was laid out.
    Item {
        Layout.fillWidth: true
        implicitWidth: outcome.implicitWidth
        implicitHeight: outcome.implicitHeight
        RowLayout {
            id: outcome
            width: parent.width
            spacing: 12

            Icon {
                objectName: "outcomeIcon"
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 1
                name: root.lines.icon
                size: 18
                color: root.lines.warning ? KV.color.warn : KV.color.good
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                Layout.fillWidth: true
                spacing: 4
                Text {
                    objectName: "title"
                    Layout.fillWidth: true
                    text: Lang.words(root.lines.title)
                    font: KV.type.body
                    color: KV.color.ink
                    wrapMode: Text.WordWrap
                }
                Caption {
                    objectName: "fate"
                    Layout.fillWidth: true
                    visible: root.lines.fate !== ""
                    text: Lang.words(root.lines.fate)
                }
                Caption {
                    Layout.fillWidth: true
                    visible: root.lines.sentence !== ""
                    text: Lang.words(root.lines.sentence)
                }
                Repeater {
                    model: root.lines.skipped
                    delegate: Caption {
                        Layout.fillWidth: true
                        text: modelData
                        wrapMode: Text.Wrap
                    }
                }
                Caption {
                    objectName: "more"
                    Layout.fillWidth: true
                    visible: root.lines.more !== ""
                    text: Lang.words(root.lines.more)
                }
            }
            Pill {
                id: viewLog
                objectName: "viewLog"
                Layout.alignment: Qt.AlignTop
                visible: root.lines.viewLog
                kind: "outline"
                text: Lang.t("View Log", "로그 보기")
                onClicked: log.open()

                Popover {
                    id: log
                    objectName: "log"
                    y: viewLog.height + 6
                    x: viewLog.width - width
                    width: 380
                    height: 300
                    padding: 0
                    contentItem: ScrollView {
                        clip: true
                        ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                        ColumnLayout {
                            id: entries
                            x: 14
                            y: 14
                            width: 380 - 28 - 12
                            spacing: 8
                            Repeater {
                                model: root.skipped
                                delegate: ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 2
                                    Text {
                                        Layout.fillWidth: true
                                        text: Rules.lastComponent(modelData.path)
                                        font: KV.font(12, Font.DemiBold)
                                        color: KV.color.ink
                                        elide: Text.ElideMiddle
                                    }
                                    Text {
                                        Layout.fillWidth: true
                                        text: modelData.reason
                                        font: KV.font(11, Font.Normal)
                                        color: KV.color.ink3
                                        wrapMode: Text.WordWrap
                                    }
                                    Text {
                                        Layout.fillWidth: true
                                        text: modelData.path
                                        font.family: "monospace"
                                        font.pixelSize: 10
                                        color: KV.color.ink3
                                        elide: Text.ElideMiddle
                                        maximumLineCount: 1
                                    }
                                }
                            }
                            Item { implicitHeight: 14 - 8 }
                        }
                    }
                }
            }
            Pill {
                id: undoPill
                objectName: "undo"
                Layout.alignment: Qt.AlignTop
                visible: root.lines.undo
                kind: "outline"
                text: Lang.t("Undo", "되돌리기")
                onClicked: root.undo()
            }
            IconButton {
                id: dismiss
                objectName: "dismiss"
                Layout.alignment: Qt.AlignTop
                // On the pills' centre line when there are pills.
                Layout.topMargin: viewLog.visible || undoPill.visible ? (viewLog.implicitHeight - dismiss.implicitHeight) / 2 : 0
                icon.name: "circle-x"
                label: Lang.t("Dismiss", "닫기")
                size: 14
                box: 20
                onClicked: root.dismiss()
            }
        }
    }
}
