import QtQuick
import KelvraVima.Native

// A score out of 100 as an arc growing clockwise from the top over its track,
// with the figure in the middle; "–" and no arc without a score.
Item {
    id: root
    property var score: null
    property color color: KV.color.accent
    property real size: 160
    property font font: KV.type.display

    readonly property bool hasScore: score !== null && score !== undefined
    readonly property real fraction: hasScore ? Math.max(0, Math.min(1, score / 100)) : 0

    implicitWidth: size
    implicitHeight: size

    KVShadow { anchors.fill: outer; level: "raised"; radius: width / 2 }
    Rectangle {
        id: outer
        anchors.fill: parent
        radius: width / 2
        color: KV.color.groundSubtle
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: root.size * 0.105
        radius: width / 2
        color: KV.color.card
    }
    Canvas {
        id: arc
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const r = root.size * (0.5 - 0.17)
            const c = root.size / 2
            ctx.lineWidth = 3
            ctx.strokeStyle = KV.color.ruleStrong
            ctx.beginPath()
            ctx.arc(c, c, r, 0, 2 * Math.PI)
            ctx.stroke()
            if (root.fraction > 0) {
                ctx.strokeStyle = root.color
                ctx.lineCap = "round"
                ctx.beginPath()
                ctx.arc(c, c, r, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * root.fraction)
                ctx.stroke()
            }
        }
    }
    Connections {
        target: root
        function onFractionChanged() { arc.requestPaint() }
        function onColorChanged() { arc.requestPaint() }
        function onSizeChanged() { arc.requestPaint() }
    }
    Connections {
        target: KV
        function onDarkChanged() { arc.requestPaint() }
    }
    Text {
        anchors.centerIn: parent
        text: root.hasScore ? String(root.score) : "\u2013"
        font: root.font
        color: KV.color.ink
    }
}
