import QtQuick
import QtQuick.Layouts
import KelvraVima.Native

// The progress line of a running scan; the sentence is shown as given.
RowLayout {
    id: root
    property string sentence

    spacing: 8
    Accessible.role: Accessible.StaticText
    Accessible.name: sentence

    // A small indeterminate indicator; it stands still under Reduce Motion.
    Canvas {
        id: spinner
        implicitWidth: 16
        implicitHeight: 16
        Accessible.ignored: true
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = 2
            ctx.strokeStyle = KV.color.rule
            ctx.beginPath()
            ctx.arc(8, 8, 6, 0, 2 * Math.PI)
            ctx.stroke()
            ctx.strokeStyle = KV.color.ink3
            ctx.lineCap = "round"
            ctx.beginPath()
            ctx.arc(8, 8, 6, -Math.PI / 2, Math.PI / 2 - 0.6)
            ctx.stroke()
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: !Motion.reduce
        }
    }
    Text {
        Layout.fillWidth: true
        text: root.sentence
        font: KV.type.label
        color: KV.color.ink2
        wrapMode: Text.WordWrap
        Accessible.ignored: true
    }
}
