import QtQuick
import QtQuick.Layouts
import KelvraVima.Native

// The placeholder of an empty list; Return triggers its button.
Item {
    id: root
    property string icon
    property string title
    property string sentence
    property string button
    // The space left and right; a page whose other content starts at its
    // own margin sets 0, so the two line up.
    property int inset: 40
    signal action()

    Layout.fillWidth: true
    Layout.fillHeight: true
    implicitWidth: column.implicitWidth + 2 * inset
    implicitHeight: column.implicitHeight + 80

    ColumnLayout {
        id: column
        x: root.inset
        y: 40
        width: root.width - 2 * root.inset
        spacing: 16
        StateCircle { icon: root.icon; color: KV.color.ink3; soft: KV.color.groundSunken; size: 48 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            Text {
                Layout.fillWidth: true
                text: root.title
                font: KV.type.heading
                color: KV.color.ink
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.Heading
                Accessible.name: root.title
            }
            Text {
                Layout.fillWidth: true
                text: Lang.words(root.sentence)
                font: KV.type.body
                color: KV.color.ink2
                wrapMode: Text.WordWrap
            }
        }
        Pill {
            id: pill
            kind: "outline"
            text: root.button
            onClicked: root.action()
            Shortcut {
                sequences: ["Return", "Enter"]
                enabled: root.visible && pill.enabled
                onActivated: root.action()
            }
        }
    }
}
