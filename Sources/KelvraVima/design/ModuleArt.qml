import QtQuick
import KelvraVima.Native

// A place's artwork: its icon on a solid disc, over a card tile and a soft
// circle. Drawn at any size.
Item {
    id: root
    // The place's raw name.
    property string place
    property real size: 300

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Rectangle {
        width: 1.15 * root.size
        height: width
        radius: width / 2
        x: (root.size - width) / 2 + 0.18 * root.size
        y: (root.size - height) / 2 - 0.08 * root.size
        color: KV.color.accentSoft
    }
    KVShadow { anchors.fill: tile; level: "card"; radius: tile.radius }
    Rectangle {
        id: tile
        anchors.fill: parent
        radius: 0.2 * root.size
        color: KV.color.card
    }
    Rectangle {
        anchors.centerIn: parent
        width: 0.5 * root.size
        height: width
        radius: width / 2
        color: KV.color.solid
    }
    Icon {
        anchors.centerIn: parent
        name: Rules.placeIcon(root.place)
        size: 0.24 * root.size
        color: KV.color.onSolid
    }
}
