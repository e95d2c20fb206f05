import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// The selected application with the files it leaves behind, each a tick row.
ScrollView {
    id: root
    property QtObject presenter

    contentWidth: availableWidth
    contentHeight: column.implicitHeight + KV.space.s5
    ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    // The running warning is asked each time the column is shown anew.
    Component.onCompleted: if (presenter) presenter.refreshRunning()

    ColumnLayout {
        id: column
        x: KV.space.s5
        width: root.availableWidth - 2 * KV.space.s5
        spacing: KV.space.s3

        ResultCard {
            visible: root.presenter.hasResult
            result: root.presenter.result
            canUndo: root.presenter.canUndo
            batch: root.presenter.resultBatch
            lastBatch: root.presenter.lastBatch
            onUndo: root.presenter.undo()
            onDismiss: root.presenter.dismissResult()
        }
        Text {
            objectName: "noSelection"
            Layout.fillWidth: true
            visible: !root.presenter.hasSelection
            text: Lang.words(Lang.t("Choose an app to see it together with the files it leaves behind.",
                                    "앱을 고르면 앱과 앱이 남기는 파일을 함께 보여 드립니다."))
            font: KV.type.body
            color: KV.color.ink2
            wrapMode: Text.WordWrap
        }
        ColumnLayout {
            Layout.fillWidth: true
            visible: root.presenter.hasSelection
            spacing: KV.space.s3
            Text {
                Layout.fillWidth: true
                text: root.presenter.selectedName
                font: KV.type.heading
                color: KV.color.ink
                elide: Text.ElideRight
            }
            Text {
                Layout.fillWidth: true
                text: root.presenter.selectedBundleID
                font.family: "monospace"
                font.pixelSize: KV.type.caption.pixelSize
                color: KV.color.ink3
                elide: Text.ElideMiddle
            }
            RowLayout {
                objectName: "runningWarning"
                Layout.fillWidth: true
                visible: root.presenter.running
                spacing: KV.space.s2
                Icon { name: "circle-alert"; size: KV.size.icon; color: KV.color.warn }
                Text {
                    Layout.fillWidth: true
                    text: Lang.words(Lang.t("This app is running. Quit it before you remove it.",
                                            "이 앱이 실행 중입니다. 제거하기 전에 종료하세요."))
                    font: KV.type.body
                    color: KV.color.ink
                    wrapMode: Text.WordWrap
                }
            }
            Repeater {
                model: root.presenter.leftovers
                delegate: ItemRow {
                    Layout.fillWidth: true
                    item: model.item
                    tag: model.tag
                    ticked: model.ticked
                    revealer: root.presenter.revealer
                    onTick: on => root.presenter.tickApp(model.path, on)
                }
            }
            Caption {
                Layout.fillWidth: true
                text: Lang.words(Lang.t("Files in /Library ask for an administrator and go to your Trash. Caches, logs and containers shared with other apps are not ticked. Its Dock icon is removed too.",
                                        "/Library의 파일은 관리자 암호를 묻고 휴지통으로 갑니다. 캐시, 로그, 다른 앱과 함께 쓰는 컨테이너는 선택하지 않습니다. Dock 아이콘도 함께 뺍니다."))
            }
        }
    }
}
