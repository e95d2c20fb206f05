import QtQuick
import QtQuick.Templates as T
import KelvraVima.Native

// The round main button of a place: its action title, a progress ring or a
// busy spinner, hover and press feedback, click sounds, and a slow breathing
// pulse unless motion is reduced. Return clicks it while it is enabled.
T.AbstractButton {
    id: control
    property string title
    // A smaller second line under the title; "" for none.
    property string detail
    property color tint: KV.color.accent
    // The finished fraction, 0 to 1; null when the length is unknown.
    property var progress: null
    property bool busy: false
    // The place's action, a function run on click (a button's `action` is
    // already its own Action).
    property var perform: null
    // The "sounds" setting.
    property bool sounds: false
    property bool reduce: Motion.reduce
    // Lets the catalogue show the hovered look without a pointer.
    property bool previewOver: false
    // Off while the page shown has its own default action: two buttons
    // answering Return would leave the key to neither, or to the wrong one.
    property bool takesReturn: true

    readonly property bool over: (hovered || previewOver) && enabled
    property bool breathe: false
    property bool pressing: false
    // 0 to 1 and back while breathing.
    property real pulse: 0

    readonly property bool hasProgress: progress !== null && progress !== undefined
    readonly property var rest: Rules.roundButton(over, false, enabled, busy, hasProgress, reduce)
    readonly property var peak: Rules.roundButton(over, breathe, enabled, busy, hasProgress, reduce)
    readonly property real labelScale: rest.scale + (peak.scale - rest.scale) * pulse
    readonly property real shadowOpacity: rest.shadowOpacity + (peak.shadowOpacity - rest.shadowOpacity) * pulse

    // The application plays it: "Tink" on press, "Pop" on click.
    signal sound(string name)

    implicitWidth: 95
    implicitHeight: 95
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    opacity: rest.opacity
    Accessible.role: Accessible.Button
    Accessible.name: title

    // Clicks land on the disc only.
    containmentMask: QtObject {
        function contains(point: point): bool {
            const dx = point.x - control.width / 2
            const dy = point.y - control.height / 2
            return dx * dx + dy * dy <= (control.width / 2) * (control.width / 2)
        }
    }

    onPressed: {
        if (pressing) return
        pressing = true
        if (sounds) sound("Tink")
    }
    onReleased: pressing = false
    onCanceled: pressing = false
    onClicked: fire()

    function fire() {
        if (!enabled) return
        if (sounds) sound("Pop")
        if (typeof perform === "function") perform()
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: control.enabled && control.visible && control.takesReturn
        onActivated: control.fire()
    }

    Component.onCompleted: breathe = !reduce
    SequentialAnimation on pulse {
        running: control.breathe && !control.reduce
        loops: Animation.Infinite
        NumberAnimation { from: 0; to: 1; duration: 1800; easing.type: Easing.InOutQuad }
        NumberAnimation { from: 1; to: 0; duration: 1800; easing.type: Easing.InOutQuad }
    }

    contentItem: Item {}
    background: Item {
        scale: control.labelScale

        // The glow of the tint under the disc.
        Canvas {
            id: glow
            x: -24
            y: -20
            width: control.width + 48
            height: control.height + 48
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.shadowColor = Qt.rgba(control.tint.r, control.tint.g, control.tint.b, control.shadowOpacity)
                ctx.shadowBlur = 15
                ctx.shadowOffsetY = 4
                ctx.fillStyle = KV.color.solid
                ctx.beginPath()
                ctx.ellipse(24, 20, control.width, control.height)
                ctx.fill()
            }
        }
        Rectangle {
            objectName: "disc"
            anchors.fill: parent
            radius: width / 2
            color: control.rest.hoverFill ? KV.color.solidHover : KV.color.solid
            border.width: 3
            border.color: KV.color.card
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -8
            radius: width / 2
            color: "transparent"
            border.width: 2
            border.color: control.tint
            visible: control.visualFocus
        }
        // The progress ring or the spinner, 4 beyond the disc.
        Canvas {
            id: ring
            objectName: "ring"
            anchors.fill: parent
            anchors.margins: -4
            property real turn: 0
            readonly property string indicator: control.rest.indicator
            visible: indicator !== "none"
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                const r = width / 2 - 1.5
                const c = width / 2
                ctx.lineWidth = 3
                ctx.lineCap = "round"
                if (indicator === "arc") {
                    const fraction = Math.max(0, Math.min(1, control.progress))
                    if (fraction <= 0) return
                    ctx.strokeStyle = control.tint
                    ctx.beginPath()
                    ctx.arc(c, c, r, -Math.PI / 2, -Math.PI / 2 + fraction * 2 * Math.PI)
                    ctx.stroke()
                } else if (indicator === "spinner") {
                    // The head of the arc is the tint, its tail fades out.
                    const start = -Math.PI / 2 + turn * 2 * Math.PI
                    const sweep = 0.22 * 2 * Math.PI
                    const gradient = ctx.createConicalGradient(c, c, -start)
                    const tint = control.tint
                    gradient.addColorStop(0, Qt.rgba(tint.r, tint.g, tint.b, 0))
                    gradient.addColorStop(1 - sweep / (2 * Math.PI), Qt.rgba(tint.r, tint.g, tint.b, 1))
                    gradient.addColorStop(1, Qt.rgba(tint.r, tint.g, tint.b, 0))
                    ctx.strokeStyle = gradient
                    ctx.beginPath()
                    ctx.arc(c, c, r, start, start + 0.22 * 2 * Math.PI)
                    ctx.stroke()
                }
            }
            onIndicatorChanged: requestPaint()
            onTurnChanged: requestPaint()
            NumberAnimation on turn {
                from: 0
                to: 1
                duration: 1400
                loops: Animation.Infinite
                running: ring.indicator === "spinner"
            }
        }
        // The title, and under it the second line on two lines at most:
        // each as wide as the disc is where its lines lie, smaller before
        // it would be cut.
        Text {
            objectName: "title"
            readonly property real lineHeight: KV.type.body.pixelSize * 1.25
            x: (parent.width - width) / 2
            y: control.detail !== "" ? parent.height / 2 - lineHeight - 2 : (parent.height - height) / 2
            width: control.detail !== "" ? 78 : parent.width - 16
            height: lineHeight
            text: control.title
            font: KV.font(KV.type.body.pixelSize, Font.DemiBold)
            color: KV.color.onSolid
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Math.ceil(KV.type.body.pixelSize * 0.7)
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            objectName: "detail"
            visible: control.detail !== ""
            x: (parent.width - width) / 2
            y: parent.height / 2
            width: 62
            height: 2 * KV.type.caption.pixelSize * 1.25 + 2
            text: control.detail
            font: KV.font(KV.type.caption.pixelSize, Font.Normal)
            color: KV.color.onSolid
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignTop
            wrapMode: Text.WordWrap
            fontSizeMode: Text.Fit
            minimumPixelSize: Math.ceil(KV.type.caption.pixelSize * 0.7)
            elide: Text.ElideRight
        }
    }
    onProgressChanged: ring.requestPaint()
    onShadowOpacityChanged: glow.requestPaint()
    onTintChanged: { ring.requestPaint(); glow.requestPaint() }
}
