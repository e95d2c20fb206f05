import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// The four background choices, all but the usage statistics ticked; the
// updater's row only where there is an updater.
OnboardFrame {
    id: page
    objectName: "consent"
    property var presenter: null

    title: presenter.title
    text: presenter.text
    art: Component { ModuleArt { place: "tools"; size: 280 } }

    component Choice: RowLayout {
        id: row
        property string title
        property string detail
        property bool checked
        signal toggled(bool on)
        Layout.preferredWidth: 520
        spacing: KV.space.s3
        TickBox {
            objectName: row.objectName + "Box"
            Layout.alignment: Qt.AlignTop
            label: row.title
            checked: row.checked
            onToggled: row.toggled(checked)
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: Lang.words(row.title)
                font: KV.font(14, Font.DemiBold)
                color: KV.color.ink
                wrapMode: Text.Wrap
            }
            Text {
                Layout.fillWidth: true
                text: Lang.words(row.detail)
                font: KV.font(12, Font.Normal)
                color: KV.color.ink2
                wrapMode: Text.Wrap
            }
        }
    }

    ColumnLayout {
        objectName: "choices"
        Layout.preferredWidth: 520
        spacing: 14
        Choice {
            objectName: "menuAtLogin"
            title: Lang.t("Menu bar monitor at login", "로그인할 때 메뉴 막대 모니터 열기")
            detail: Lang.t("Health score, CPU, memory, disk and battery in the menu bar. Adds Kelvra Vima to Login Items.",
                           "메뉴 막대에 건강 점수, CPU, 메모리, 디스크, 배터리를 보여 줍니다. 로그인 항목에 Kelvra Vima를 추가합니다.")
            checked: page.presenter.menuAtLogin
            onToggled: (on) => page.presenter.menuAtLogin = on
        }
        Choice {
            objectName: "autoUpdate"
            visible: page.presenter.updaterRow
            title: Lang.t("Install updates automatically", "업데이트 자동 설치")
            detail: page.presenter.updaterDetail
            checked: page.presenter.autoUpdate
            onToggled: (on) => page.presenter.autoUpdate = on
        }
        Choice {
            objectName: "reminder"
            title: Lang.t("Weekly Smart Vima reminder", "매주 스마트 비마 알림")
            detail: Lang.t("One notification a week; more options in Settings.",
                           "일주일에 한 번 알립니다. 설정에서 바꿀 수 있습니다.")
            checked: page.presenter.reminder
            onToggled: (on) => page.presenter.reminder = on
        }
        Choice {
            objectName: "statistics"
            title: Lang.t("Share anonymous usage statistics", "익명 사용 통계 보내기")
            detail: Lang.t("Which screens and buttons are used, with the app and macOS version. Never file names or app lists.",
                           "어느 화면과 버튼을 쓰는지, 앱과 macOS 버전을 보냅니다. 파일 이름과 앱 목록은 보내지 않습니다.")
            checked: page.presenter.statistics
            onToggled: (on) => page.presenter.statistics = on
        }
        Text {
            Layout.fillWidth: true
            objectName: "adminNote"
            text: Lang.words(page.presenter.adminNote)
            font: KV.type.caption
            color: KV.color.ink3
            wrapMode: Text.Wrap
        }
    }

    bar: Component {
        RowLayout {
            Item { Layout.fillWidth: true }
            PrimaryPill {
                objectName: "continue"
                text: Lang.t("Continue", "계속")
                onClicked: page.presenter.applyConsent()
            }
        }
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: page.presenter.applyConsent()
    }
}
