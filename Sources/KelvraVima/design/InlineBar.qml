import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import KelvraVima.Native

// An inline notice with one action, tinted by its tone: "good", "warn",
// "bad" or "neutral".
Item {
    id: root
    property string icon
    property string tone: "neutral"
    property string sentence
    property string button
    // A button whose action this system cannot take is shown, greyed.
    property bool buttonEnabled: true
    signal action()

    readonly property color toneColor: tone === "good" ? KV.color.good : tone === "warn" ? KV.color.warn
                                     : tone === "bad" ? KV.color.bad : KV.color.ink3
    readonly property color toneSoft: tone === "good" ? KV.color.goodSoft : tone === "warn" ? KV.color.warnSoft
                                    : tone === "bad" ? KV.color.badSoft : KV.color.groundSunken

    Layout.fillWidth: true
    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 24

    Rectangle {
        anchors.fill: parent
        radius: KV.radius.lg
        color: root.toneSoft
    }
    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 12
        Icon { name: root.icon; size: 18; color: root.toneColor }
        Text {
            Layout.fillWidth: true
            text: Lang.words(root.sentence)
            font: KV.type.body
            color: KV.color.ink
            wrapMode: Text.WordWrap
        }
        T.AbstractButton {
            id: actionButton
            objectName: "inlineBarButton"
            enabled: root.buttonEnabled
            focusPolicy: Qt.StrongFocus
            implicitHeight: Math.max(KV.size.target, implicitContentHeight)
            implicitWidth: implicitContentWidth
            Accessible.role: Accessible.Button
            Accessible.name: root.button
            onClicked: root.action()
            contentItem: Text {
                text: root.button
                font.family: KV.family
                font.pixelSize: KV.type.label.pixelSize
                font.weight: Font.DemiBold
                color: actionButton.enabled ? KV.color.accent : KV.color.ink3
                verticalAlignment: Text.AlignVCenter
                font.underline: actionButton.visualFocus
            }
        }
    }
}
