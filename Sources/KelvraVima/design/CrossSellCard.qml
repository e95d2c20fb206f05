import QtQuick
import QtQuick.Layouts
import KelvraVima.Native
import KelvraVima.Design

// Another product of the maker, from the remote configuration; only its
// button acts.
Card {
    id: root
    property string title
    property string body
    signal learnMore()

    padding: 20
    RowLayout {
        Layout.fillWidth: true
        Rectangle {
            implicitWidth: KV.size.cardIcon
            implicitHeight: KV.size.cardIcon
            radius: width / 2
            color: KV.color.solid
            Icon { anchors.centerIn: parent; name: "arrow-up-right"; size: 18; color: KV.color.onSolid }
        }
        Item { Layout.fillWidth: true }
        Tag { text: Lang.t("From Kelvra", "Kelvra 제품"); color: KV.color.ink2 }
    }
    Text {
        Layout.fillWidth: true
        text: root.title
        font: KV.font(15, Font.DemiBold)
        color: KV.color.ink
        wrapMode: Text.WordWrap
    }
    Caption {
        Layout.fillWidth: true
        Layout.minimumHeight: 32
        verticalAlignment: Text.AlignTop
        text: Lang.words(root.body)
    }
    Pill {
        objectName: "learnMore"
        kind: "outline"
        text: Lang.t("Learn More", "자세히 보기")
        onClicked: root.learnMore()
    }
}
