import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import KelvraVima.Native

// The button look of the application: kind "solid", "outline" or "accent",
// regular or large. The label keeps its natural width on one line, unless
// the pill `shrinks`: then, in a row short of room, it narrows and cuts its
// label, which shows whole on hover.
T.Button {
    id: control
    property string kind: "solid"
    property bool large: false
    property bool shrinks: false
    // Lets the catalogue show the hovered look without a pointer.
    property bool previewHot: false
    readonly property bool hot: (hovered || previewHot) && enabled

    readonly property color fill: {
        if (kind === "solid") return hot || down ? KV.color.solidHover : KV.color.solid
        if (kind === "outline") return hot ? KV.color.accentSoft : KV.color.card
        return KV.color.accentSoft
    }

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    font: KV.font(large ? 15 : 13, Font.DemiBold)
    leftPadding: large ? 24 : 16
    rightPadding: leftPadding
    topPadding: 0
    bottomPadding: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: large ? 48 : 36
    opacity: enabled ? 1 : 0.45
    scale: down && !Motion.reduce ? 0.98 : 1
    Behavior on scale {
        enabled: !Motion.reduce
        NumberAnimation { duration: Motion.fast; easing.type: Easing.BezierSpline; easing.bezierCurve: Motion.curve }
    }
    Accessible.role: Accessible.Button
    Accessible.name: text
    // Whole points: a row rounds the widths it gives down.
    Layout.fillWidth: shrinks
    Layout.preferredWidth: shrinks ? Math.ceil(implicitWidth) : -1
    Layout.maximumWidth: shrinks ? Math.ceil(implicitWidth) : Number.POSITIVE_INFINITY
    Layout.minimumWidth: shrinks ? implicitHeight * 2 : 0
    ToolTip.text: text
    ToolTip.visible: shrinks && hovered && label.truncated
    ToolTip.delay: 600
    // The toolkit's tooltip in the window's colours, light or dark.
    palette.toolTipBase: KV.color.card
    palette.toolTipText: KV.color.ink
    palette.dark: KV.color.rule

    contentItem: Text {
        id: label
        readonly property bool elidable: control.shrinks
        text: control.text
        font: control.font
        color: control.kind === "solid" ? KV.color.onSolid : KV.color.accent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
        elide: control.shrinks ? Text.ElideRight : Text.ElideNone
    }

    background: Rectangle {
        radius: height / 2
        color: control.fill
        border.width: control.kind === "outline" ? 1 : 0
        border.color: KV.color.accent
        Behavior on color {
            enabled: !Motion.reduce
            ColorAnimation { duration: Motion.fast; easing.type: Easing.BezierSpline; easing.bezierCurve: Motion.curve }
        }
        // Keyboard focus shows as a ring just outside the capsule.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: height / 2
            color: "transparent"
            border.width: 2
            border.color: KV.color.accent
            visible: control.visualFocus
        }
    }
}
