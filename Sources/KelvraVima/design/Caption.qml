import QtQuick
import KelvraVima.Native

// Wraps onto as many lines as it needs and is never cut.
Text {
    font: KV.type.caption
    color: KV.color.ink3
    wrapMode: Text.WordWrap
}
