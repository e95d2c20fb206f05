import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// An external drive with its free space and an Eject button, disabled while
// its eject is under way.
RowLayout {
    id: row
    property string name
    property string free
    property bool canEject: true
    signal eject()

    Icon { name: "hard-drive"; size: 12; color: KV.color.ink2 }
    Text {
        Layout.fillWidth: true
        text: row.name
        font: KV.font(12, Font.Normal)
        color: KV.color.ink
        elide: Text.ElideMiddle
    }
    Text { text: row.free; font: KV.font(11, Font.Normal); color: KV.color.ink2 }
    Pill {
        kind: "outline"
        text: Lang.t("Eject", "추출")
        font: KV.font(11, Font.Normal)
        implicitHeight: 22
        leftPadding: 10
        enabled: row.canEject
        onClicked: row.eject()
    }
}
