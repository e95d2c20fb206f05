import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native
import KelvraVima.Protection

// The checkup could not read its list of checks.
InlineBar {
    id: root
    property CheckupPresenter presenter

    Layout.fillWidth: true
    visible: presenter !== null && presenter.checkupFailed
    icon: "circle-alert"
    tone: "bad"
    sentence: Lang.t("The checkup did not start because its list of checks could not be read. Nothing was changed.",
                     "점검 항목 목록을 읽지 못해 점검을 시작하지 못했습니다. 바뀐 것은 없습니다.")
    button: Lang.t("Try again", "다시 시도")
    onAction: presenter.runCheckup()
}
