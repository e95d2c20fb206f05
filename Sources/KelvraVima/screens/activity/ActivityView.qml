import QtQuick
import QtQuick.Layouts
import KelvraVima.Native
import KelvraVima.Design

// The page of My Activity: the empty state, or the last result, the four
// totals, the history and the footnote.
Item {
    id: root
    // An ActivityPresenter, or fixture values of the same shape.
    property var presenter
    readonly property bool ready: !!presenter

    implicitWidth: 900
    implicitHeight: 1000

    EmptyState {
        objectName: "empty"
        anchors.fill: parent
        visible: !root.ready || root.presenter.empty
        icon: "chart-line"
        title: Lang.t("No activity yet", "아직 활동이 없습니다")
        sentence: Lang.words(Lang.t("Checkups and cleanups you run are listed here.", "실행한 점검과 정리가 여기에 쌓입니다."))
        button: Lang.t("Scan this Mac", "이 맥 검사")
        onAction: root.presenter.scanThisMac()
    }

    Page {
        objectName: "page"
        anchors.fill: parent
        anchors.topMargin: 64
        // My Activity has no main button to keep clear of.
        bottomSpace: KV.space.s8
        visible: root.ready && !root.presenter.empty

        ResultCard {
            visible: root.ready && root.presenter.hasResult
            Layout.fillWidth: true
            result: root.ready && root.presenter.hasResult ? root.presenter.result : ({ moved: 0, bytes: 0, skipped: [], notRestored: 0 })
            canUndo: root.ready && root.presenter.canUndo
            batch: root.ready ? root.presenter.resultBatch : ""
            lastBatch: root.ready ? root.presenter.lastBatch : ""
            onUndo: root.presenter.undo()
            onDismiss: root.presenter.dismissResult()
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            RowLayout {
                objectName: "tiles"
                Layout.fillWidth: true
                spacing: 17
                Repeater {
                    model: root.ready ? root.presenter.tiles : null
                    // As tall as the tallest, whatever each one's text.
                    delegate: StatTile {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 10
                        Layout.alignment: Qt.AlignTop
                        icon: model.icon
                        value: model.value
                        label: model.label
                    }
                }
            }
            Caption {
                Layout.fillWidth: true
                text: Lang.words(Lang.t("Time saved estimates a job done by hand: a cleanup 10 minutes, a checkup 15, a maintenance task 5.",
                                        "아낀 시간은 같은 일을 직접 할 때를 추정한 값입니다: 정리 10분, 점검 15분, 유지보수 작업 5분."))
            }
        }
        Card {
            objectName: "history"
            padding: 20
            Layout.fillWidth: true
            Repeater {
                model: root.ready ? root.presenter.history : null
                delegate: ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    HistoryRow {
                        objectName: "row-" + model.entryId
                        icon: model.icon
                        sentence: model.sentence
                        day: model.day
                        undo: model.undo
                        onUndoClicked: root.presenter.undo()
                    }
                    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: KV.color.rule }
                }
            }
        }
        Caption {
            Layout.fillWidth: true
            objectName: "footnote"
            text: root.ready ? root.presenter.footnote : ""
        }
    }
}
