import QtQuick
import KelvraVima.Native

// The background that rows and icon buttons share: accent tint when selected,
// a sunken fill under the pointer. Fills its parent, behind the content.
Item {
    id: root
    property bool selected: false
    property real radius: KV.radius.sm
    // Lets the catalogue show the hovered look without a pointer.
    property bool previewOver: false
    readonly property bool over: hover.hovered || previewOver

    anchors.fill: parent
    z: -1

    HoverHandler { id: hover }

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: KV.color.groundSunken
        opacity: root.over && !root.selected ? 1 : 0
        Behavior on opacity {
            enabled: !Motion.reduce
            NumberAnimation { duration: Motion.fast; easing.type: Easing.BezierSpline; easing.bezierCurve: Motion.curve }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: KV.color.accentSoft
        visible: root.selected
    }
}
