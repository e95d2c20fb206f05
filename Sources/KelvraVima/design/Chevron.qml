import QtQuick
import KelvraVima.Native

// The disclosure arrow: points right, or down when open.
Icon {
    id: root
    property bool open: false
    name: "chevron-right"
    size: 14
    color: KV.color.ink3
    rotation: open ? 90 : 0
    Behavior on rotation {
        enabled: !Motion.reduce
        NumberAnimation { duration: Motion.base; easing.type: Easing.BezierSpline; easing.bezierCurve: Motion.curve }
    }
}
