import QtQuick
import KelvraVima.Native

// The drop shadow of a card ("card") or a raised disc ("raised"), drawn behind
// the shape it fills; without a level nothing shows. Drawn on a canvas rather
// than with a shader effect so that the software renderer draws it too.
Item {
    id: root
    property string level: ""
    property real radius: 0

    readonly property var values: level === "raised" ? KV.shadow.raised : KV.shadow.card
    readonly property real opacityNow: level === "" ? 0 : (KV.dark ? values.opacityDark : values.opacity)
    readonly property real reach: values.radius + values.y

    z: -1
    visible: opacityNow > 0

    Canvas {
        id: canvas
        x: -root.reach
        y: -root.reach
        width: root.width + 2 * root.reach
        height: root.height + 2 * root.reach
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.shadowColor = Qt.rgba(0, 0, 0, root.opacityNow)
            ctx.shadowBlur = root.values.radius
            ctx.shadowOffsetX = 0
            ctx.shadowOffsetY = root.values.y
            ctx.fillStyle = Qt.rgba(0, 0, 0, 1)
            const r = Math.min(root.radius, root.width / 2, root.height / 2)
            ctx.beginPath()
            ctx.roundedRect(root.reach, root.reach, root.width, root.height, r, r)
            ctx.fill()
        }
    }
    onWidthChanged: canvas.requestPaint()
    onHeightChanged: canvas.requestPaint()
    onOpacityNowChanged: canvas.requestPaint()
}
