import QtQuick
import QtQuick.Layouts
import KelvraVima.Design
import KelvraVima.Native

// A labelled tick box showing `value`; a click says what the user chose and
// leaves the value to whoever stores it. Disabled, it is greyed as a
// disabled pill is, and a click does nothing.
RowLayout {
    id: box
    property string text
    property bool value
    signal chosen(bool on)

    spacing: KV.space.s2
    opacity: enabled ? 1 : 0.45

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
        // Its height follows its lines at the width it settles at, not the
        // first, narrower one.
        Layout.preferredHeight: implicitHeight
        text: Lang.words(box.text)
        font: KV.settings.control
        color: KV.color.ink
        wrapMode: Text.WordWrap
        TapHandler {
            onTapped: if (box.enabled) box.chosen(!box.value)
        }
    }
}
