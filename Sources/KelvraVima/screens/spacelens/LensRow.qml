import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// One child of the folder on display: its tick, its kind, its name over a
// bar of its share, and its size. Only folders open.
Item {
    id: root
    property QtObject presenter
    property string path
    property string title
    property bool folder: false
    property string sizeText
    property bool ticked: false
    property real bytes: 0

    implicitHeight: row.implicitHeight + 2 * KV.space.s2

    HoverFill {
        anchors.fill: parent
        radius: KV.radius.sm
    }
    RowLayout {
        id: row
        x: KV.space.s3
        y: KV.space.s2
        width: root.width - 2 * KV.space.s3
        spacing: KV.space.s3
        TickBox {
            label: root.title
            checked: root.ticked
            onToggled: root.presenter.tick(root.path, checked)
        }
        Icon {
            name: root.folder ? "folder" : "file"
            size: KV.size.icon
            color: KV.color.ink2
        }
        Item {
            id: button
            Layout.fillWidth: true
            implicitHeight: label.implicitHeight
            Accessible.role: Accessible.Button
            Accessible.name: root.title
            ColumnLayout {
                id: label
                width: parent.width
                spacing: KV.space.s1
                Text {
                    Layout.fillWidth: true
                    text: root.title
                    font: KV.type.label
                    color: KV.color.ink
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Rectangle {
                    objectName: "bar"
                    implicitHeight: 6
                    Layout.preferredWidth: root.presenter.barWidth(root.bytes, root.presenter.total, label.width)
                    radius: 3
                    color: KV.color.accent
                }
            }
            MouseArea {
                anchors.fill: parent
                enabled: root.folder
                cursorShape: root.folder ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: root.presenter.open(root.path)
            }
        }
        Text {
            Layout.preferredWidth: 90
            horizontalAlignment: Text.AlignRight
            text: root.sizeText
            font.family: KV.type.label.family
            font.pixelSize: KV.type.label.pixelSize
            font.weight: KV.type.label.weight
            color: KV.color.ink
        }
    }
}
