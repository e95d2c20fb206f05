import QtQuick
import QtQuick.Layouts
import KelvraVima.Native

// The first page of a feature: its artwork on the left; on the right its
// title, a paragraph, a few icon rows and the screen's own content.
Item {
    id: root
    property string place
    property string title
    property string line
    // Each has "icon" and "text".
    property var rows: []
    property string credit
    default property alias extra: extraSlot.data

    implicitWidth: 980
    implicitHeight: 720

    Item {
        width: 600
        height: 400
        x: 270 - width / 2
        y: 341 - height / 2
        ModuleArt {
            anchors.centerIn: parent
            place: root.place
            size: 300
        }
    }
    Text {
        objectName: "credit"
        visible: root.credit !== ""
        text: root.credit
        font: KV.font(18, Font.Normal)
        color: Ref.ink2
        x: 270 - width / 2
        y: 524 - height / 2
    }

    ColumnLayout {
        id: column
        objectName: "column"
        x: 508
        y: Rules.introColumnTop(root.rows.length)
        width: 412
        spacing: 0

        // One line: a long title first shrinks, then is cut.
        Elided {
            objectName: "title"
            Layout.fillWidth: true
            text: root.title
            font: KV.font(43, Font.Bold)
            color: KV.color.ink
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Math.ceil(43 * 0.7)
        }
        Text {
            objectName: "line"
            Layout.fillWidth: true
            Layout.topMargin: 12
            text: Lang.words(root.line)
            font: KV.font(18, Font.Normal)
            color: Ref.ink2
            wrapMode: Text.WordWrap
        }
        Column {
            Layout.topMargin: 34
            spacing: 20
            Repeater {
                model: root.rows
                delegate: IntroRow {
                    required property var modelData
                    icon: modelData.icon
                    text: modelData.text
                }
            }
        }
        Item {
            id: extraSlot
            Layout.topMargin: 34
            Layout.fillWidth: true
            implicitHeight: childrenRect.height
        }
    }
}
