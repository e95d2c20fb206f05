import QtQuick
import KelvraVima.Native

// The drop shadow of a card ("card"), a raised disc ("raised") or the main
// window's card ("window"), drawn behind the shape it fills; without a level
// nothing shows. Drawn on a canvas rather
// than with a shader effect so that the software renderer draws it too.
//
// Blurring costs in proportion to the area blurred, and a tall card's shadow
// took seconds to draw each time the card changed height. So a shape larger
// than its corners and blur draws the shadow of a small shape only, just big
// enough that its middle row and column are plain, and stretches that as a
// nine-part image; a small shape is drawn whole. That stretched picture
// depends only on the level, the corner and the appearance, so one is drawn
// for all the shadows alike (ShadowCache) and a page of cards blurs none.
Item {
    id: root
    property string level: ""
    property real radius: 0

    readonly property var values: level === "raised" ? KV.shadow.raised
                                  : level === "window" ? KV.shadow.window : KV.shadow.card
    readonly property real opacityNow: level === "" ? 0 : (KV.dark ? values.opacityDark : values.opacity)
    // How far the shadow reaches beyond the shape: `blur` to each side,
    // `reach` at most (below).
    readonly property real blur: values.radius
    readonly property real reach: values.radius + values.y
    readonly property real corner: Math.max(0, Math.min(radius, width / 2, height / 2))
    // The part of each side that the corner and the blur shape.
    readonly property int margin: Math.ceil(Math.max(corner, values.radius))
    readonly property int patch: 2 * margin + 2
    readonly property bool stretched: width > patch && height > patch
    // The shared picture a stretched shadow shows, and the one it draws for
    // all while it does; known once the shadow is in a window, whose scale
    // the picture is drawn at.
    readonly property string key: stretched && opacityNow > 0 && Window.window
                                  ? [level, opacityNow, corner, Screen.devicePixelRatio].join("/") : ""
    property string picture: ""
    property string drawing: ""
    // Whether the canvas draws: a small shape's whole shadow, or the shared
    // picture this shadow draws for all.
    readonly property bool draws: !stretched || (drawing !== "" && drawing === key)
    // Keys seen while the shadow is made are passing ones (its radius is
    // still unbound): it settles only once made.
    property bool made: false

    z: -1
    visible: opacityNow > 0

    // Takes the picture for its key if there is one, else draws it unless
    // another shadow does. Only a shadow on show draws: a hidden canvas is
    // not sure to paint (in the main window it did not), and every shadow of
    // its kind would wait for it. A hidden one asks a ShadowPainter instead,
    // so that a page made ahead of its visit shows its shadows at once.
    function settle() {
        picture = ShadowCache.picture(key)
        if (drawing !== "" && (drawing !== key || !visible)) {
            const left = drawing
            drawing = ""
            ShadowCache.giveUp(left)
        }
        if (picture === "" && drawing === "" && visible && ShadowCache.claim(key)) {
            drawing = key
            canvas.requestPaint()
        }
        if (picture === "" && !visible) ShadowCache.want(key, level, corner)
    }
    onKeyChanged: if (made) settle()
    onVisibleChanged: {
        if (!made) return
        settle()
        // A small shape's canvas asked to paint while hidden may not have.
        if (visible && !stretched) canvas.requestPaint()
    }
    Component.onCompleted: {
        made = true
        settle()
    }
    Component.onDestruction: if (drawing !== "") ShadowCache.giveUp(drawing)
    Connections {
        target: ShadowCache
        function onChanged() { root.settle() }
    }

    Canvas {
        id: canvas
        x: -root.reach
        y: -root.reach
        width: (root.stretched ? root.patch : root.width) + 2 * root.reach
        height: (root.stretched ? root.patch : root.height) + 2 * root.reach
        // Only the drawing of the stretched image is wanted then.
        opacity: root.stretched ? 0 : 1
        onPaint: {
            // A stretched shadow waits for the picture another one draws.
            if (!root.draws) return
            const ctx = getContext("2d")
            ctx.reset()
            const w = width - 2 * root.reach
            const h = height - 2 * root.reach
            // Only the shadow is drawn: the shape itself lies beyond the
            // canvas and its shadow is thrown back onto it. A shape filled
            // in place showed through the anti-aliased edge of the card
            // above it as a dark rim.
            const away = width + height
            ctx.shadowColor = Qt.rgba(0, 0, 0, root.opacityNow)
            ctx.shadowBlur = root.values.radius
            ctx.shadowOffsetX = away
            ctx.shadowOffsetY = root.values.y
            ctx.fillStyle = Qt.rgba(0, 0, 0, 1)
            const r = Math.min(root.corner, w / 2, h / 2)
            ctx.beginPath()
            ctx.roundedRect(root.reach - away, root.reach, w, h, r, r)
            ctx.fill()
        }
        // The picture is taken once the drawing is done, outside it; taking
        // it draws the canvas again, which says it painted.
        property bool taking: false
        function take() {
            if (!root.stretched || root.drawing !== root.key) return
            taking = true
            const url = toDataURL()
            taking = false
            root.drawing = ""
            ShadowCache.keep(root.key, url)
        }
        onPainted: if (!taking) later.restart()
        // A timer of its own rather than a call queued for later, which
        // could outlive the shadow.
        Timer {
            id: later
            interval: 0
            onTriggered: canvas.take()
        }
        onWidthChanged: if (root.draws) requestPaint()
        onHeightChanged: if (root.draws) requestPaint()
    }

    BorderImage {
        id: parts
        objectName: "parts"
        visible: root.stretched
        x: -root.reach
        y: -root.reach
        width: root.width + 2 * root.reach
        height: root.height + 2 * root.reach
        border.left: root.reach + root.margin
        border.right: root.reach + root.margin
        border.top: root.reach + root.margin
        border.bottom: root.reach + root.margin
        source: root.stretched ? root.picture : ""
        smooth: false
    }

    onOpacityNowChanged: if (draws) canvas.requestPaint()
    onRadiusChanged: if (draws) canvas.requestPaint()
    onStretchedChanged: if (draws) canvas.requestPaint()
}
