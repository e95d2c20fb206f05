import QtQuick
import KelvraVima.Native

// Snow: 70 small dots falling at their own speeds, swaying sideways. Nothing
// under Reduce Motion; it never takes a click.
Item {
    id: root
    property bool reduce: Motion.reduce
    // Seconds since 1 January 2001; a fixed value stills the snow (screenshots).
    property real time: 0
    property bool animate: true

    enabled: false
    visible: !reduce

    Timer {
        interval: 33
        repeat: true
        running: root.animate && root.visible
        triggeredOnStart: true
        onTriggered: root.time = Date.now() / 1000 - 978307200
    }

    Canvas {
        id: canvas
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.fillStyle = Qt.rgba(Ref.ink3.r, Ref.ink3.g, Ref.ink3.b, 0.35)
            for (const dot of Rules.seasonDots(root.time, width, height)) {
                ctx.beginPath()
                ctx.ellipse(dot[0], dot[1], dot[2], dot[2])
                ctx.fill()
            }
        }
    }
    onTimeChanged: canvas.requestPaint()
    onWidthChanged: canvas.requestPaint()
    onHeightChanged: canvas.requestPaint()
}
