import QtQuick
import QtQuick.Controls.Basic
import KelvraVima.Design
import KelvraVima.Native

// The largest children of the folder as packed circles, fitted to the space
// given. Clicks and the context menu go to the circle under the pointer.
Item {
    id: root
    property QtObject presenter
    property int hovered: -1

    onWidthChanged: presenter.mapWidth = width
    onHeightChanged: presenter.mapHeight = height
    Component.onCompleted: {
        presenter.mapWidth = width
        presenter.mapHeight = height
    }

    Repeater {
        model: root.presenter.circles
        delegate: Item {
            objectName: "bubble"
            readonly property string path: model.path
            x: model.x
            y: model.y
            width: model.d
            height: model.d
            Accessible.role: model.folder ? Accessible.Button : Accessible.StaticText
            Accessible.name: model.tip

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: KV.color.accent
                opacity: model.folder ? 0.28 : 0.14
            }
            Rectangle {
                objectName: "ring"
                anchors.fill: parent
                radius: width / 2
                color: "transparent"
                border.width: model.ticked ? 3 : 1
                border.color: model.ticked ? KV.color.accent : KV.color.rule
            }
            Column {
                visible: model.labelled
                anchors.centerIn: parent
                width: model.d * 0.8
                spacing: 2
                Text {
                    width: parent.width
                    leftPadding: 6
                    rightPadding: 6
                    horizontalAlignment: Text.AlignHCenter
                    objectName: "bubbleName"
                    text: model.label
                    font.family: KV.family
                    font.pixelSize: model.namePixels
                    font.weight: Font.DemiBold
                    color: KV.color.ink
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: model.sizeText
                    font.family: KV.family
                    font.pixelSize: Math.max(1, model.sizeSize)
                    color: KV.color.ink2
                }
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPositionChanged: mouse => root.hovered = root.presenter.bubbleAt(mouse.x, mouse.y)
        onExited: root.hovered = -1
        onClicked: mouse => {
            const at = root.presenter.bubbleAt(mouse.x, mouse.y)
            if (at < 0) return
            const bubble = root.presenter.circles.get(at)
            if (mouse.button === Qt.RightButton) {
                menu.path = bubble.path
                menu.ticked = bubble.ticked
                // Asked at each opening: a binding to the path alone kept
                // the words of the last opening on the same bubble.
                menu.entry = root.presenter.menuEntry(bubble.path)
                menu.popup()
            } else if (bubble.folder) {
                root.presenter.open(bubble.path)
            }
        }
    }
    ToolTip {
        // In the window's colours, light or dark.
        palette.toolTipBase: KV.color.card
        palette.toolTipText: KV.color.ink
        palette.dark: KV.color.rule
        visible: root.hovered >= 0
        text: root.hovered >= 0 ? root.presenter.circles.get(root.hovered).tip : ""
    }
    Menu {
        id: menu
        property string path
        property bool ticked
        property string entry
        MenuItem {
            objectName: "menuEntry"
            text: menu.entry
            onTriggered: root.presenter.tick(menu.path, !menu.ticked)
        }
    }
}
