import QtQuick
import QtQuick.Layouts
import KelvraVima.Native

// A card: the content in a leading-aligned column over a shadowed rounded
// panel, as wide as it may be.
Item {
    id: root
    default property alias content: column.data
    property real padding: KV.space.s4

    Layout.fillWidth: true
    implicitWidth: column.implicitWidth + 2 * padding
    implicitHeight: column.implicitHeight + 2 * padding

    KVShadow { anchors.fill: panel; level: "card"; radius: KV.radius.lg }
    Rectangle {
        id: panel
        anchors.fill: parent
        radius: KV.radius.lg
        color: KV.color.card
    }
    ColumnLayout {
        id: column
        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding
        spacing: KV.space.s3
    }
}
