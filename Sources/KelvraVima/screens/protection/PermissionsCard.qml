import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native
import KelvraVima.Protection

// Which apps macOS lets use its privacy services, listed and not scored.
Card {
    id: root
    property CheckupPresenter presenter

    padding: KV.space.s5

    RowLayout {
        Layout.fillWidth: true
        Heading { Layout.fillWidth: true; text: Lang.t("App permissions", "앱 권한") }
        Text { text: Lang.t("Listed, not scored", "목록만 표시, 점수 제외"); font: KV.type.label; color: KV.color.ink3 }
    }

    FindingRow {
        visible: root.presenter.permissionState === "off"
        icon: "lock"
        color: KV.color.ink3
        sentence: root.presenter.permissionOff
        open: root.presenter.openKeys.indexOf("tcc-off") >= 0
        onToggle: root.presenter.toggle("tcc-off")
        Text {
            Layout.fillWidth: true
            text: Lang.words(Lang.t("macOS keeps the list of which app may use the camera, the microphone, the screen and your files where only apps with Full Disk Access can read it.",
                                    "어떤 앱이 카메라, 마이크, 화면, 파일을 쓸 수 있는지는 전체 디스크 접근 권한이 있는 앱만 읽을 수 있는 곳에 있습니다."))
            font: KV.type.body
            color: KV.color.ink
            wrapMode: Text.WordWrap
        }
        Pill {
            readonly property string address: "x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension?Privacy_AllFiles"
            objectName: "openFullDiskAccess"
            enabled: root.presenter.model.opens(address)
            kind: "solid"
            text: root.presenter.model.openTitle(address, Lang.t("Open System Settings", "시스템 설정 열기"))
            onClicked: root.presenter.open(address)
        }
    }

    ColumnLayout {
        visible: root.presenter.permissionState === "read"
        Layout.fillWidth: true
        spacing: KV.space.s3
        Text {
            Layout.fillWidth: true
            text: Lang.words(root.presenter.permissionSummary)
            font: KV.type.body
            color: KV.color.ink2
            wrapMode: Text.WordWrap
        }
        Caption {
            visible: root.presenter.services.count === 0
            Layout.fillWidth: true
            text: Lang.words(Lang.t("No app has been allowed any of these permissions.", "이 권한을 허용받은 앱이 없습니다."))
        }
        Repeater {
            model: root.presenter.services
            delegate: FindingRow {
                id: service
                required property var model
                icon: "hand"
                color: KV.color.ink2
                sentence: model.title
                trailing: model.count
                open: root.presenter.openKeys.indexOf(model.key) >= 0
                onToggle: root.presenter.toggle(model.key)
                Text {
                    Layout.fillWidth: true
                    text: Lang.words(service.model.why)
                    font: KV.type.body
                    color: KV.color.ink2
                    wrapMode: Text.WordWrap
                }
                Repeater {
                    model: service.model.apps
                    delegate: RowLayout {
                        id: app
                        required property var model
                        required property int index
                        Layout.fillWidth: true
                        Text { Layout.fillWidth: true; text: app.model.name; font: KV.type.label; color: KV.color.ink; elide: Text.ElideMiddle }
                        Caption { visible: text !== ""; text: app.model.allowed }
                        Pill {
                            visible: app.model.revocable
                            kind: "outline"
                            text: Lang.t("Revoke", "회수")
                            onClicked: root.presenter.revoke(service.model.service, app.index)
                        }
                    }
                }
                Pill {
                    readonly property string address: root.presenter.serviceAddress(service.model.service)
                    objectName: "changeInSettings"
                    enabled: root.presenter.model.opens(address)
                    kind: "outline"
                    text: root.presenter.model.openTitle(address, Lang.t("Change in System Settings", "시스템 설정에서 바꾸기"))
                    onClicked: root.presenter.openService(service.model.service)
                }
            }
        }
        Caption {
            Layout.fillWidth: true
            text: Lang.words(Lang.t("Read from macOS's permission lists. Revoke takes a permission back; the app asks again the next time it needs it.",
                                    "macOS의 권한 목록에서 읽었습니다. 회수하면 권한이 없어지고, 앱이 다음에 필요할 때 다시 묻습니다."))
        }
    }
}
