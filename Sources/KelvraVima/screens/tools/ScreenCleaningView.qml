import QtQuick
import QtQuick.Layouts
import KelvraVima.Native
import KelvraVima.Design

// What each black screen says while the screens are wiped.
Rectangle {
    id: root
    color: KV.color.blank
    implicitWidth: 1280
    implicitHeight: 800

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * KV.space.s8, KV.size.reading * 1.5)
        spacing: 10
        Text {
            objectName: "wipe"
            Layout.alignment: Qt.AlignHCenter
            text: Lang.t("Wipe away", "이제 닦으세요")
            font: KV.font(28, Font.DemiBold)
            color: KV.color.onBlank
            opacity: 0.5
        }
        Text {
            objectName: "howToEnd"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: Lang.words(Lang.t("Keys and clicks do nothing now. Hold Esc for 2 seconds to finish.",
                                    "지금은 키와 클릭이 동작하지 않습니다. 끝내려면 Esc를 2초 동안 누르세요."))
            font: KV.type.body
            color: KV.color.onBlank
            opacity: 0.35
        }
    }
}
