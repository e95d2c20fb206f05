pragma Singleton
import QtQuick
import KelvraVima.Native

// The window chrome's short names for the two secondary inks; they follow
// light and dark like the tokens they copy.
QtObject {
    readonly property color ink2: KV.color.ink2
    readonly property color ink3: KV.color.ink3
}
