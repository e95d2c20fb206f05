import QtQuick
import KelvraVima.Native

// Draws the shadow pictures that shadows not on show wait for (see
// KVShadow): on show, so that its canvases paint, but never seen.
Item {
    opacity: 0
    Repeater {
        model: ShadowCache.wanted
        Item {
            required property var modelData
            // Wider and taller than any corner and blur, so that the shadow
            // is stretched as theirs are.
            width: 4 * modelData.corner + 200
            height: width
            KVShadow {
                anchors.fill: parent
                level: parent.modelData.level
                radius: parent.modelData.corner
            }
        }
    }
}
