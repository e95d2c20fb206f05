import QtQuick
import KelvraVima.Native

Text {
    font: KV.type.heading
    color: KV.color.ink
    wrapMode: Text.WordWrap
}
