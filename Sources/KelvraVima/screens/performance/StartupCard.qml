import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native
import KelvraVima.Performance

// Everything that starts a program without the user opening it, by scope,
// with what could not be listed or read.
Card {
    id: root
    property PerformancePresenter presenter

    padding: KV.space.s5

    component Wrapped: Text {
        Layout.fillWidth: true
        font: KV.type.body
        color: KV.color.ink
        wrapMode: Text.WordWrap
    }

    RowLayout {
        Layout.fillWidth: true
        Heading { Layout.fillWidth: true; text: Lang.t("Startup items", "시작 항목") }
        Text { text: Lang.t("Listed, not scored", "목록만 표시, 점수 제외"); font: KV.type.label; color: KV.color.ink3 }
    }
    Wrapped {
        objectName: "summary"
        text: Lang.words(root.presenter.summary)
        color: KV.color.ink2
    }

    FindingRow {
        objectName: "mdm"
        visible: root.presenter.managed
        icon: "info"
        color: KV.color.ink2
        sentence: Lang.t("This Mac is enrolled in device management", "이 맥은 기기 관리(MDM)에 등록되어 있습니다")
        open: root.presenter.openKeys.indexOf("mdm") >= 0
        onToggle: root.presenter.toggle("mdm")
        Wrapped {
            text: Lang.words(Lang.t("An organization can install profiles, apps and settings on it. If this is your own Mac and you did not join one, look in System Settings, under General, Device Management.",
                                    "조직이 이 맥에 프로파일, 앱, 설정을 설치할 수 있습니다. 개인 맥인데 가입한 적이 없다면 시스템 설정의 일반, 기기 관리를 확인하세요."))
        }
    }

    Repeater {
        model: root.presenter.scopes
        delegate: FindingRow {
            id: scope
            required property var model
            objectName: model.key
            icon: model.icon
            color: KV.color.ink2
            sentence: model.title
            trailing: model.count
            open: root.presenter.openKeys.indexOf(model.key) >= 0
            onToggle: root.presenter.toggle(model.key)

            Caption { Layout.fillWidth: true; visible: text !== ""; text: Lang.words(scope.model.note) }
            Caption { Layout.fillWidth: true; visible: scope.model.empty; text: Lang.t("None.", "없습니다.") }
            Repeater {
                model: scope.model.items
                delegate: StartupItemRow {
                    required property var model
                    presenter: root.presenter
                    row: model
                }
            }
        }
    }

    FindingRow {
        objectName: "kk-off"
        visible: root.presenter.otherPlacesReason !== ""
        icon: "circle-alert"
        color: KV.color.ink3
        sentence: Lang.t("Other places that start programs were not listed", "그 밖에 프로그램을 시작하는 곳은 확인하지 못했습니다")
        open: root.presenter.openKeys.indexOf("kk-off") >= 0
        onToggle: root.presenter.toggle("kk-off")
        Wrapped { text: Lang.words(root.presenter.otherPlacesReason) }
        Pill {
            objectName: "scanProtectionAgain"
            kind: "outline"
            text: Lang.t("Scan Protection again", "보호 다시 스캔")
            onClicked: root.presenter.scanProtectionAgain()
        }
    }

    FindingRow {
        objectName: "btm"
        icon: root.presenter.switchesRead ? "sliders-horizontal" : "lock"
        color: KV.color.ink3
        sentence: root.presenter.switchesRead
                  ? Lang.t("On and off switches: read from macOS's Login Items list", "켜짐과 꺼짐: macOS의 로그인 항목 목록에서 읽음")
                  : Lang.t("On and off switches: could not be read here", "켜짐과 꺼짐: 여기서 읽지 못함")
        open: root.presenter.openKeys.indexOf("btm") >= 0
        onToggle: root.presenter.toggle("btm")
        Wrapped {
            color: KV.color.ink2
            text: Lang.words(root.presenter.switchesRead
                  ? Lang.t("Items marked Off do not start. To switch one on or off, use System Settings, General, Login Items & Extensions. Kelvra Vima changes nothing there.",
                           "꺼짐 표시가 있는 항목은 시작하지 않습니다. 켜거나 끄려면 시스템 설정의 일반, 로그인 항목 및 확장 프로그램을 쓰세요. Kelvra Vima는 거기서 아무것도 바꾸지 않습니다.")
                  : Lang.t("macOS keeps the switches in its Login Items list, which could not be read on this Mac. System Settings shows them.",
                           "macOS는 스위치를 로그인 항목 목록에 두는데, 이 맥에서는 그 목록을 읽지 못했습니다. 시스템 설정에서 볼 수 있습니다."))
        }
        Pill {
            objectName: "openLoginItems"
            enabled: root.presenter.model.opens(root.presenter.loginItemsAddress)
            kind: "outline"
            text: root.presenter.model.openTitle(root.presenter.loginItemsAddress,
                                                 Lang.t("Open Login Items settings", "로그인 항목 설정 열기"))
            onClicked: root.presenter.openLoginItems()
        }
    }

    Caption { objectName: "ownStatus"; Layout.fillWidth: true; text: Lang.words(root.presenter.ownStatus) }
    Caption {
        Layout.fillWidth: true
        visible: text !== ""
        text: Lang.words(root.presenter.unreadableLine)
    }
}
