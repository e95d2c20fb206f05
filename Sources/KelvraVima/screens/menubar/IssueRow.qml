import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// A current issue with its Fix button, greyed with a title that says why
// where the Fix cannot act on this system.
RowLayout {
    id: row
    property string sentence
    property string fixTitle: Lang.t("Fix", "해결")
    property bool canFix: true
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
        objectName: "fix"
        kind: "outline"
        enabled: row.canFix
        text: row.fixTitle
        font: KV.font(11, Font.Normal)
        implicitHeight: 22
        leftPadding: 10
        onClicked: row.fix()
    }
}
