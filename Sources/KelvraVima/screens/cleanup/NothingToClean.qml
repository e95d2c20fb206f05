import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// A scan that found nothing this place could move.
ColumnLayout {
    id: root
    required property QtObject screen
    spacing: 0

    // Both start below the window's Start Over, as the other faces do.
    ResultCard {
        id: card
        Layout.leftMargin: KV.space.s8
        Layout.rightMargin: KV.space.s8
        Layout.topMargin: KV.space.s16
        visible: root.screen.hasResult
        result: root.screen.result
        canUndo: root.screen.canUndo
        batch: root.screen.resultBatch
        lastBatch: root.screen.lastBatch
        onUndo: root.screen.undo()
        onDismiss: root.screen.dismissResult()
    }
    FolderBar {
        Layout.leftMargin: KV.space.s8
        Layout.rightMargin: KV.space.s8
        Layout.topMargin: card.visible ? KV.space.s4 : KV.space.s16
        screen: root.screen
    }
    EmptyState {
        objectName: "nothing"
        Layout.fillWidth: true
        Layout.fillHeight: true
        icon: "disc-3"
        title: Lang.t("Nothing to clean up", "정리할 것이 없습니다")
        sentence: Lang.t("The scan found no caches, logs or large files to move.", "옮길 캐시, 로그, 큰 파일을 찾지 못했습니다.")
        button: Lang.t("Scan again", "다시 검사")
        onAction: root.screen.scanAgain()
    }
}
