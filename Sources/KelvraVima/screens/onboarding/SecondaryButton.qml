import QtQuick
import QtQuick.Templates as T
import KelvraVima.Native

// The secondary button of an onboarding step: a title without chrome.
T.Button {
    id: control
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: 0
    font: KV.font(14, Font.DemiBold)
    implicitWidth: implicitContentWidth
    implicitHeight: KV.size.control
    Accessible.role: Accessible.Button
    Accessible.name: text
    contentItem: Text {
        text: control.text
        font: control.font
        color: control.hovered ? KV.color.ink : KV.color.ink2
        verticalAlignment: Text.AlignVCenter
    }
    background: null
}
