import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// A development page, not part of the product: the feature intro and the
// round main button, for screenshots.
Rectangle {
    id: page
    implicitWidth: 1000
    implicitHeight: column.implicitHeight + 64
    color: KV.color.groundSubtle

    component Section: Text {
        Layout.topMargin: 12
        font: KV.type.title
        color: KV.color.ink
    }
    component Note: Text {
        font: KV.type.caption
        color: KV.color.ink3
    }
    component Framed: Rectangle {
        default property alias content: inner.data
        Layout.preferredWidth: 980
        Layout.preferredHeight: 720
        radius: KV.radius.xl
        color: KV.color.groundSubtle
        border.width: 1
        border.color: KV.color.rule
        clip: true
        Item { id: inner; anchors.fill: parent }
    }

    ColumnLayout {
        id: column
        x: 10
        y: 32
        width: page.width - 20
        spacing: 16

        Section { text: "RoundButton" }
        GridLayout {
            columns: 4
            columnSpacing: 40
            rowSpacing: 12
            Repeater {
                model: [
                    { note: "idle", title: Lang.t("Scan", "스캔") },
                    { note: "hovered", title: Lang.t("Scan", "스캔"), over: true },
                    { note: "disabled", title: Lang.t("Running", "실행 중"), enabled: false },
                    { note: "progress 0", title: Lang.t("Stop", "중지"), progress: 0 },
                    { note: "progress 0.5", title: Lang.t("Stop", "중지"), progress: 0.5 },
                    { note: "progress 1", title: Lang.t("Stop", "중지"), progress: 1 },
                    { note: "long Korean title", title: "동기화 해제하고 정리하기" },
                    { note: "long English title", title: "Uninstall everything" },
                    { note: "busy, motion on", title: Lang.t("Stop", "중지"), busy: true, motion: true },
                    { note: "breathing, motion on", title: Lang.t("Scan", "스캔"), motion: true }
                ]
                delegate: ColumnLayout {
                    required property var modelData
                    spacing: 16
                    Note { text: modelData.note }
                    RoundButton {
                        Layout.leftMargin: 12
                        Layout.bottomMargin: 16
                        title: modelData.title
                        previewOver: modelData.over === true
                        enabled: modelData.enabled !== false
                        progress: modelData.progress === undefined ? null : modelData.progress
                        busy: modelData.progress !== undefined || modelData.busy === true
                        reduce: modelData.motion === true ? false : Motion.reduce
                    }
                }
            }
        }

        Section { text: "ModuleIntro with 3 rows" }
        Framed {
            ModuleIntro {
                anchors.fill: parent
                place: "checkup"
                title: Lang.t("Protection", "보호")
                line: Lang.t("Checks your Mac's security settings, looks for known threats and shows what apps may see.",
                             "맥의 보안 설정을 확인하고, 알려진 위협을 찾고, 앱이 볼 수 있는 것을 보여 줍니다.")
                rows: [
                    { icon: "shield-check", text: Lang.t("Security settings checked", "보안 설정 확인") },
                    { icon: "search", text: Lang.t("Known threats found", "알려진 위협 찾기") },
                    { icon: "eye", text: Lang.t("Privacy traces cleared", "개인 정보 흔적 지우기") }
                ]
                credit: Lang.t("Rules kept up to date", "규칙은 늘 최신으로 유지됩니다")
                Busy { width: 300; sentence: Lang.t("Checking 12 of 40 rules…", "규칙 40개 중 12개 확인 중…") }
            }
            RoundButton { x: 490 - 47.5; y: 703 - 47.5; title: Lang.t("Scan", "스캔") }
        }

        Section { text: "ModuleIntro with 4 rows" }
        Framed {
            ModuleIntro {
                anchors.fill: parent
                place: "cleanup"
                title: Lang.t("Cleanup", "청소")
                line: Lang.t("Finds caches, logs and leftovers that your Mac no longer needs, and puts your own files in the Trash so you can take them back.",
                             "맥에 더 이상 필요 없는 캐시, 로그, 남은 파일을 찾고, 내 파일은 되돌릴 수 있도록 휴지통으로 옮깁니다.")
                rows: [
                    { icon: "trash-2", text: Lang.t("System junk", "시스템 정크") },
                    { icon: "folder", text: Lang.t("Application leftovers", "앱이 남긴 파일") },
                    { icon: "inbox", text: Lang.t("Mail attachments", "메일 첨부 파일") },
                    { icon: "undo-2", text: Lang.t("Undo after every clean", "정리 후 언제든 되돌리기") }
                ]
            }
        }
    }
}
