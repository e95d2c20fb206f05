import QtQuick
import QtQuick.Layouts
import KelvraVima.Native
import KelvraVima.Design

// One of the four totals of My Activity.
Card {
    id: root
    property string icon
    property string value
    property string label

    padding: 20
    Icon { name: root.icon; size: 18; color: KV.color.ink2 }
    Text {
        objectName: "value"
        // One line's room for every value: a value in Hangul, whose face
        // stands taller, would otherwise push its label lower than the
        // others' and make its tile taller.
        Layout.preferredHeight: 35
        verticalAlignment: Text.AlignVCenter
        text: root.value
        font: KV.font(24, Font.DemiBold)
        color: KV.color.ink
    }
    Caption { objectName: "label"; Layout.fillWidth: true; text: Lang.words(root.label) }
}
