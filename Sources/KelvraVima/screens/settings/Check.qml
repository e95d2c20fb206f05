import QtQuick
import QtQuick.Layouts
import KelvraVima.Native

// A tick box bound to one setting, with an optional note under it. The
// setting reads ticked while nothing is stored or registered for it.
ColumnLayout {
    id: check
    property QtObject presenter
    property string title
    property string key
    property string note

    Layout.fillWidth: true
    spacing: KV.space.s1

    SettingsBox {
        Layout.fillWidth: true
        // Told anew whenever a wrapped title's height settles: the layout
        // kept the height of a title first wrapped at a narrower width, and
        // pushed the note under it down.
        Layout.preferredHeight: implicitHeight
        text: check.title
        value: check.presenter.revision >= 0 && check.presenter.flag(check.key)
        onChosen: on => check.presenter.setFlag(check.key, on)
    }
    Text {
        Layout.fillWidth: true
        visible: check.note !== ""
        leftPadding: KV.settings.noteIndent
        text: Lang.words(check.note)
        font: KV.settings.small
        color: KV.color.ink2
        wrapMode: Text.WordWrap
    }
}
