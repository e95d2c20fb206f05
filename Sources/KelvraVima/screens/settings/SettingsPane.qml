import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import KelvraVima.Native

// The frame of one tab: the pane padded inside a scroll view of the window's
// fixed height. A taller pane scrolls; the window never grows.
Flickable {
    id: frame
    default property alias pane: column.data

    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight + 2 * KV.settings.paneY
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {
        policy: frame.contentHeight > frame.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }

    ColumnLayout {
        id: column
        x: KV.settings.paneX
        y: KV.settings.paneY
        width: frame.width - 2 * KV.settings.paneX
        spacing: 0
    }
}
