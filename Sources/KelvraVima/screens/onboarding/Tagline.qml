import QtQuick
import KelvraVima.Native

// A short claim on an accent capsule.
Rectangle {
    property string text
    implicitWidth: label.implicitWidth + 2 * KV.space.s3
    implicitHeight: KV.size.controlSm
    radius: height / 2
    color: KV.color.accentSoft
    Text {
        id: label
        anchors.centerIn: parent
        text: parent.text
        font: KV.font(KV.type.label.pixelSize, Font.DemiBold)
        color: KV.color.accent
    }
}
