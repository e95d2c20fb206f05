import QtQuick
import QtQuick.Controls.Basic
import KelvraVima.Native

// One line that is cut at its end where the room runs out, a name or a
// choice whose layout is fixed; hovering shows the whole text. `elidable`
// tells the checks that text fits that this text may be cut.
Text {
    id: root
    readonly property bool elidable: true

    elide: Text.ElideRight
    maximumLineCount: 1
    wrapMode: Text.NoWrap

    HoverHandler { id: hover }
    ToolTip.text: root.text
    ToolTip.visible: hover.hovered && root.truncated
    ToolTip.delay: 600
    // The toolkit's tooltip in the window's colours, light or dark.
    palette.toolTipBase: KV.color.card
    palette.toolTipText: KV.color.ink
    palette.dark: KV.color.rule
}
