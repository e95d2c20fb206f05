import QtQuick
import QtQuick.Layouts
import KelvraVima.Native

// A titled section of a pane: the title in a narrow column, the rows beside
// it, and a fixed space below.
ColumnLayout {
    id: group
    property string title
    default property alias content: body.data

    Layout.fillWidth: true
    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        spacing: KV.settings.groupGap

        Text {
            Layout.preferredWidth: KV.settings.groupTitle
            Layout.alignment: Qt.AlignTop
            text: Lang.words(group.title)
            font: KV.settings.section
            color: KV.color.ink
            wrapMode: Text.WordWrap
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: KV.space.s3
        }
    }
    Item {
        implicitHeight: KV.settings.groupAfter
    }
}
