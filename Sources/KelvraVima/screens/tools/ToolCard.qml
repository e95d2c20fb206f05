import QtQuick
import QtQuick.Layouts
import KelvraVima.Native
import KelvraVima.Design

// One tool: its badge, the New tag, the favourite star, its name and line,
// and the button that opens it. Only the two buttons act.
Card {
    id: root
    property string icon
    property string name
    property string line
    property string verb
    property bool isNew: false
    property bool favourite: false
    property string favLabel
    signal open()
    signal toggleFav()

    padding: 20
    RowLayout {
        Layout.fillWidth: true
        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: KV.size.cardIcon
            implicitHeight: KV.size.cardIcon
            radius: width / 2
            color: KV.color.solid
            Icon { anchors.centerIn: parent; name: root.icon; size: 18; color: KV.color.onSolid }
        }
        Tag {
            Layout.alignment: Qt.AlignTop
            visible: root.isNew
            text: Lang.t("New", "새 기능")
            color: KV.color.accent
        }
        Item { Layout.fillWidth: true }
        IconButton {
            objectName: "favourite"
            Layout.alignment: Qt.AlignTop
            icon.name: "star"
            size: 14
            box: 20
            label: root.favLabel
            opacity: root.favourite ? 1 : 0.45
            onClicked: root.toggleFav()
        }
    }
    Text {
        Layout.fillWidth: true
        text: root.name
        font: KV.font(15, Font.DemiBold)
        color: KV.color.ink
        wrapMode: Text.WordWrap
    }
    Caption {
        Layout.fillWidth: true
        Layout.minimumHeight: 32
        verticalAlignment: Text.AlignTop
        text: Lang.words(root.line)
    }
    Pill {
        objectName: "open"
        kind: "outline"
        text: root.verb
        onClicked: root.open()
    }
}
