import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// One application of the list: its name and the section's line about it.
Item {
    id: root
    objectName: "appRow"
    property string title
    property string line
    property bool chosen: false
    signal clicked()

    implicitWidth: 320
    implicitHeight: column.implicitHeight + 2 * KV.space.s2
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.selected: chosen

    HoverFill {
        anchors.fill: parent
        selected: root.chosen
        radius: KV.radius.md
    }
    ColumnLayout {
        id: column
        x: KV.space.s3
        y: KV.space.s2
        width: root.width - 2 * KV.space.s3
        spacing: KV.space.s1
        Text {
            Layout.fillWidth: true
            text: root.title
            font: KV.type.label
            color: KV.color.ink
            elide: Text.ElideRight
        }
        Text {
            objectName: "subtitle"
            Layout.fillWidth: true
            text: root.line
            font: KV.type.caption
            color: root.chosen ? KV.color.ink2 : KV.color.ink3
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: root.clicked()
    }
}
