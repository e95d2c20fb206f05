import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native
import KelvraVima.Protection

// The installed macOS against the latest release, in the updates card.
FindingRow {
    id: root
    property CheckupPresenter presenter

    icon: presenter.osIcon
    color: Tones.color(presenter.osTone)
    sentence: presenter.osSentence
    open: presenter.openKeys.indexOf("os") >= 0
    onToggle: presenter.toggle("os")

    Text {
        Layout.fillWidth: true
        text: Lang.words(Lang.t("New releases carry the fixes for security holes that are already public.",
                                "새 버전에는 이미 공개된 보안 구멍의 수정이 들어 있습니다."))
        font: KV.type.body
        color: KV.color.ink2
        wrapMode: Text.WordWrap
    }
    Pill {
        readonly property string address: "x-apple.systempreferences:com.apple.Software-Update-Settings.extension"
        objectName: "openSoftwareUpdate"
        visible: root.presenter.osState === "updateAvailable"
        enabled: root.presenter.model.opens(address)
        kind: "solid"
        text: root.presenter.model.openTitle(address, Lang.t("Open Software Update", "소프트웨어 업데이트 열기"))
        onClicked: root.presenter.open(address)
    }
    Caption {
        visible: root.presenter.osState === "unknown" && root.presenter.feedAsked
        Layout.fillWidth: true
        text: Lang.words(Lang.t("The Mac may be offline, or this macOS version is no longer listed.",
                                "오프라인이거나 이 macOS 버전이 목록에 없을 수 있습니다."))
    }
    Caption {
        Layout.fillWidth: true
        text: Lang.words(root.presenter.osSource)
    }
}
