import QtQuick
import QtQuick.Layouts
import KelvraVima.Native

// The page of every onboarding step: the product name at the top, the art
// beside a column of title, text and the step's own entries, and the step's
// buttons along the bottom.
Rectangle {
    id: frame
    property string title
    property string text
    // The art, centred in its 620-point column, and the bottom bar.
    property Component art: null
    property Component bar: null
    // The step's entries, each one of its own in the column under the text.
    default property alias content: column.data

    color: KV.color.groundSubtle

    Text {
        objectName: "product"
        // The product name stays as it is in every language.
        text: "Kelvra Vima"
        font: KV.type.heading
        color: KV.color.ink
        anchors.horizontalCenter: parent.horizontalCenter
        y: 34
    }

    Row {
        x: 30
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0
        Item {
            width: KV.size.reading
            height: Math.max(artLoader.implicitHeight, column.implicitHeight)
            Loader {
                id: artLoader
                anchors.centerIn: parent
                sourceComponent: frame.art
            }
        }
        ColumnLayout {
            id: column
            width: 520
            spacing: 22
            Text {
                objectName: "title"
                Layout.preferredWidth: 520
                text: Lang.words(frame.title)
                font: KV.type.title
                color: KV.color.ink
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "text"
                Layout.preferredWidth: 520
                text: Lang.words(frame.text)
                font: KV.type.body
                color: KV.color.ink2
                wrapMode: Text.Wrap
                lineHeightMode: Text.FixedHeight
                lineHeight: fontMetrics.height + 4
                FontMetrics { id: fontMetrics; font: KV.type.body }
            }
        }
    }

    Loader {
        objectName: "bottom"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 30
        anchors.rightMargin: 30
        anchors.bottomMargin: KV.space.s8
        sourceComponent: frame.bar
    }
}
