import QtQuick
import QtQuick.Layouts
import KelvraVima.Native
import KelvraVima.Design

// One entry of the history; only its Undo button acts, the hover fill
// reaches 8 points past the card's content on each side.
Item {
    id: root
    property string icon
    property string sentence
    property string day
    property bool undo: false
    signal undoClicked()

    Layout.fillWidth: true
    implicitHeight: row.implicitHeight + 16

    // Reaches 8 points past the text on each side, into the card's padding.
    HoverFill { anchors.fill: parent; anchors.leftMargin: -8; anchors.rightMargin: -8; radius: 6 }
    RowLayout {
        id: row
        y: 8
        width: root.width
        spacing: 12
        Icon { name: root.icon; size: 18; color: KV.color.ink2 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: Lang.words(root.sentence)
                font: KV.type.body
                color: KV.color.ink
                wrapMode: Text.WordWrap
            }
            Caption { Layout.fillWidth: true; text: root.day }
        }
        Pill {
            objectName: "undo"
            visible: root.undo
            kind: "outline"
            text: Lang.t("Undo", "되돌리기")
            onClicked: root.undoClicked()
        }
    }
}
