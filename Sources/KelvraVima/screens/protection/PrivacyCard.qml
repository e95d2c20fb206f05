import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native
import KelvraVima.Protection

// Privacy traces grouped by browser, with a tick each and one Remove, and
// the saved Wi-Fi networks with a Forget each.
Card {
    id: root
    property CheckupPresenter presenter

    padding: KV.space.s5

    RowLayout {
        Layout.fillWidth: true
        Heading { Layout.fillWidth: true; text: Lang.t("Privacy", "프라이버시") }
        Pill {
            visible: root.presenter.ticked.length > 0
            kind: "solid"
            text: Lang.t("Remove", "제거")
            onClicked: root.presenter.removePrivacy()
        }
    }
    Repeater {
        model: root.presenter.browsers
        delegate: FindingRow {
            id: group
            required property var model
            icon: model.icon
            color: KV.color.ink2
            sentence: model.name
            trailing: model.size
            open: root.presenter.openKeys.indexOf(model.key) >= 0
            onToggle: root.presenter.toggle(model.key)
            Repeater {
                model: group.model.traces
                delegate: RowLayout {
                    id: trace
                    required property var model
                    Layout.fillWidth: true
                    spacing: KV.space.s3
                    TickBox {
                        Layout.alignment: Qt.AlignTop
                        label: trace.model.label
                        checked: root.presenter.ticked.indexOf(trace.model.id) >= 0
                        onToggled: root.presenter.tick(trace.model.id, checked)
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: KV.space.s1 / 2
                        RowLayout {
                            Layout.fillWidth: true
                            Text { Layout.fillWidth: true; text: trace.model.title; font: KV.type.label; color: KV.color.ink }
                            Caption { text: trace.model.size }
                        }
                        Caption { Layout.fillWidth: true; text: Lang.words(trace.model.detail) }
                    }
                }
            }
        }
    }
    FindingRow {
        visible: root.presenter.wifi.length > 0
        icon: "wifi"
        color: KV.color.ink2
        sentence: Lang.t("Saved Wi-Fi networks", "저장된 와이파이 네트워크")
        trailing: String(root.presenter.wifi.length)
        open: root.presenter.openKeys.indexOf("priv-wifi") >= 0
        onToggle: root.presenter.toggle("priv-wifi")
        Caption {
            Layout.fillWidth: true
            text: Lang.words(Lang.t("The Mac joins these on its own when they are near. Forget the ones you no longer use, such as cafés and airports.",
                                    "가까이 있으면 맥이 알아서 접속하는 네트워크입니다. 카페나 공항처럼 더 쓰지 않는 곳은 지우세요."))
        }
        Repeater {
            model: root.presenter.wifi
            delegate: RowLayout {
                required property string modelData
                Layout.fillWidth: true
                Text { Layout.fillWidth: true; text: modelData; font: KV.type.label; color: KV.color.ink; elide: Text.ElideRight }
                Pill {
                    kind: "outline"
                    text: Lang.t("Forget", "지우기")
                    onClicked: root.presenter.forgetWifi(modelData)
                }
            }
        }
    }
    Caption {
        Layout.fillWidth: true
        text: Lang.words(Lang.t("Close the browser before removing. Files go to the Trash; signed-in websites will ask you to sign in again.",
                                "제거하기 전에 브라우저를 닫으세요. 파일은 휴지통으로 가고, 로그인해 둔 웹사이트는 다시 로그인을 요청합니다."))
    }
}
