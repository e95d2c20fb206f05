import QtQuick
import QtQuick.Window
import KelvraVima.Native
import KelvraVima.Design
import KelvraVima.Bridge

// The whole surface of the main window: the card with the sidebar and the
// page of the current place, the ornaments over it, Start Over, and the main
// button hanging over the card's lower edge. Everything comes from the model.
Item {
    id: root
    required property Model m

    readonly property bool rail: m.rail
    readonly property real sidebarWidth: rail ? 84 : 220
    // The page is built anew on each entry into a place, so that its own
    // view state lasts one visit only.
    readonly property string shownPlace: m.place
    onShownPlaceChanged: {
        page.active = false
        page.active = true
    }

    implicitWidth: 1200
    implicitHeight: 752

    Rectangle {
        id: card
        objectName: "card"
        width: 1200
        height: 720
        radius: 12
        clip: true
        color: KV.color.groundSubtle

        // The frameless window moves when its background is dragged.
        DragHandler {
            target: null
            onActiveChanged: if (active && root.Window.window) root.Window.window.startSystemMove()
        }

        Item {
            id: onboardingArea
            objectName: "onboarding"
            anchors.fill: parent
            visible: root.m.onboarding
        }

        Item {
            id: main
            anchors.fill: parent
            visible: !root.m.onboarding

            // Sidebar: the spot the place list fills, 220 wide or 84 as a rail.
            Item {
                id: sidebar
                objectName: "sidebar"
                width: root.sidebarWidth
                height: parent.height
                Behavior on width {
                    enabled: !Motion.reduce
                    NumberAnimation { duration: Motion.base; easing.type: Easing.BezierSpline; easing.bezierCurve: Motion.curve }
                }
            }

            Loader {
                id: page
                objectName: "page"
                x: sidebar.width
                width: parent.width - sidebar.width
                height: parent.height
                sourceComponent: PlacePage { title: root.m.placeTitle }
            }

            Text {
                objectName: "titleLine"
                visible: root.m.titleLine !== ""
                text: root.m.titleLine
                font: KV.font(13, Font.DemiBold)
                color: KV.color.ink2
                anchors.horizontalCenter: parent.horizontalCenter
                y: 12
            }

            Pill {
                id: startOver
                objectName: "startOver"
                kind: "outline"
                visible: root.m.canStartOver
                x: root.sidebarWidth + 16
                y: 14
                text: Lang.t("Start Over", "처음부터")
                contentItem: Row {
                    spacing: 4
                    Icon {
                        name: "chevron-left"
                        size: 14
                        color: KV.color.accent
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: startOver.text
                        font: KV.font(13, Font.DemiBold)
                        color: KV.color.accent
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                onClicked: root.m.startOver()
            }

            // Announcements: the spot of the news button, 8 from the top and
            // 9 from the right.
            Item {
                objectName: "news"
                width: 32
                height: 32
                anchors.right: parent.right
                anchors.rightMargin: 9
                y: 8
            }

            // The signature line's spot, bottom right; the rail hides it.
            Item {
                objectName: "signature"
                visible: !root.rail
                width: 120
                height: 16
                anchors.right: parent.right
                anchors.rightMargin: 25
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 26
            }
        }
    }

    // The main button: the spot of the 95-point round button, centred on the
    // page area at y = 703 so that it overhangs the card.
    Item {
        id: mainButton
        objectName: "mainButton"
        readonly property var button: root.m.mainButton
        visible: !root.m.onboarding && button.shown
        width: 95
        height: 95
        x: root.sidebarWidth + (1200 - root.sidebarWidth) / 2 - width / 2
        y: 703 - height / 2
        Behavior on x {
            enabled: !Motion.reduce
            NumberAnimation { duration: Motion.base; easing.type: Easing.BezierSpline; easing.bezierCurve: Motion.curve }
        }
    }
}
