import QtQuick
import QtQuick.Window
import KelvraVima.Native
import KelvraVima.Design
import KelvraVima.Bridge
import KelvraVima.Cleanup
import KelvraVima.Apps
import KelvraVima.SpaceLens
import KelvraVima.Cloud
import KelvraVima.Protection
import KelvraVima.Tools
import KelvraVima.Activity
import KelvraVima.Onboarding
import KelvraVima.Smart
import KelvraVima.Performance

// The whole surface of the main window: the card with the sidebar and the
// page of the current place, the ornaments over it, Start Over, and the main
// button hanging over the card's lower edge. Everything comes from the model.
Item {
    id: root
    required property Model m

    // The card the pages lie on; the window throws its shadow.
    readonly property alias card: card
    readonly property bool rail: m.rail
    readonly property real sidebarWidth: rail ? 84 : 220
    // The page is built anew on each entry into a place, so that its own
    // view state lasts one visit only, and once: its component is set while
    // the loader is off, where a component bound to the place and the reset
    // of the loader would each build it.
    readonly property string shownPlace: m.place
    onShownPlaceChanged: showPage()
    // The place may come with the model, while the view is made: then its
    // page is there already.
    Component.onCompleted: if (!page.active) showPage()
    // My Tools builds thirty-odd cards, more than a click's first frame
    // has time for: its next page is made ahead, hidden, in slices while the
    // window is idle, and a visit shows that one. Two page loaders take
    // turns: one shows the place, the other holds the page made ahead.
    property int showing: 0
    readonly property Loader page: showing === 0 ? pageA : pageB
    readonly property Loader ahead: showing === 0 ? pageB : pageA
    // Set when the next page ahead is due; it is made once the window has
    // drawn, so that neither the window's first frame nor a visit's waits.
    property bool aheadDue: true
    function showPage() {
        if (m.place === "tools" && ahead.item) {
            const left = page
            showing = 1 - showing
            left.active = false
            // The favourites may have changed since it was made.
            page.item.presenter.refresh()
            aheadDue = true
            return
        }
        page.active = false
        // A place without a page of its own names itself.
        page.sourceComponent = ({
            settings: settingsPage, cleanup: cleanupPage, clutter: clutterPage, checkup: checkupPage,
            apps: appsPage, spaceLens: lensPage, cloud: cloudPage, tools: toolsPage, activity: activityPage,
            overview: overviewPage,
            performance: performancePage
        })[m.place] || placePage
        page.active = true
    }
    Connections {
        target: root.Window.window
        enabled: root.aheadDue
        function onFrameSwapped() {
            root.aheadDue = false
            partOpacity.visible = true
            root.ahead.sourceComponent = toolsPage
            root.ahead.active = true
        }
    }

    component PageLoader: Loader {
        property bool shows
        objectName: shows ? "page" : "pageAhead"
        visible: shows
        // The page made ahead is built between frames.
        asynchronous: !shows
        active: false
    }

    implicitWidth: 1200
    implicitHeight: 752

    // Whether a list or page under `item` scrolls and reaches down to `top`
    // (in the root's terms), so that its content passes there.
    function scrollsUnder(item, top) {
        if (!item || !item.visible) return false
        // A Flickable, ListView and the flickable of a ScrollView alike.
        if (item.flicking !== undefined && item.contentHeight !== undefined)
            return item.contentHeight > item.height + 1 && item.mapToItem(root, 0, item.height).y > top
        for (let i = 0; i < item.children.length; ++i)
            if (scrollsUnder(item.children[i], top)) return true
        return false
    }

    Rectangle {
        id: card
        objectName: "card"
        width: 1200
        height: 720
        radius: 12
        clip: true
        color: "transparent"

        // The frameless window moves when its background is dragged.
        DragHandler {
            target: null
            onActiveChanged: if (active && root.Window.window) root.Window.window.startSystemMove()
        }

        ModuleBackground {
            id: ground
            anchors.fill: parent
            radius: card.radius
            place: root.m.onboarding ? "overview" : root.m.place
            now: root.m.now
            themes: root.m.themes
        }

        // The first-run flow, made while it runs and gone once it ends.
        Loader {
            id: onboardingArea
            objectName: "onboarding"
            anchors.fill: parent
            active: root.m.onboarding
            visible: root.m.onboarding
            sourceComponent: Component {
                OnboardingView { id: flow; presenter: root.m.pagePresenter("onboarding", flow) }
            }
        }

        Item {
            id: main
            anchors.fill: parent
            visible: !root.m.onboarding

            Sidebar {
                id: sidebar
                objectName: "sidebar"
                rail: root.rail
                current: root.m.place
                width: root.sidebarWidth
                height: parent.height
                onGo: place => root.m.go(place)
                Behavior on width {
                    enabled: !Motion.reduce
                    NumberAnimation { duration: Motion.base; easing.type: Easing.BezierSpline; easing.bezierCurve: Motion.curve }
                }
            }

            PageLoader {
                id: pageA
                shows: root.showing === 0
                x: sidebar.width
                width: parent.width - sidebar.width
                height: parent.height
            }
            PageLoader {
                id: pageB
                shows: root.showing === 1
                x: sidebar.width
                width: parent.width - sidebar.width
                height: parent.height
            }

            Component {
                id: placePage
                PlacePage { title: root.m.placeTitle }
            }
            Component {
                id: overviewPage
                SmartView { model: root.m.appModel }
            }
            Component {
                id: settingsPage
                SettingsPage { m: root.m }
            }
            Component {
                id: cleanupPage
                CleanupView { model: root.m.appModel }
            }
            Component {
                id: clutterPage
                CleanupView { model: root.m.appModel; clutter: true }
            }
            Component {
                id: checkupPage
                CheckupView {
                    model: root.m.appModel
                    onSettingsRequested: root.m.showSettings()
                }
            }
            Component {
                id: appsPage
                AppsView { id: apps; presenter: root.m.pagePresenter("apps", apps) }
            }
            Component {
                id: lensPage
                SpaceLensView { id: lens; presenter: root.m.pagePresenter("spaceLens", lens) }
            }
            Component {
                id: cloudPage
                CloudView { id: cloud; presenter: root.m.pagePresenter("cloud", cloud) }
            }
            Component {
                id: toolsPage
                ToolsView { id: tools; presenter: root.m.pagePresenter("tools", tools) }
            }
            Component {
                id: performancePage
                PerformanceView { model: root.m.appModel }
            }
            Component {
                id: activityPage
                ActivityView { id: activity; presenter: root.m.pagePresenter("activity", activity) }
            }

            // Above the sidebar's places, where a window's controls sit.
            WindowMenu {
                objectName: "windowMenuArea"
                m: root.m
                // Its icon lines up with the sidebar's icons.
                x: root.rail ? 26 : 32
                y: 18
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

            NewsPill {
                objectName: "news"
                announcements: root.m.announcements
                readNews: root.m.readNews
                anchors.right: parent.right
                anchors.rightMargin: 9
                y: 8
                onMarkRead: id => root.m.markRead(id)
                onGo: place => root.m.go(place)
            }

            Signature {
                id: signature
                objectName: "signature"
                // It steps aside while a page's scrolling content can pass
                // under it.
                visible: !root.rail && !root.scrollsUnder(page.item, y)
                anchors.right: parent.right
                anchors.rightMargin: 25
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 26
            }
        }
    }

    // The page made ahead is hidden: its shadows' pictures are drawn here.
    ShadowPainter {}
    // A picture drawn at part opacity, as the stars of My Tools' cards, has a
    // shader of its own, which the software renderer compiles at its first
    // draw: most of that page's first visit. This one, of no icon and so
    // empty, draws that kind once the window is up.
    Icon {
        id: partOpacity
        visible: false
        name: "none"
        size: 1
        opacity: 0.45
    }

    // Centred on the page area at y = 703, so that it overhangs the card.
    RoundButton {
        id: mainButton
        objectName: "mainButton"
        readonly property var button: root.m.mainButton
        visible: !root.m.onboarding && button.shown
        title: button.title
        detail: button.detail
        progress: button.hasProgress ? button.progress : null
        enabled: button.enabled
        busy: button.busy
        // A page whose own button answers Return keeps the key.
        takesReturn: !(page.item && page.item.takesReturn === true)
        tint: KV.color.accent
        sounds: root.m.sounds
        perform: () => root.m.pressMain()
        onSound: name => root.m.play(name)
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
