import QtQuick
import KelvraVima.Design
import KelvraVima.Native

// Inside a category that the scan could not read whole.
InlineBar {
    id: root
    required property QtObject screen

    objectName: "accessBanner"
    icon: "lock"
    tone: "warn"
    sentence: Lang.words(Lang.t("Some folders here could not be read. Full Disk Access shows everything.",
                                "여기 일부 폴더를 읽지 못했습니다. 전체 디스크 접근 권한을 켜면 모두 볼 수 있습니다."))
    button: root.screen.fullDiskAccessButton
    buttonEnabled: root.screen.opensFullDiskAccess
    onAction: root.screen.openFullDiskAccess()
}
