import QtQuick
import QtQuick.Layouts
import KelvraVima.Native

// What is ticked and where it goes, under a list; the Clean button is the
// window's main button.
Item {
    id: root
    // The ticked items; each has "bytes".
    property var items: []
    // The summary worked out already, in place of the items: a long list
    // need not travel into the view to be counted.
    property string summary: ""

    Layout.fillWidth: true
    implicitWidth: 330 + 64
    implicitHeight: 76

    ColumnLayout {
        x: 32
        width: 330
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Text {
            objectName: "summary"
            Layout.fillWidth: true
            text: root.summary !== "" ? root.summary : Rules.selectionSummary(root.items)
            font: KV.type.label
            color: KV.color.ink
            elide: Text.ElideRight
        }
        Caption {
            Layout.fillWidth: true
            text: Lang.words(Rules.selectionSentence())
        }
    }
}
