import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// A labelled tick box showing `value`; a click says what the user chose and
// leaves the value to whoever stores it.
RowLayout {
    id: box
    property string text
    property bool value
    signal chosen(bool on)

    spacing: KV.space.s2

    TickBox {
        id: tick
        Layout.alignment: Qt.AlignTop
        label: box.text
        checked: box.value
        onToggled: {
            box.chosen(checked)
            checked = Qt.binding(() => box.value)
        }
    }
    Text {
        Layout.fillWidth: true
        text: Lang.words(box.text)
        font: KV.settings.control
        color: KV.color.ink
        wrapMode: Text.WordWrap
        TapHandler {
            onTapped: box.chosen(!box.value)
        }
    }
}
