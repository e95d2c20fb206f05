import QtQuick
import QtQuick.Layouts
import KelvraVima.Native

// Beside the row whose Show in Finder found nothing on this system to show
// a folder with: the page's Revealer says so under that row only.
Text {
    // The page's Revealer, and the path of the row this note belongs to.
    property QtObject revealer: null
    property string path

    objectName: "revealNote"
    Layout.fillWidth: true
    visible: text !== ""
    text: revealer && revealer.failed !== "" && revealer.failed === path ? Lang.words(revealer.sentence) : ""
    font: KV.type.caption
    color: KV.color.warn
    wrapMode: Text.WordWrap
}
