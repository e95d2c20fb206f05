import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native
import KelvraVima.Performance

// The Performance place before its first list of startup items.
ModuleIntro {
    id: root
    property PerformancePresenter presenter

    place: "performance"
    title: Lang.t("Performance", "성능")
    line: Lang.t("See what starts along with your Mac and keep it running light.",
                 "Mac과 함께 시작하는 것을 살펴 가볍게 유지하세요.")
    rows: [
        { icon: "log-in", text: Lang.t("Login Items", "로그인 항목") },
        { icon: "layers", text: Lang.t("Background Items", "백그라운드 항목") }
    ]

    ColumnLayout {
        width: parent.width
        spacing: KV.space.s3
        Busy {
            objectName: "busy"
            Layout.fillWidth: true
            visible: root.presenter.scanning
            sentence: Lang.t("Looking for startup items...", "시작 항목을 찾는 중...")
        }
        StopNote {
            objectName: "introStopNote"
            Layout.fillWidth: true
            note: root.presenter.stopNote
            onDismiss: root.presenter.dismissStopNote()
        }
    }
}
