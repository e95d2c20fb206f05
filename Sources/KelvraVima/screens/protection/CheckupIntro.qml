import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native
import KelvraVima.Protection

// The Protection place before its first report.
ModuleIntro {
    id: root
    property CheckupPresenter presenter

    place: "checkup"
    title: Lang.t("Protection", "보호")
    line: Lang.t("Look over your Mac for threats, weak settings and risky apps.",
                 "Mac에서 위협, 약한 설정, 위험한 권한을 한 번에 살펴보세요.")
    credit: presenter ? presenter.patternCredit : ""
    rows: [
        { icon: "bug", text: Lang.t("Malware Removal", "악성 코드 제거") },
        { icon: "eye-off", text: Lang.t("Privacy", "프라이버시") },
        { icon: "lock-open", text: Lang.t("Application Permissions", "응용 프로그램 권한") },
        { icon: "shield-check", text: Lang.t("Security Settings", "보안 설정") }
    ]

    ColumnLayout {
        width: parent.width
        spacing: KV.space.s3
        Busy {
            Layout.fillWidth: true
            visible: root.presenter.checking
            sentence: root.presenter.progress
        }
        Pill {
            visible: !root.presenter.checking
            kind: "outline"
            text: Lang.t("Scan Settings", "스캔 설정")
            onClicked: root.presenter.openScanSettings()
        }
        FailureBar { presenter: root.presenter }
        StopNote {
            Layout.fillWidth: true
            note: root.presenter.stopNote
            onDismiss: root.presenter.dismissStopNote()
        }
    }
}
