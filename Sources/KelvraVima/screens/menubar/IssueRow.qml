import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// A current issue with its Fix button.
RowLayout {
    id: row
    property string sentence
    signal fix()

    Icon { name: "circle-alert"; size: 12; color: KV.color.warn }
    Text {
        Layout.fillWidth: true
        text: Lang.words(row.sentence)
        font: KV.font(12, Font.Normal)
        color: KV.color.ink
        wrapMode: Text.Wrap
    }
    Pill {
        kind: "outline"
        text: Lang.t("Fix", "해결")
        font: KV.font(11, Font.Normal)
        implicitHeight: 22
        leftPadding: 10
        onClicked: row.fix()
    }
}
