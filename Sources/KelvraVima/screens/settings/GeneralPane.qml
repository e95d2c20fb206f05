import QtQuick
import QtQuick.Layouts
import KelvraVima.Native

// The application-wide switches, the two consent choices the user may change
// later, Full Disk Access and the About line.
ColumnLayout {
    id: pane
    property QtObject presenter

    Layout.fillWidth: true
    spacing: 0

    // The consent boxes show the model's values each time the pane is shown;
    // showing them applies nothing.
    Component.onCompleted: presenter.load()
    onVisibleChanged: if (visible) presenter.load()

    component Small: Text {
        Layout.fillWidth: true
        font: KV.settings.small
        color: KV.color.ink2
        wrapMode: Text.WordWrap
    }

    Group2 {
        title: Lang.t("General", "일반")
        Check {
            presenter: pane.presenter
            title: Lang.t("Play sounds when Kelvra Vima finishes a task", "Kelvra Vima 주요 작업이 끝나면 효과음 재생")
            key: "sounds"
        }
        Check {
            presenter: pane.presenter
            title: Lang.t("Show assistant recommendations", "어시스턴트 추천 작업 표시")
            key: "recommendations"
        }
        Check {
            presenter: pane.presenter
            title: Lang.t("Seasonal theme on special days", "특별한 날에 계절 테마 사용")
            key: "themes"
        }
        Check {
            objectName: "keepInDock"
            enabled: pane.presenter.hasDock
            presenter: pane.presenter
            title: Lang.t("Keep Kelvra Vima in the Dock when its window is closed", "창을 닫아도 Dock에 Kelvra Vima 유지")
            key: "keepInDock"
            note: pane.presenter.dockNote
        }
        Check {
            visible: pane.presenter.insightsAvailable
            presenter: pane.presenter
            title: Lang.t("Explain files with Smart Insights", "스마트 인사이트로 파일 설명")
            key: "insights"
            note: Lang.t("Uses Apple Intelligence on this Mac when it is available. Nothing leaves the Mac.",
                         "이 맥에서 Apple Intelligence를 쓸 수 있을 때 씁니다. 맥 밖으로 나가는 것은 없습니다.")
        }
        Check {
            objectName: "finder"
            presenter: pane.presenter
            title: pane.presenter.finderTitle
            key: "finder"
            note: pane.presenter.finderNote
        }
    }

    Group2 {
        title: Lang.t("Updates", "업데이트")
        SettingsBox {
            Layout.fillWidth: true
            visible: pane.presenter.hasUpdater
            text: Lang.t("Keep Kelvra Vima up to date automatically", "Kelvra Vima를 항상 최신 버전으로 자동 업데이트")
            value: pane.presenter.autoUpdate
            onChosen: on => pane.presenter.chooseAutoUpdate(on)
        }
        Small {
            visible: !pane.presenter.hasUpdater
            text: Lang.words(Lang.t("This internal build is not notarized, so it has no update feed.",
                                    "이 내부 빌드는 공증 전이라 업데이트 피드가 없습니다."))
        }
    }

    Group2 {
        title: Lang.t("Usage Statistics", "사용 통계")
        SettingsBox {
            objectName: "statistics"
            Layout.fillWidth: true
            text: Lang.t("Share anonymous usage statistics", "익명 사용 통계 보내기")
            value: pane.presenter.statistics
            onChosen: on => pane.presenter.chooseStatistics(on)
        }
        Small {
            text: Lang.words(Lang.t(
                "Counts of screens and buttons used, with the app and macOS version. No file names, no app lists. Off unless you switch it on.",
                "사용한 화면과 버튼의 횟수, 앱과 macOS 버전만 보냅니다. 파일 이름과 앱 목록은 보내지 않습니다. 직접 켜기 전에는 꺼져 있습니다."))
        }
        SettingsLink {
            text: Lang.t("View Privacy Policy", "개인정보 처리방침 보기")
            onActivated: pane.presenter.openPrivacyPolicy()
        }
    }

    Group2 {
        title: Lang.t("Full Disk Access", "전체 디스크 접근 권한")
        Text {
            objectName: "accessStatus"
            Layout.fillWidth: true
            text: Lang.words(pane.presenter.accessStatus)
            font: KV.settings.section
            color: KV.color.ink
            wrapMode: Text.WordWrap
        }
        RowLayout {
            spacing: KV.space.s4
            SettingsLink {
                text: Lang.t("Learn more...", "자세히 알아보기...")
                onActivated: pane.presenter.openHelp()
            }
            SettingsLink {
                objectName: "turnOn"
                visible: !pane.presenter.accessGranted
                enabled: pane.presenter.canTurnOn
                text: pane.presenter.turnOnTitle
                onActivated: pane.presenter.turnOnAccess()
            }
        }
    }

    Group2 {
        title: Lang.t("About", "정보")
        Small {
            objectName: "about"
            text: pane.presenter.aboutLine
        }
        RowLayout {
            spacing: KV.space.s4
            SettingsLink {
                text: Lang.t("Open-source notices", "오픈소스 고지")
                onActivated: pane.presenter.openNotices()
            }
            SettingsLink {
                text: Lang.t("Help", "도움말")
                onActivated: pane.presenter.openHelp()
            }
            SettingsLink {
                text: pane.presenter.supportMail
                onActivated: pane.presenter.writeToSupport()
            }
        }
    }
}
